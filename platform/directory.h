// Directory search in the current directory, as DOS's find-first and
// find-next gave it. On this platform a pattern's letters match without
// regard to case ("*.WGT" finds "panel.wgt"), every kind of entry is
// admitted (directories included, "." and ".." excepted), and entries come in
// byte order of their names, so that "the first" is the same on every
// machine. Names longer than a text holds are passed over.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/text_type.h"

struct DirectorySearch {
  std::vector<Text> Names;  // the matching entries, in byte order
  std::size_t Next = 0;
};

// Starts a search; true with the first matching name, false when none
// matches (or the directory cannot be read).
bool FindFirst(DirectorySearch& search, const Text& pattern, Text& name);
// The next matching name; false when there is none.
bool FindNext(DirectorySearch& search, Text& name);

// True when the directory holds an entry of exactly this name (of any kind,
// a dangling link too); letter case counts.
bool EntryExists(const Text& name);

// The entry that `name` names as DOS would take it: the entry of exactly
// that name, or else the first (in byte order) whose name differs from it
// only in the case of a to z. False when there is neither.
bool FindEntryByName(const Text& name, Text& found);

// DOS-style wildcard match: '*' matches any run of characters, '?' any one;
// letters a to z match their capitals.
bool MatchesPattern(const Text& name, const Text& pattern);
