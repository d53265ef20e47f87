#include "model/file_names.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include <gtest/gtest.h>

#include "testing/descriptor_limit.h"
#include "testing/ordinary_user.h"
#include "testing/scratch_directory.h"
#include "testing/weights_writer.h"

namespace {

class FileNamesTest : public testing::Test {
 protected:
  void SetUp() override {
    WriteFileBytes("OLD.VAL", "contents");
    std::filesystem::create_directory("DIR.VAL");
  }

  ScratchDirectory scratch;
};

TEST_F(FileNamesTest, AnswersByName) {
  struct Case {
    Text Name;
    bool Exists;
    bool Usable;
  };
  const Case cases[] = {
      {"", false, false},
      {"OLD.VAL", true, true},
      {"NEW.VAL", false, true},
      {"DIR.VAL", false, false},
      {"NOPE/NEW.VAL", false, false},
      {Text(255, 'n'), false, true},
      {Text(256, 'n'), false, false},  // longer than a directory entry may be
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name.size() > 20 ? std::to_string(c.Name.size()) + " characters" : c.Name);
    EXPECT_EQ(FileExists(c.Name), c.Exists);
    EXPECT_EQ(FileNameUsable(c.Name), c.Usable);
  }
  // The tests leave the directory as they found it.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"DIR.VAL", "OLD.VAL"}));
  EXPECT_EQ(ReadFileBytes("OLD.VAL"), "contents");
}

// Reports both answers for `name` as the exit status: 1 for FileExists,
// 2 for FileNameUsable.
[[noreturn]] void ExitWithAnswers(const Text& name) {
  BecomeOrdinaryUser();
  _exit((FileExists(name) ? 1 : 0) | (FileNameUsable(name) ? 2 : 0));
}

TEST_F(FileNamesTest, FilesThisUserMayNotWriteAreNeitherExistingNorUsable) {
  GiveToOrdinaryUser(scratch.Path());
  GiveToOrdinaryUser("OLD.VAL");
  chmod("OLD.VAL", 0444);
  EXPECT_EXIT(ExitWithAnswers("OLD.VAL"), testing::ExitedWithCode(0), "");
  // Write-only: it cannot be opened for reading and writing, and a create
  // would have truncated it and then deleted it.
  chmod("OLD.VAL", 0200);
  EXPECT_EXIT(ExitWithAnswers("OLD.VAL"), testing::ExitedWithCode(0), "");
  chmod("OLD.VAL", 0644);
  EXPECT_EQ(ReadFileBytes("OLD.VAL"), "contents");

  chmod(scratch.Path().c_str(), 0555);
  EXPECT_EXIT(ExitWithAnswers("NEW.VAL"), testing::ExitedWithCode(0), "");
  EXPECT_EXIT(ExitWithAnswers("OLD.VAL"), testing::ExitedWithCode(3), "");
}

// Without a free descriptor nothing can be said of the name: the test ends
// the run with the cause rather than calling a good name unusable, which
// would bring the editor's prompt back for ever.
TEST_F(FileNamesTest, ATestThatCannotOpenAnythingEndsTheRunWithItsCause) {
  EXPECT_EXIT((UseUpFileDescriptors(), ExitWithAnswers("OLD.VAL")), testing::ExitedWithCode(EMFILE),
              "Runtime error 24 at FileExists in OLD\\.VAL\\.");
  EXPECT_EXIT((UseUpFileDescriptors(), ExitWithAnswers("NEW.VAL")), testing::ExitedWithCode(EMFILE),
              "Runtime error 24 at FileExists in NEW\\.VAL\\.");
}

}  // namespace
