// Test support for the editor: a fresh run in a scratch directory, weights
// fixtures written as outlines, and the files opened as the editor's
// start-up opens them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/keys.h"
#include "console/status_line.h"
#include "model/feature_tree.h"
#include "model/values_file.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "testing/program_state.h"
#include "testing/scratch_directory.h"
#include "testing/tree_builder.h"
#include "testing/weights_writer.h"
#include "valedit/editor_run.h"
#include "valedit/navigation.h"
#include "valedit/outline_view.h"

inline const std::string Hint = "  Press any key to continue...";

// A weights fixture from an outline: one feature a line, two blanks per level
// below the top, notes after a "|": {"Cost", "  Upkeep|per year"}.
inline WeightsFixture FixtureFromOutline(const std::vector<std::string>& options,
                                         const std::vector<std::string>& outline) {
  WeightsFixture fixture;
  fixture.Options = options;
  for (const std::string& line : outline) {
    const std::size_t blanks = line.find_first_not_of(' ');
    const std::size_t bar = line.find('|');
    WeightsFixtureNode node;
    node.Name = line.substr(blanks, bar == std::string::npos ? std::string::npos : bar - blanks);
    if (bar != std::string::npos) node.Notes = line.substr(bar + 1);
    std::vector<WeightsFixtureNode>* list = &fixture.Features;
    for (std::size_t level = 0; level < blanks / 2; ++level) list = &list->back().Children;
    list->push_back(node);
  }
  return fixture;
}

// Options A and B; top-level leaves F1 to Fcount.
inline WeightsFixture Leaves(int count) {
  std::vector<std::string> outline;
  for (int i = 1; i <= count; ++i) outline.push_back("F" + std::to_string(i));
  return FixtureFromOutline({"A", "B"}, outline);
}

// The worked example's values: Price 80 and 60, Upkeep 40 and 90, Quality 70
// and 0.
inline const std::vector<std::int16_t> PanelValues = {80, 60, 40, 90, 70, 0};

// The bytes of a values file as the editor writes it: its own banner, then
// the owner text and the values.
inline std::string SavedValuesFile(const std::string& owner, const std::vector<std::int16_t>& values) {
  return ValuesFileBytes(owner, values).replace(1, ValuesFileBanner.size(), ValuesFileBanner);
}

class EditorTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetSharedState();
    ResetEditorState();
    directory_ = std::make_unique<ScratchDirectory>();
  }
  void TearDown() override { directory_.reset(); }

  // The weights file and JURY1.VAL, loaded by the editor's start-up.
  static void Open(const WeightsFixture& fixture, const std::vector<std::int16_t>& values) {
    WriteFileBytes("TEST.WGT", WeightsFileBytes(fixture));
    WriteFileBytes("JURY1.VAL", ValuesFileBytes("Panel", values));
    StartEditor();
    ASSERT_FALSE(IsQuitKey());
  }

  // The same, with the outline drawn as the loop starts it.
  static void OpenView(const WeightsFixture& fixture, const std::vector<std::int16_t>& values) {
    Open(fixture, values);
    InitView(View);
  }

  // Puts the cursor on the feature drawn on `row`, with the outline drawn
  // from `top`.
  static void ShowFrom(const std::string& top, int row) {
    View.TopNode = NodeNamed(top);
    View.CursorY = static_cast<std::int16_t>(row);
    SelectAtCursorRow(View);
    DrawOutline(View);
  }

  static void Press(ScriptKey key) {
    LastKey = {key.CharCode, key.ScanCode};
  }

  // Carries out one key of the outline, as the loop does.
  static void Dispatch(ScriptKey key) {
    Press(key);
    if (LastKey.CharCode != 0) {
      OutlineCharKey(View);
    } else {
      OutlineCommandKey(View);
    }
  }

  std::unique_ptr<ScratchDirectory> directory_;
};
