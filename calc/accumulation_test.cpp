/*
 * Runs the accumulation on small files written for each test and checks the averages, the message
 * row and the quit key it leaves. The weights are loaded first, since the plan is made from the
 * loaded tree.
 */
#include "calc/accumulation.h"

#include <string>

#include <gtest/gtest.h>

#include "console/keys.h"
#include "calc/calculator_state.h"
#include "engine/engine_files_test.h"
#include "engine/scoring.h"
#include "platform/keyboard.h"
#include "platform/screen.h"

namespace {

class AccumulationTest : public CalcTest {
 protected:
  void SetUp() override {
    CalcTest::SetUp();
    // Calc is program-wide, so an earlier test's totals would otherwise carry over.
    ResetCalculatorState();
  }
  void LoadPanelWeights() {
    Calc.Files.WeightsFileName = "PANEL.WGT";
    LoadWeightsFile(Calc.Files);
    Calc.Plan = MakeScoringPlan(Loaded.TreeRoot, Loaded.OptionCount);
  }
};

TEST_F(AccumulationTest, AveragesTheValuesFilesAndGoesOn) {
  WritePanelFiles();
  LoadPanelWeights();
  AccumulateValuesFiles();
  EXPECT_EQ(Calc.Totals.ValuesFileCount, 2);
  // The first option's scores in the two files: (68.8 + 72.0) / 2 = 70.4.
  EXPECT_EQ(Calc.Totals.Scores[1], (68.8 + 72.0) / 2);
  EXPECT_EQ(Calc.Totals.Scores[2], (41.4 + 50.0) / 2);
  EXPECT_FALSE(IsQuitKey());
}

TEST_F(AccumulationTest, WithoutValuesFilesShowsTheMessageAndSetsTheQuitKey) {
  WriteFileBytes("PANEL.WGT", WeightsFileBytes(PanelFixture()));
  LoadPanelWeights();
  QueueKeys({Char('x')});
  AccumulateValuesFiles();
  EXPECT_EQ(Row(25), std::string(14, ' ') + "No .VAL files found.  Press any key to continue...");
  EXPECT_TRUE(IsQuitKey());
  // The message's key wait has used up the queued key.
  EXPECT_EQ(QueuedCodes(), 0);
}

}  // namespace
