// Directory search in the current directory, as DOS's find-first and
// find-next gave it. On this platform a pattern's letters match without
// regard to case ("*.WGT" finds "panel.wgt"), every kind of entry is
// admitted (directories included, "." and ".." excepted), and entries come in
// byte order of their names, so that "the first" is the same on every
// machine. Names longer than a text holds are passed over. Names are given
// as the file system holds them (normally UTF-8; platform/file_name_text.h
// shows them in code page 437).
//
// Only "no such entry" is an answer: a directory that cannot be read for
// another reason (too many open files, no permission, an I/O error) ends the
// program with the run-time error report and the system's code, naming the
// search ("FindFirst in *.WGT"), so that a limit is never taken for a missing
// file.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/text_type.h"

struct DirectorySearch {
  std::vector<Text> Names;  // the matching entries, in byte order
  std::size_t Next = 0;
};

// The names in the directory open as `directory` (AT_FDCWD: the current
// one) that match `pattern`, in byte order; none where the directory no
// longer exists. Answers 0, or the system's code of a search that failed
// otherwise. The descriptor is neither moved nor closed.
int ListMatchingEntries(int directory, const Text& pattern, std::vector<Text>& names);

// Starts a search; true with the first matching name, false when none
// matches (or the current directory no longer exists).
bool FindFirst(DirectorySearch& search, const Text& pattern, Text& name);
// The next matching name; false when there is none.
bool FindNext(DirectorySearch& search, Text& name);

// True when the directory holds an entry of exactly this name (of any kind,
// a dangling link too); letter case counts. A name too long for the file
// system has no entry.
bool EntryExists(const Text& name);

// The entry that `name` names as DOS would take it: the entry of exactly
// that name, or else the first (in byte order) whose name differs from it
// only in the case of a to z. False when there is neither.
bool FindEntryByName(const Text& name, Text& found);

// DOS-style wildcard match: '*' matches any run of characters, '?' any one;
// letters a to z match their capitals.
bool MatchesPattern(const Text& name, const Text& pattern);
