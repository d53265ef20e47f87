#include "valedit/editor_save.h"

#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "valedit/editor_test.h"

namespace {

class EditorSaveTest : public EditorTest {};

// Another program writes the file between the editor's load and its save:
// the save asks, N leaves the other's file and the values still changed, Y
// writes. Once the editor has written the file it asks no more, until the
// file changes again; a file removed meanwhile counts as changed.
TEST_F(EditorSaveTest, AFileChangedOnDiskIsOverwrittenOnlyWhenTheEvaluatorSaysSo) {
  OpenView(PanelFixture(), PanelValues);
  (*NodeNamed("Price")->Values)[1] = 11;
  Loaded.Modified = true;
  const std::string theirs = SavedValuesFile("Other", {1, 2, 3, 4, 5, 6});
  WriteFileBytes("X", theirs);  // a new file in its place, as another vornval's save puts it
  std::filesystem::rename("X", "JURY1.VAL");
  const std::string question = "JURY1.VAL was changed by another program. Overwrite it (Y/N)";

  CaptureKeyWaitScreens();
  QueueKeys({Char('x'), Char('n')});  // only Y or N answers
  EXPECT_EQ(SaveInEditor(View), EditorSave::Declined);
  EXPECT_EQ(RowAtKey(0, 25), question);
  EXPECT_EQ(ReadFileBytes("JURY1.VAL"), theirs);
  EXPECT_TRUE(Loaded.Modified);

  QueueKeys({Char('y')});
  EXPECT_EQ(SaveInEditor(View), EditorSave::Saved);
  const std::string ours = SavedValuesFile("Panel", {11, 60, 40, 90, 70, 0});
  EXPECT_EQ(ReadFileBytes("JURY1.VAL"), ours);
  EXPECT_FALSE(Loaded.Modified);

  CaptureKeyWaitScreens();
  Loaded.Modified = true;
  EXPECT_EQ(SaveInEditor(View), EditorSave::Saved);  // no key is asked for
  EXPECT_TRUE(KeyWaitScreens.Screens.empty());

  std::filesystem::remove("JURY1.VAL");
  QueueKeys({Char('n')});
  EXPECT_EQ(SaveInEditor(View), EditorSave::Declined);
  EXPECT_FALSE(std::filesystem::exists("JURY1.VAL"));
}

// Rewritten in place, the file keeps its name and inode: its length or the
// time of its last write still tell.
TEST_F(EditorSaveTest, AFileRewrittenInPlaceCountsAsChanged) {
  OpenView(PanelFixture(), PanelValues);
  const std::string same = ReadFileBytes("JURY1.VAL");
  usleep(20000);  // a later time of last write than the load saw
  WriteFileBytes("JURY1.VAL", same);
  CaptureKeyWaitScreens();
  QueueKeys({Char('n')});
  EXPECT_EQ(SaveInEditor(View), EditorSave::Declined);
}

}  // namespace
