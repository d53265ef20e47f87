/*
 * Searches the current directory by wildcard and looks up single entries by name. FindFirst reads
 * the whole directory, keeps the names MatchesPattern accepts and sorts them; FindNext only hands
 * out that stored list, so entries added or removed later do not affect a search under way.
 * FindEntryByName tries the exact name before it falls back on such a search.
 */
#include "platform/directory.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/run_error.h"

namespace {

// Bytes from 0x80 up stay as they are, so accented letters match only themselves.
unsigned char Fold(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

// A search that fails for another reason than a missing directory ends the
// run with the system's own cause.
void SearchFailed(int error, const Text& pattern) { RunError(error, "FindFirst in " + pattern); }

}  // namespace

bool MatchesPattern(const Text& name, const Text& pattern) {
  // Iterative wildcard matching with one backtrack point for the last '*'.
  std::size_t n = 0, p = 0, starP = Text::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || Fold(pattern[p]) == Fold(name[n]))) {
      ++p;
      ++n;
    } else if (starP != Text::npos) {
      // On a mismatch the last '*' takes one character more and matching resumes behind it. For
      // "A.VAL.VAL" and "*.VAL" the '*' grows until it holds "A.VAL".
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool FindFirst(DirectorySearch& search, const Text& pattern, Text& name) {
  search.Names.clear();
  search.Next = 0;
  DIR* directory = opendir(".");
  if (directory == nullptr) {
    if (errno != ENOENT) SearchFailed(errno, pattern);
    return false;
  }
  for (;;) {
    // readdir returns null both at the end and on an error; only an errno cleared beforehand tells
    // them apart.
    errno = 0;
    const dirent* entry = readdir(directory);
    if (entry == nullptr) break;
    const char* entryName = entry->d_name;
    if (std::strcmp(entryName, ".") == 0 || std::strcmp(entryName, "..") == 0) continue;
    if (std::strlen(entryName) > MaxTextLength) continue;
    if (MatchesPattern(entryName, pattern)) search.Names.emplace_back(entryName);
  }
  // Saved first, as closedir may change errno.
  const int error = errno;
  closedir(directory);
  if (error != 0) SearchFailed(error, pattern);
  std::sort(search.Names.begin(), search.Names.end());
  return FindNext(search, name);
}

bool FindNext(DirectorySearch& search, Text& name) {
  if (search.Next >= search.Names.size()) return false;
  name = search.Names[search.Next++];
  return true;
}

bool EntryExists(const Text& name) {
  struct stat status;
  if (name.empty()) return false;
  if (lstat(name.c_str(), &status) == 0) return true;
  if (errno != ENOENT && errno != ENOTDIR && errno != ENAMETOOLONG) {
    RunError(errno, "EntryExists in " + name);
  }
  return false;
}

bool FindEntryByName(const Text& name, Text& found) {
  if (EntryExists(name)) {
    found = name;
    return true;
  }
  DirectorySearch search;
  // Searches with "*" and compares here, because a '*' or '?' in `name` must count as itself. Each
  // candidate is written to `found`, so after a false result it holds the last name looked at, if
  // there was one.
  for (bool more = FindFirst(search, "*", found); more; more = FindNext(search, found)) {
    if (found.size() == name.size() &&
        std::equal(found.begin(), found.end(), name.begin(),
                   [](unsigned char a, unsigned char b) { return Fold(a) == Fold(b); })) {
      return true;
    }
  }
  return false;
}
