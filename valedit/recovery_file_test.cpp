/*
 * Calls the signal hook directly, with no signal raised, and compares the files it leaves with the
 * bytes expected. One test goes from unchanged values through two rescues in one directory. The
 * other makes the directory read-only and rescues in a child process, whose standard error carries
 * the message back.
 */
#include "valedit/recovery_file.h"

#include <signal.h>
#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "testing/ordinary_user.h"
#include "valedit/editor_test.h"

namespace {

class RecoveryFileTest : public EditorTest {
 protected:
  static std::string Rescue() {
    char message[512];
    const std::size_t length = WriteRecoveryFile(SIGHUP, message, sizeof message);
    return std::string(message, length);
  }
};

// Changed values go to JURY1.VAL.save, a whole values file, and an earlier
// rescue is never overwritten; without changes nothing is written.
TEST_F(RecoveryFileTest, ChangedValuesAreWrittenBesideTheValuesFile) {
  OpenView(PanelFixture(), PanelValues);
  const std::string saved = ReadFileBytes("JURY1.VAL");
  EXPECT_EQ(Rescue(), "");
  EXPECT_FALSE(std::filesystem::exists("JURY1.VAL.save"));

  (*NodeNamed("Upkeep")->Values)[2] = 33;
  Loaded.Modified = true;
  EXPECT_EQ(Rescue(), "vornval: unsaved values kept in JURY1.VAL.save (rename it to JURY1.VAL)\n");
  // Values run leaf by leaf, options side by side: [2] is option B of Upkeep, the second leaf, so
  // 33 stands fourth.
  const std::string rescued = SavedValuesFile("Panel", {80, 60, 40, 33, 70, 0});
  EXPECT_EQ(ReadFileBytes("JURY1.VAL.save"), rescued);
  EXPECT_EQ(ReadFileBytes("JURY1.VAL"), saved);

  (*NodeNamed("Upkeep")->Values)[2] = 44;
  EXPECT_EQ(Rescue(),
            "vornval: unsaved values kept in JURY1.VAL.save.1 (rename it to JURY1.VAL)\n");
  EXPECT_EQ(ReadFileBytes("JURY1.VAL.save"), rescued);
  EXPECT_EQ(ReadFileBytes("JURY1.VAL.save.1"), SavedValuesFile("Panel", {80, 60, 40, 44, 70, 0}));
}

TEST_F(RecoveryFileTest, ARescueThatFailsSaysWhy) {
  OpenView(PanelFixture(), PanelValues);
  Loaded.Modified = true;
  chmod(".", 0555);
  // Permission bits do not bind root, so the child becomes an ordinary user first. It exits with 1
  // on an empty message, so a silent rescue fails the test.
  EXPECT_EXIT(
      {
        BecomeOrdinaryUser();
        const std::string message = Rescue();
        std::fputs(message.c_str(), stderr);
        _exit(message.empty() ? 1 : 0);
      },
      testing::ExitedWithCode(0),
      "^vornval: cannot keep the unsaved values in JURY1.VAL.save: Permission denied\n$");
  chmod(".", 0755);
}

}  // namespace
