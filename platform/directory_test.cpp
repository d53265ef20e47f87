/*
 * Tests wildcard matching by itself, then searches and lookups on real files created under
 * relative names in a scratch directory. Ordinary tests cover order, letter case and the absence
 * of a match. The death tests run a search in a child process under a descriptor limit or reduced
 * permissions, and check both the exit status and the message that names the failed step.
 */
#include "platform/directory.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "testing/descriptor_limit.h"
#include "testing/ordinary_user.h"
#include "testing/scratch_directory.h"
#include "testing/weights_writer.h"

namespace {

// The last pair differs in its first byte, 0x82 against 0x90, and must not match, since folding
// covers a to z only. ".hidden.val" shows that '*' takes a leading dot as well.
TEST(MatchesPatternTest, Cases) {
  struct Case {
    const char* Name;
    const char* Pattern;
    bool Matches;
  } cases[] = {
      {"PANEL.WGT", "*.WGT", true},   {"panel.wgt", "*.WGT", true},
      {"Panel.Wgt", "*.WGT", true},   {"PANEL.WGTX", "*.WGT", false},
      {"PANEL.WG", "*.WGT", false},   {".hidden.val", "*.VAL", true},
      {"A.VAL.VAL", "*.VAL", true},   {"AVAL", "*.VAL", false},
      {"X.VAL", "?.VAL", true},       {"XY.VAL", "?.VAL", false},
      {"\x82.VAL", "*.VAL", true},    {"\x82.val", "\x90.VAL", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesPattern(c.Name, c.Pattern), c.Matches) << c.Name << " ~ " << c.Pattern;
  }
}

TEST(DirectorySearchTest, FindsEveryKindOfEntryInByteOrder) {
  ScratchDirectory scratch;
  for (const char* name : {"b.val", "A.VAL", "a.VAL", ".hidden.val", "notes.txt"}) {
    WriteFileBytes(name, "");
  }
  ASSERT_EQ(mkdir("DIR.VAL", 0755), 0);
  DirectorySearch search;
  Text name;
  std::vector<Text> found;
  for (bool more = FindFirst(search, "*.VAL", name); more; more = FindNext(search, name)) {
    found.push_back(name);
  }
  // Byte order puts '.' (0x2E) before the capitals and the capitals before the small letters, so
  // "DIR.VAL" comes ahead of "a.VAL".
  EXPECT_EQ(found, (std::vector<Text>{".hidden.val", "A.VAL", "DIR.VAL", "a.VAL", "b.val"}));
}

TEST(DirectorySearchTest, NothingMatching) {
  ScratchDirectory scratch;
  WriteFileBytes("x.txt", "");
  DirectorySearch search;
  // Neither call may write to the name when there is nothing to report.
  Text name = "unchanged";
  EXPECT_FALSE(FindFirst(search, "*.WGT", name));
  EXPECT_FALSE(FindNext(search, name));
  EXPECT_EQ(name, "unchanged");
}

// A name finds its own entry first, then one that differs only in the case
// of a to z; other bytes must match.
TEST(DirectorySearchTest, EntryByName) {
  ScratchDirectory scratch;
  for (const char* name : {"JURY1.VAL", "jury2.val", "Jury2.VAL", "\x82.VAL"}) WriteFileBytes(name, "");
  // "JURY2.VAL" has no exact entry but two that differ in case; "Jury2.VAL" wins because its 'u'
  // (0x75) is equal in both and 'J' (0x4A) sorts before 'j' (0x6A). "*.VAL" finds nothing, as a
  // name is not taken as a pattern.
  const struct {
    const char* Name;
    const char* Found;  // null: none
  } cases[] = {
      {"JURY1.VAL", "JURY1.VAL"}, {"jury1.val", "JURY1.VAL"}, {"Jury2.VAL", "Jury2.VAL"},
      {"JURY2.VAL", "Jury2.VAL"}, {"\x82.val", "\x82.VAL"},   {"\x90.VAL", nullptr},
      {"JURY1.VA", nullptr},      {"*.VAL", nullptr},
  };
  for (const auto& c : cases) {
    Text found;
    EXPECT_EQ(FindEntryByName(c.Name, found), c.Found != nullptr) << c.Name;
    if (c.Found != nullptr) {
      EXPECT_EQ(found, c.Found) << c.Name;
    }
  }
}

// "No such entry" is the only failure a search answers with false: any other
// ends the run with the system's code, so that a limit or a permission is
// never reported as a missing weights file.
[[noreturn]] void SearchAndExit(const char* pattern) {
  DirectorySearch search;
  Text name;
  // A search that returns gives status 0 or 1, which cannot be confused with the error codes 24
  // and 13 expected below.
  _exit(FindFirst(search, pattern, name) ? 0 : 1);
}

[[noreturn]] void LookUpAndExit(const char* name) {
  Text found;
  _exit(FindEntryByName(name, found) ? 0 : 1);
}

TEST(DirectorySearchDeathTest, AFailureOtherThanNotFoundEndsTheRunWithItsCause) {
  ScratchDirectory scratch;
  WriteFileBytes("PANEL.WGT", "");
  // The comma expression runs wholly in the child process, so the test itself keeps its
  // descriptors and its user.
  EXPECT_EXIT((UseUpFileDescriptors(), SearchAndExit("*.WGT")), testing::ExitedWithCode(EMFILE),
              "Runtime error 24 at FindFirst in \\*\\.WGT\\.");
  // The small letters matter: lstat needs no descriptor and finds no exact entry, so the limit is
  // first met when FindFirst opens the directory.
  EXPECT_EXIT((UseUpFileDescriptors(), LookUpAndExit("panel.wgt")), testing::ExitedWithCode(EMFILE),
              "Runtime error 24 at FindFirst in \\*\\.");
  if (!RunningAsRoot()) GTEST_SKIP() << "the permission cases need root to become the ordinary user";
  GiveToOrdinaryUser(scratch.Path());
  chmod(scratch.Path().c_str(), 0300);  // may be entered, not listed
  EXPECT_EXIT((BecomeOrdinaryUser(), SearchAndExit("*.WGT")), testing::ExitedWithCode(EACCES),
              "Runtime error 13 at FindFirst in \\*\\.WGT\\.");
  // Without the execute bit lstat on an entry is refused, so the failure is reported by
  // EntryExists, before a search begins.
  chmod(scratch.Path().c_str(), 0600);  // may be listed, not entered
  EXPECT_EXIT((BecomeOrdinaryUser(), LookUpAndExit("PANEL.WGT")), testing::ExitedWithCode(EACCES),
              "Runtime error 13 at EntryExists in PANEL\\.WGT\\.");
  // Gives the owner full access again before `scratch` goes out of scope.
  chmod(scratch.Path().c_str(), 0755);
}

TEST(DirectorySearchTest, ANameTooLongForTheFileSystemIsNotFound) {
  ScratchDirectory scratch;
  Text found;
  // lstat refuses the name with ENAMETOOLONG, which EntryExists takes as absence and not as a
  // failure.
  EXPECT_FALSE(EntryExists(Text(300, 'A')));
  EXPECT_FALSE(FindEntryByName(Text(300, 'A'), found));
}

}  // namespace
