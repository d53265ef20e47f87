#include "valedit/editor_save.h"

#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "testing/scratch_directory.h"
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

// The weights file is put anew under the editor (as a build does, or
// written over in place): whatever the evaluator would answer, the save
// writes no values file. The values, the unsaved one too, go to the
// recovery file in the loaded tree's layout, the loaded tree is kept as
// TEST.WGT.N unless a copy of it stands there already, and the session
// ends with nothing left to save.
TEST_F(EditorSaveTest, ASaveAfterTheWeightsFileChangedKeepsTheValuesForTheLoadedTree) {
  struct Case {
    const char* Name;
    bool InPlace;         // the new tree written over the old file
    bool CopyKept;        // TEST.WGT.1 already holds the old tree
    const char* TreeKept;  // the copy named, or null when none can be
  };
  const std::vector<Case> cases = {
      {"replaced", false, false, "TEST.WGT.1"},
      {"replaced, the old tree kept by the build", false, true, "TEST.WGT.1"},
      {"written over in place", true, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ResetSharedState();
    ResetEditorState();
    ScratchDirectory directory;
    OpenView(PanelFixture(), PanelValues);
    const std::string oldTree = ReadFileBytes("TEST.WGT");
    const std::string valuesBefore = ReadFileBytes("JURY1.VAL");
    (*NodeNamed("Price")->Values)[1] = 11;
    Loaded.Modified = true;
    if (c.CopyKept) WriteFileBytes("TEST.WGT.1", oldTree);
    const std::string newTree = WeightsFileBytes(Leaves(4));
    if (c.InPlace) {
      WriteFileBytes("TEST.WGT", newTree);
    } else {
      WriteFileBytes("NEW", newTree);
      std::filesystem::rename("NEW", "TEST.WGT");
    }
    CaptureKeyWaitScreens();
    QueueKeys({Char('y')});  // the key that dismisses the notice, never an answer to a question
    EXPECT_EQ(SaveInEditor(View), EditorSave::TreeChanged);
    EXPECT_EQ(RowAtKey(0, 1), "TEST.WGT was changed by another program since these values were entered:");
    EXPECT_EQ(RowAtKey(0, 2), "JURY1.VAL is not written, since its values would sit on other features.");
    EXPECT_EQ(ReadFileBytes("JURY1.VAL"), valuesBefore);
    EXPECT_EQ(ReadFileBytes("JURY1.VAL.save"), SavedValuesFile("Panel", {11, 60, 40, 90, 70, 0}));
    EXPECT_EQ(ReadFileBytes("TEST.WGT"), newTree);
    if (c.TreeKept != nullptr) {
      EXPECT_EQ(ReadFileBytes(c.TreeKept), oldTree);
      EXPECT_FALSE(std::filesystem::exists("TEST.WGT.2"));
    } else {
      EXPECT_FALSE(std::filesystem::exists("TEST.WGT.1"));
    }
    std::string screen;
    for (int row = 1; row <= 24; ++row) screen += RowAtKey(0, row) + " ";
    EXPECT_NE(screen.find(std::string("'vornwgt migrate ") + (c.TreeKept ? c.TreeKept : "OLD.WGT") +
                          " TEST.WGT JURY1.VAL.save' carries them over"),
              std::string::npos)
        << screen;
    EXPECT_FALSE(Loaded.Modified);
    EXPECT_TRUE(IsQuitKey());
    ResetEditorState();  // lets go of the held weights file before the directory goes
  }
}

}  // namespace
