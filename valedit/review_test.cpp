#include "valedit/review.h"

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "valedit/editor_test.h"
#include "valedit/navigation.h"
#include "valedit/values_mode.h"

namespace {

class ReviewTest : public EditorTest {
 protected:
  static std::string Message(const std::string& option) {
    return StatusRow("", "Zero values were found for " + option + Hint, "");
  }
  static std::string Leaf(const std::string& indent, const std::string& name, const std::string& value) {
    return indent + name + std::string(24 - name.size(), '.') + value;
  }
};

const std::vector<std::string> ThreeOptions = {"A", "B", "C"};
const std::vector<std::string> PanelOutline = {"Cost", "  Price", "  Upkeep", "Quality", "Looks"};

// Zeros for options A and C only: two passes stop, B is passed over.
TEST_F(ReviewTest, SaveThenReviewTheZerosOptionByOption) {
  const std::vector<std::int16_t> values = {0, 5, 7, 5, 5, 0, 0, 5, 5, 5, 5, 0};
  OpenView(FixtureFromOutline(ThreeOptions, PanelOutline), values);
  Loaded.VisibleDepth = 1;  // Price and Upkeep hidden: the review shows every level
  DrawOutline(View);
  CaptureKeyWaitScreens();
  QueueKeys({Char(' '),                             // message for A
             Char('7'), Char('5'), Char(Key::Enter),  // Price 75, on to Quality
             Char(Key::Enter),                      // Quality stays 0; no zero follows
             Char(' '),                             // message for C
             Ext(Key::Down), Ext(Key::Up), Ext(Key::Down), Ext(Key::Down)});
  Dispatch(Ext(Key::AltS));

  EXPECT_EQ(ReadFileBytes("JURY1.VAL"), SavedValuesFile("Panel", values));  // saved first
  ASSERT_EQ(KeyWaitScreens.Screens.size(), 10u);
  EXPECT_EQ(RowAtKey(0, 25), Message("A"));
  for (int row = 1; row <= 24; ++row) EXPECT_EQ(RowAtKey(0, row), "") << row;
  const struct {
    int Key;
    const char* Stop;
    int Row;
    std::string Line;
  } stops[] = {
      {1, "Price", 3, Leaf("    ", "Price", "____")},
      {2, "Price", 3, Leaf("    ", "Price", "___7")},
      {4, "Quality", 7, Leaf("", "Quality", "____")},
      {6, "Upkeep", 5, Leaf("    ", "Upkeep", "____")},
      {7, "Looks", 9, Leaf("", "Looks", "____")},
      {8, "Upkeep", 5, Leaf("    ", "Upkeep", "____")},  // Up goes back
      {9, "Looks", 9, Leaf("", "Looks", "____")},
  };
  for (const auto& stop : stops) {
    SCOPED_TRACE(stop.Key);
    EXPECT_EQ(RowAtKey(stop.Key, stop.Row), stop.Line);
    EXPECT_EQ(KeyWaitScreens.Screens[stop.Key].CursorY, stop.Row);
  }
  EXPECT_EQ(RowAtKey(5, 25), Message("C"));
  EXPECT_EQ(RowAtKey(6, 25), StatusRow("JURY1.VAL", "Update Mode", "Option: C"));

  // Values typed in the review wait for the next save.
  EXPECT_EQ((*NodeNamed("Price")->Values)[1], 75);
  EXPECT_TRUE(Loaded.Modified);
  // Back where Alt-S was pressed, every level shown.
  EXPECT_EQ(View.CurrentNode->Name, "Cost");
  EXPECT_EQ(View.CursorY, 1);
  EXPECT_EQ(View.Column, NameColumn);
  EXPECT_EQ(Loaded.CurrentOption, 1);
  EXPECT_EQ(Loaded.VisibleDepth, 2);
  EXPECT_EQ(Row(3), Leaf("    ", "Price", "  75"));
  EXPECT_EQ(Row(25), StatusRow("JURY1.VAL", "Update Mode", "Option: A"));
}

// Without zeros nothing is shown; an inner feature's name hands the value
// column on to the next leaf afterwards.
TEST_F(ReviewTest, SaveWithoutZerosShowsNothing) {
  OpenView(PanelFixture(), {1, 2, 3, 4, 5, 6});
  Loaded.Modified = true;
  Loaded.VisibleDepth = 1;
  CaptureKeyWaitScreens();
  Dispatch(Ext(Key::AltS));
  EXPECT_TRUE(KeyWaitScreens.Screens.empty());
  EXPECT_FALSE(Loaded.Modified);
  EXPECT_EQ(ReadFileBytes("JURY1.VAL"), SavedValuesFile("Panel", {1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(View.CurrentNode->Name, "Cost");
  EXPECT_EQ(Loaded.VisibleDepth, 2);
  EXPECT_EQ(Row(3), Leaf("    ", "Price", "   1"));
  EXPECT_EQ(View.RememberedColumn, ValueColumn);
  Dispatch(Ext(Key::Down));
  EXPECT_EQ(View.Column, ValueColumn);
  EXPECT_EQ(View.CursorX, 29);
}

// Alt-S in values mode: the passes run in values mode; Tab moves the pass to
// the next option, Alt-U and Alt-V switch the mode for the later passes, and
// values mode comes back on the same leaf and option.
TEST_F(ReviewTest, ReviewFromValuesMode) {
  OpenView(FixtureFromOutline(ThreeOptions, {"First", "Group", "  Second"}), {0, 5, 0, 5, 0, 5});
  View.CurrentNode = NodeNamed("Second");
  View.CursorY = 5;
  Loaded.CurrentOption = 2;
  CaptureKeyWaitScreens();
  QueueKeys({Ext(Key::AltS),   // 0: in the field of Second, option B
             Char(' '),        // 1: message for A; First is the first stop
             Char(Key::Tab),   // 2: First, option A: on to B
             Ext(Key::Down),   // 3: First, option B: the next zero for B
             Ext(Key::AltU),   // 4: Second, option B, values screen
             Ext(Key::Down),   // 5: the outline; no zero for B follows
             Char(' '),        // 6: message for C
             Ext(Key::Down),   // 7: First, option C, outline: no zero follows
             Ext(Key::AltU)}); // 8: values mode again, Second, option B
  Dispatch(Ext(Key::AltV));
  ASSERT_EQ(KeyWaitScreens.Screens.size(), 9u);
  const std::string first = "Feature: First", second = "Feature: Second";
  EXPECT_EQ(RowAtKey(1, 25), Message("A"));
  EXPECT_EQ(RowAtKey(2, 25), StatusRow(first, "", "Update Mode: Alt-U"));
  EXPECT_EQ(KeyWaitScreens.Screens[2].CursorY, 2);  // option A's field
  EXPECT_EQ(KeyWaitScreens.Screens[3].CursorY, 4);  // option B's
  EXPECT_EQ(RowAtKey(4, 25), StatusRow(second, "", "Update Mode: Alt-U"));
  EXPECT_EQ(RowAtKey(5, 25), StatusRow("JURY1.VAL", "Update Mode", "Option: B"));
  EXPECT_EQ(RowAtKey(5, 5), Leaf("    ", "Second", "____"));
  EXPECT_EQ(RowAtKey(6, 25), Message("C"));
  // The first feature as the first stop stands on row 1.
  EXPECT_EQ(RowAtKey(7, 1), Leaf("", "First", "____"));
  EXPECT_EQ(KeyWaitScreens.Screens[7].CursorY, 1);
  EXPECT_EQ(RowAtKey(8, 25), StatusRow(second, "", "Update Mode: Alt-U"));
  EXPECT_EQ(KeyWaitScreens.Screens[8].CursorY, 4);
  EXPECT_EQ(View.Mode, UpdateMode);
  EXPECT_EQ(View.CurrentNode->Name, "Second");
  EXPECT_EQ(View.Column, NameColumn);  // as it was when Alt-V was pressed
  EXPECT_EQ(Loaded.CurrentOption, 2);
}

// A small file system of its own, filled to the last block, as the current
// directory; unmounted at the end.
class FullDisk {
 public:
  FullDisk() {
    std::filesystem::create_directory("disk");
    if (mount("tmpfs", "disk", "tmpfs", 0, "size=64k") != 0) {
      problem_ = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
      return;
    }
    mounted_ = true;
    if (chdir("disk") != 0) problem_ = "cannot enter the tmpfs";
  }
  ~FullDisk() {
    if (!mounted_) return;
    if (chdir("..") != 0) ADD_FAILURE() << "cannot leave the tmpfs";
    umount2("disk", MNT_DETACH);
  }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

  const std::string& Problem() const { return problem_; }

  // Writes FILLER until the file system has no block left.
  static bool Fill() {
    std::FILE* filler = std::fopen("FILLER", "wb");
    if (filler == nullptr) return false;
    const std::string block(4096, 'f');
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() &&
           std::fflush(filler) == 0) {
    }
    std::fclose(filler);
    std::FILE* probe = std::fopen("PROBE", "wb");
    const bool full = probe != nullptr && (std::fputc('p', probe) == EOF || std::fflush(probe) != 0);
    if (probe != nullptr) std::fclose(probe);
    std::remove("PROBE");
    return full;
  }

 private:
  bool mounted_ = false;
  std::string problem_;
};

// Taken at key 10, the second failure message: the file as it stood while
// the disk was full; then space is freed.
std::string FileWhileFull;
int KeysTaken;
void FreeSpaceAtTheSecondFailure() {
  if (KeysTaken++ != 10) return;
  FileWhileFull = ReadFileBytes("JURY1.VAL");
  std::remove("FILLER");
}

TEST_F(ReviewTest, FailedSaveKeepsTheOldFileAndTheEditorGoesOn) {
  FullDisk disk;
  if (!disk.Problem().empty()) GTEST_SKIP() << disk.Problem();
  const std::string old = ValuesFileBytes("Panel", PanelValues);
  WriteFileBytes("TEST.WGT", WeightsFileBytes(PanelFixture()));
  WriteFileBytes("JURY1.VAL", old);
  ASSERT_TRUE(FullDisk::Fill());

  CaptureKeyWaitScreens();
  FileWhileFull.clear();
  KeysTaken = 0;
  KeyWaitScreens.AtKey = FreeSpaceAtTheSecondFailure;
  QueueKeys({Char(' '), Char(' '),                               // title, key help
             Ext(Key::Down), Char(Key::Tab), Ext(Key::Del), Ext(Key::Up),  // Price 8; Cost
             Ext(Key::AltS), Char(' '),                           // fails; key
             Ext(Key::AltQ), Char('y'), Char(' '), Char('y')});  // fails; space freed; saved
  EXPECT_EQ(RunEditor(), 0);

  // 76 characters with the hint: centred with a share of 1.
  const std::string failed = " Cannot save JURY1.VAL: No space left on device" + Hint;
  ASSERT_EQ(KeyWaitScreens.Screens.size(), 12u);  // no review ran
  EXPECT_EQ(RowAtKey(7, 25), failed);
  EXPECT_EQ(RowAtKey(8, 25), StatusRow("JURY1.VAL", "Update Mode", "Option: A"));
  EXPECT_EQ(RowAtKey(8, 3), "    Price" + std::string(19, '.') + "   8");
  EXPECT_EQ(RowAtKey(9, 25), "Save JURY1.VAL (Y/N)");
  EXPECT_EQ(RowAtKey(10, 25), failed);
  EXPECT_EQ(RowAtKey(11, 25), "Save JURY1.VAL (Y/N)");
  EXPECT_EQ(FileWhileFull, old);
  EXPECT_EQ(ReadFileBytes("JURY1.VAL"), SavedValuesFile("Panel", {8, 60, 40, 90, 70, 0}));
  EXPECT_FALSE(Loaded.Modified);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"JURY1.VAL", "TEST.WGT"}));  // no temporary left
}

TEST_F(ReviewTest, EmptyTreeSavesTheHeaderOnly) {
  OpenView(FixtureFromOutline({"A"}, {}), {});
  Dispatch(Ext(Key::AltS));
  EXPECT_EQ(ReadFileBytes("JURY1.VAL"), SavedValuesFile("Panel", {}));
  EXPECT_EQ(View.CurrentNode, nullptr);
}

}  // namespace
