/*
 * Plays whole runs with queued keys on files written for each test and compares screen rows. Row
 * reads the screen as the run left it; RowAtKey reads it as it stood at a numbered key wait, from
 * 0, and needs CaptureKeyWaitScreens before the run. Keys are queued in the order of the waits:
 * the title, then any messages, then the report.
 */
#include "calc/calculator_run.h"

#include <string>

#include <gtest/gtest.h>

#include "calc/calculator_state.h"
#include "console/keys.h"
#include "engine/engine_files_test.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "testing/descriptor_limit.h"
#include "testing/interrupted_save.h"

namespace {

// Every expected indent below is (79 - length) / 2 rounded down: the hint's 30 characters alone
// give 24, and with the 14 of the title's text, 44 give 17.
const std::string Hint = "  Press any key to continue...";

class CalculatorRunTest : public CalcTest {
 protected:
  void SetUp() override {
    CalcTest::SetUp();
    ResetCalculatorState();
  }
};

TEST_F(CalculatorRunTest, RanksTheWorkedExample) {
  WritePanelFiles();
  CaptureKeyWaitScreens();
  QueueKeys({Char(' '), Char(Key::Enter)});
  EXPECT_EQ(RunCalculator(), 0);
  ASSERT_EQ(KeyWaitScreens.Screens.size(), 2u);  // the title, then the report
  EXPECT_EQ(RowAtKey(0, 25), std::string(17, ' ') + "Wecome Aboard!" + Hint);
  // Name and dots fill 29 columns and the score the next 5; 70.40 is the average of 68.8 and 72.0.
  EXPECT_EQ(Row(1), "    A" + std::string(24, '.') + "70.40");
  EXPECT_EQ(Row(2), "");
  EXPECT_EQ(Row(3), "    B" + std::string(24, '.') + "45.70");
  EXPECT_EQ(Row(4), "");
  EXPECT_EQ(Row(25), std::string(24, ' ') + Hint);
}

// A values file torn by a killed save is put back before it is read, and
// the screen says so after the title.
TEST_F(CalculatorRunTest, AnInterruptedSaveIsUndoneBeforeTheFilesAreRead) {
  WritePanelFiles();
  ASSERT_TRUE(LeaveInterruptedSave("JURY1.VAL", 52, std::string(12, '\x7f')));
  CaptureKeyWaitScreens();
  // One key more than in the plain run: the message about the undone save waits for its own.
  QueueKeys({Char(' '), Char(' '), Char(Key::Enter)});
  EXPECT_EQ(RunCalculator(), 0);
  ASSERT_EQ(KeyWaitScreens.Screens.size(), 3u);
  EXPECT_EQ(RowAtKey(1, 25), std::string(3, ' ') + "JURY1.VAL: an interrupted save was undone." + Hint);
  // The same scores as in the undisturbed example show that the file's values are back.
  EXPECT_EQ(Row(1), "    A" + std::string(24, '.') + "70.40");
  EXPECT_EQ(Row(3), "    B" + std::string(24, '.') + "45.70");
}

TEST_F(CalculatorRunTest, WithoutAWeightsFileShowsTheMessageAndEnds) {
  // A values file alone does not help: the run ends at the weights search, before any values are
  // read.
  WriteFileBytes("JURY1.VAL", ValuesFileBytes("", {1, 2}));
  QueueKeys({Char(' '), Char('x')});
  EXPECT_EQ(RunCalculator(), 0);
  EXPECT_EQ(Row(25), std::string(15, ' ') + "No .WGT file found." + Hint);
  for (int row = 1; row < 25; ++row) EXPECT_EQ(Row(row), "") << row;
  EXPECT_EQ(QueuedCodes(), 0);
}

TEST_F(CalculatorRunTest, WithoutValuesFilesShowsTheMessageAndEnds) {
  WriteFileBytes("PANEL.WGT", WeightsFileBytes(PanelFixture()));
  CaptureKeyWaitScreens();
  QueueKeys({Char(' '), Char('x')});
  EXPECT_EQ(RunCalculator(), 0);
  EXPECT_EQ(KeyWaitScreens.Screens.size(), 2u);
  EXPECT_EQ(Row(25), std::string(14, ' ') + "No .VAL files found." + Hint);
  EXPECT_EQ(Row(1), "");
}

TEST_F(CalculatorRunTest, AltQAtTheTitleLoadsTheWeightsAndShowsNothingMore) {
  WritePanelFiles();
  CaptureKeyWaitScreens();
  // A single key is enough, because the quit key ends the run after the weights search without
  // another wait.
  QueueKeys({Ext(Key::AltQ)});
  EXPECT_EQ(RunCalculator(), 0);
  EXPECT_EQ(KeyWaitScreens.Screens.size(), 1u);
  EXPECT_EQ(Calc.Files.WeightsFileName, "PANEL.WGT");
  EXPECT_TRUE(TreePresent());
  // A count of zero and an empty file name show that the accumulation never ran.
  EXPECT_EQ(Calc.Totals.ValuesFileCount, 0);
  EXPECT_EQ(Calc.Files.ValuesFileName, "");
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(Row(row), "") << row;
}

TEST_F(CalculatorRunTest, AltQAtTheTitleWithoutWeightsStillShowsTheMessage) {
  CaptureKeyWaitScreens();
  // Alt-Q does not skip the wait of the message, so a second key is needed.
  QueueKeys({Ext(Key::AltQ), Char(' ')});
  EXPECT_EQ(RunCalculator(), 0);
  EXPECT_EQ(KeyWaitScreens.Screens.size(), 2u);
  EXPECT_EQ(RowAtKey(1, 25), std::string(15, ' ') + "No .WGT file found." + Hint);
}

TEST_F(CalculatorRunTest, AWeightsFileWithoutFeaturesShowsEveryOptionAtZero) {
  WeightsFixture fixture;
  fixture.Options = {"Red", "Blue"};
  WriteFileBytes("EMPTY.WGT", WeightsFileBytes(fixture));
  // Without features there are no values to read, so this empty file is complete and still counts
  // as a values file; the run goes on to the report.
  WriteFileBytes("ONLY.VAL", ValuesFileBytes("", {}));
  QueueKeys({Char(' '), Char(' ')});
  EXPECT_EQ(RunCalculator(), 0);
  // A score shorter than five characters is filled with dots on the left, so 0.00 ends in the same
  // column as 70.40.
  EXPECT_EQ(Row(1), "    Red" + std::string(21, '.') + "..0.00");
  EXPECT_EQ(Row(3), "    Blue" + std::string(20, '.') + "..0.00");
}

TEST_F(CalculatorRunTest, AValuesFileOneValueShortEndsWithError100AndNoReport) {
  WriteFileBytes("PANEL.WGT", WeightsFileBytes(PanelFixture()));
  // With two options on each leaf the number of values is even, so five leave the last leaf
  // incomplete.
  WriteFileBytes("JURY1.VAL", ValuesFileBytes("Panel", {80, 60, 40, 90, 70}));
  QueueKeys({Char(' ')});
  EXPECT_EXIT(RunCalculator(), testing::ExitedWithCode(100),
              "Runtime error 100 at ReadTreeValues in JURY1.VAL\\.");
}

// With no descriptor left (`ulimit -n` with every one taken) the weights
// file is there but cannot be looked for: the run ends with the system's
// cause, never with "No .WGT file found.".
TEST_F(CalculatorRunTest, ASearchWithoutAFreeDescriptorEndsWithItsCause) {
  WritePanelFiles();
  QueueKeys({Char(' '), Char(' ')});
  // The comma expression runs in the death test's child process, so the descriptors are used up
  // there and not in the test program itself.
  EXPECT_EXIT((UseUpFileDescriptors(), RunCalculator()), testing::ExitedWithCode(24),
              "Runtime error 24 at FindFirst in \\*\\.WGT\\.");
}

}  // namespace
