// Test support for the calculator: a fresh run in a scratch directory, and
// the files of the worked example.
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "engine/calculator_state.h"
#include "engine/scoring.h"
#include "model/weights_file.h"
#include "testing/program_state.h"
#include "testing/scratch_directory.h"
#include "testing/weights_writer.h"

// The panel: options A and B; Cost (60) over Price (70) and Upkeep (30),
// then Quality (40). Two juries; the averages are A 70.4 and B 45.7.
inline void WritePanelFiles() {
  WriteFileBytes("PANEL.WGT", WeightsFileBytes(PanelFixture()));
  WriteFileBytes("JURY1.VAL", ValuesFileBytes("Panel", {80, 60, 40, 90, 70, 0}));
  WriteFileBytes("JURY2.VAL", ValuesFileBytes("Panel", {60, 50, 60, 50, 90, 50}));
}

// Loads the named weights file and prepares the scoring, as a run does.
inline void LoadAndPrepare(const char* weightsFile) {
  Calc.Files.WeightsFileName = weightsFile;
  LoadWeightsFile(Calc.Files);
  PrepareScores(Loaded.TreeRoot);
}

class CalcTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetSharedState();
    ResetCalculatorState();
    directory_ = std::make_unique<ScratchDirectory>();
  }
  void TearDown() override { directory_.reset(); }

  std::unique_ptr<ScratchDirectory> directory_;
};
