#include "valedit/recovery_offer.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "valedit/editor_run.h"
#include "valedit/editor_test.h"

namespace {

class RecoveryOfferTest : public EditorTest {
 protected:
  // Sets the time of the last write of `name`, in seconds from now.
  static void Written(const char* name, int secondsFromNow) {
    const timespec times[2] = {{0, UTIME_OMIT}, {time(nullptr) + secondsFromNow, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, name, times, 0), 0);
  }
};

// A recovery file written after its values file is offered on the screen
// at the start; yes makes its values the unsaved changes, no leaves the
// file's values. An older one, or one for another tree, is never taken.
TEST_F(RecoveryOfferTest, ANewerRecoveryFileIsOfferedAndTakenOnYes) {
  struct Case {
    const char* Name;
    std::string Recovery;  // JURY1.VAL.save
    int RecoveryAge;       // its time of last write against the values file's
    std::vector<ScriptKey> Keys;
    std::string FirstRow;  // at the first key; empty: no key is asked for
    std::int16_t Price;    // Price for option 1 afterwards
    bool Modified;
  };
  const std::string recovery = SavedValuesFile("Rescued", {11, 60, 40, 90, 70, 0});
  const std::string otherTree = SavedValuesFile("Rescued", {11, 60, 40, 90});
  const std::vector<Case> cases = {
      {"newer, taken", recovery, 10, {Char('x'), Char('y')},
       "JURY1.VAL.save holds values that were not saved: it was written after JURY1.VAL", 11, true},
      {"newer, not taken", recovery, 10, {Char('n')},
       "JURY1.VAL.save holds values that were not saved: it was written after JURY1.VAL", 80, false},
      {"older than the values file", recovery, -10, {}, "", 80, false},
      {"for another tree", otherTree, 10, {Char('y')},
       "JURY1.VAL.save holds values that were not saved, but it does not fit TEST.WGT:", 80, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ResetSharedState();
    ResetEditorState();
    WriteFileBytes("TEST.WGT", WeightsFileBytes(PanelFixture()));
    WriteFileBytes("JURY1.VAL", ValuesFileBytes("Panel", PanelValues));
    WriteFileBytes("JURY1.VAL.save", c.Recovery);
    Written("JURY1.VAL.save", c.RecoveryAge);
    CaptureKeyWaitScreens();
    QueueKeys(c.Keys);
    StartEditor();
    ASSERT_FALSE(IsQuitKey());
    if (c.FirstRow.empty()) {
      EXPECT_TRUE(KeyWaitScreens.Screens.empty());
    } else {
      EXPECT_EQ(RowAtKey(0, 1), c.FirstRow);
    }
    EXPECT_EQ((*NodeNamed("Price")->Values)[1], c.Price);
    EXPECT_EQ(Loaded.Modified, c.Modified);
    EXPECT_EQ(OwnerText, c.Modified ? "Rescued" : "Panel");
    EXPECT_EQ(ReadFileBytes("JURY1.VAL"), ValuesFileBytes("Panel", PanelValues));
    EXPECT_TRUE(std::filesystem::exists("JURY1.VAL.save"));
  }
}

}  // namespace
