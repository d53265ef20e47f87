/*
 * Answers wildcard and single-name searches over directory entries. ListMatchingEntries reads the
 * whole directory, keeps the names MatchesPattern accepts and sorts them. FindFirst stores that
 * list in the search record and FindNext hands it out by index, so entries created or deleted
 * later do not alter a search under way. FindEntryByName tries the exact name, then walks such a
 * search.
 */
#include "platform/directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/run_error.h"

namespace {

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
      // After a mismatch the last '*' takes one more character and matching resumes behind it. For
      // "ABAC" and "*AC", A matches but B fails against C, so the star grows to "A", then "AB",
      // and "AC" fits.
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

int ListMatchingEntries(int directory, const Text& pattern, std::vector<Text>& names) {
  names.clear();
  // A descriptor of its own, which closedir closes, reading from the start.
  const int own = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* entries = own < 0 ? nullptr : fdopendir(own);
  if (entries == nullptr) {
    const int error = errno;
    if (own >= 0) close(own);
    return error == ENOENT ? 0 : error;
  }
  for (;;) {
    // readdir gives null both at the end and on failure; an errno cleared before each call tells
    // them apart, and it is saved before closedir can change it.
    errno = 0;
    const dirent* entry = readdir(entries);
    if (entry == nullptr) break;
    const char* entryName = entry->d_name;
    if (std::strcmp(entryName, ".") == 0 || std::strcmp(entryName, "..") == 0) continue;
    if (std::strlen(entryName) > MaxTextLength) continue;
    if (MatchesPattern(entryName, pattern)) names.emplace_back(entryName);
  }
  const int error = errno;
  closedir(entries);
  if (error != 0) return error;
  std::sort(names.begin(), names.end());
  return 0;
}

bool FindFirst(DirectorySearch& search, const Text& pattern, Text& name) {
  search.Next = 0;
  if (int error = ListMatchingEntries(AT_FDCWD, pattern, search.Names)) SearchFailed(error, pattern);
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
  // The exact name comes first because names differing in case can coexist: asked for "panel.wgt"
  // beside "PANEL.WGT", the search alone would give the capitals, which sort earlier.
  if (EntryExists(name)) {
    found = name;
    return true;
  }
  DirectorySearch search;
  for (bool more = FindFirst(search, "*", found); more; more = FindNext(search, found)) {
    if (found.size() == name.size() &&
        std::equal(found.begin(), found.end(), name.begin(),
                   [](unsigned char a, unsigned char b) { return Fold(a) == Fold(b); })) {
      return true;
    }
  }
  return false;
}
