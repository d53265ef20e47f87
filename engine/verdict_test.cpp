/*
 * Holds JudgeVerdict to its rule by altering findings in a record built in memory, then comparing
 * the class, the kinds of reasons in order and the contenders. ClearRecord supplies the starting
 * record, and Kinds turns reasons into names so that a failed comparison prints readable text. One
 * test runs a table of changes, the next looks at the figures inside the reasons, and the last
 * drops the samples and then all but one ranked option. The findings are set by hand and need not
 * agree with one another.
 */
#include "engine/verdict.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Three options A, B, C over three files that all have A as their own
// winner, A 20 points ahead, samples that put A first nearly always and
// weight and value changes that are far off: a clear win, changed one
// finding at a time by the cases below.
Explanation ClearRecord() {
  Explanation e;
  e.OptionNames = {"A", "B", "C"};
  // Options are numbered from 1, and each figure is given as a real and as an exact fraction, here
  // over 1.
  e.Ranking = {{1, 1, Figure(70, {true, 70, 1})}, {2, 2, Figure(50, {true, 50, 1})}, {3, 3, Figure(40, {true, 40, 1})}};
  e.Margin = Figure(20, {true, 20, 1});
  for (const char* name : {"ANNA.VAL", "LEE.VAL", "SOFIA.VAL"}) {
    e.Files.push_back({name, "", {}, 1, {}, {}});
    e.LeftOut.push_back({name, 1});
  }
  e.Features = {{"Skill", -1}, {"Team", -1}};
  e.WeightChanges = {{0, 40, 75, 2}};  // 35 points away
  WeightSensitivity s;
  s.Feature = 1;
  s.Weight = 60;
  s.Sum = 100;
  s.Flips = true;
  s.FlipWeight = 20;  // 40 points away
  s.FlipWinner = 3;
  e.Sensitivity = {s};
  e.NearestFlips = {0};
  for (SamplingModel model : {SamplingModel::Weights, SamplingModel::Near, SamplingModel::Files}) {
    RankAcceptability a;
    a.Model = model;
    a.Samples = 10000;
    // One row per option, one column per place: B comes first in 0.03 of the samples, under
    // ContenderShare, so it is no contender until a case changes that.
    a.Shares = {{0.97, 0.03, 0}, {0.03, 0.9, 0.07}, {0, 0.07, 0.93}};
    e.Acceptability.push_back(a);
  }
  return e;
}

std::vector<std::string> Kinds(const PanelVerdict& verdict) {
  // Indexed by the value of Kind, so the names must stand in the order of its enumerators.
  static const char* const Names[] = {"one_option", "tie", "margin", "files", "leave_one_out",
                                      "weight_change", "group_weight_change", "value_change", "samples", "stable"};
  std::vector<std::string> kinds;
  for (const VerdictReason& reason : verdict.Reasons) kinds.push_back(Names[static_cast<int>(reason.Kind)]);
  return kinds;
}

struct VerdictCase {
  const char* Name;
  void (*Change)(Explanation&);
  VerdictClass Class;
  std::vector<std::string> Reasons;
  std::vector<int> Contenders;
};

TEST(VerdictTest, EachFindingGivesItsClassAndItsReason) {
  // The limits are tried from both sides: from weight 40, a change to 50 is 10 points and counts,
  // one to 51 does not. Within the group, 60 to 52.5 is 7.5 points.
  const std::vector<VerdictCase> cases = {
      {"nothing changes the winner", [](Explanation&) {}, VerdictClass::Clear, {"margin", "stable", "samples"}, {1}},
      {"a weight 10 points off", [](Explanation& e) { e.WeightChanges[0].NewWeight = 50; }, VerdictClass::Likely,
       {"margin", "weight_change"}, {1}},
      {"a weight 11 points off", [](Explanation& e) { e.WeightChanges[0].NewWeight = 51; }, VerdictClass::Clear,
       {"margin", "stable", "samples"}, {1}},
      {"a weight moved within its group", [](Explanation& e) { e.Sensitivity[0].FlipWeight = 52.5; },
       VerdictClass::Likely, {"margin", "group_weight_change"}, {1}},
      {"one value", [](Explanation& e) { e.ValueChanges = {{"LEE.VAL", 0, 2, 40, 95, 2}}; }, VerdictClass::Likely,
       {"margin", "value_change"}, {1}},
      {"first in 89.9 % of one model's samples",
       [](Explanation& e) { e.Acceptability[1].Shares[0][0] = 0.899; }, VerdictClass::Likely,
       {"margin", "samples"}, {1}},
      {"one file of three with another winner", [](Explanation& e) { e.Files[2].Winner = 2; }, VerdictClass::Clear,
       {"margin", "stable", "samples"}, {1}},
      {"one file of three with another winner, and a value",
       [](Explanation& e) {
         // A still wins two files of three, not fewer than half, so it is the value that lowers
         // the class to likely; the split files are then expected as a reason in place of the
         // margin.
         e.Files[2].Winner = 2;
         e.ValueChanges = {{"LEE.VAL", 0, 2, 40, 95, 2}};
       },
       VerdictClass::Likely, {"files", "value_change"}, {1}},
      {"an exact tie",
       [](Explanation& e) {
         // B is expected as a contender through the tie alone: it wins no file and has only 0.03
         // of the first places.
         e.Margin = Figure(0, {true, 0, 1});
         e.Ranking[1].Score = e.Ranking[0].Score;
       },
       VerdictClass::TooClose, {"tie"}, {1, 2}},
      {"a file left out", [](Explanation& e) { e.LeftOut[2].Winner = 3; }, VerdictClass::TooClose,
       {"leave_one_out"}, {1, 3}},
      {"each file its own winner",
       [](Explanation& e) {
         e.Files[1].Winner = 2;
         e.Files[2].Winner = 3;
       },
       VerdictClass::TooClose, {"files"}, {1, 2, 3}},
      {"first in under half of the samples",
       [](Explanation& e) {
         // 0.482 is below half, and 0.418 makes B a contender; C stays at 0 and out.
         e.Acceptability[2].Shares[0][0] = 0.482;
         e.Acceptability[2].Shares[1][0] = 0.418;
       },
       VerdictClass::TooClose, {"samples"}, {1, 2}},
      {"the issue's panel: every finding at once",
       [](Explanation& e) {
         // The weight change of 2 points, 40 to 38, holds too, but the three findings that make
         // the race too close already fill the reasons.
         e.Margin = Figure(0.26, {true, 13, 50});
         e.Files[1].Winner = 2;
         e.Files[2].Winner = 3;
         e.LeftOut[2].Winner = 2;
         e.WeightChanges[0].NewWeight = 38;
         e.Acceptability[2].Shares[0][0] = 0.482;
         e.Acceptability[2].Shares[2][0] = 0.3;
       },
       VerdictClass::TooClose, {"files", "leave_one_out", "samples"}, {1, 2, 3}},
  };
  for (const VerdictCase& c : cases) {
    Explanation e = ClearRecord();
    c.Change(e);
    const PanelVerdict verdict = JudgeVerdict(e);
    EXPECT_EQ(verdict.Class, c.Class) << c.Name;
    EXPECT_EQ(Kinds(verdict), c.Reasons) << c.Name;
    EXPECT_EQ(verdict.Contenders, c.Contenders) << c.Name;
  }
}

TEST(VerdictTest, TheReasonsCarryTheirFigures) {
  Explanation e = ClearRecord();
  e.LeftOut[1].Winner = 2;
  e.Acceptability[0].Shares[0][0] = 0.3;
  e.Sensitivity[0].FlipWeight = 55;
  PanelVerdict verdict = JudgeVerdict(e);
  // ASSERT stops the test here, since the lines below index Reasons and a shorter list would be
  // read past its end.
  ASSERT_EQ(Kinds(verdict), (std::vector<std::string>{"leave_one_out", "samples", "group_weight_change"}));
  EXPECT_EQ(verdict.Reasons[0].Entry, 1u);  // LEE.VAL
  EXPECT_EQ(verdict.Reasons[0].Winner, 2);
  EXPECT_EQ(verdict.Reasons[1].Entry, 0u);  // the weights model
  EXPECT_DOUBLE_EQ(verdict.Reasons[1].Amount.Real, 0.3);
  EXPECT_DOUBLE_EQ(verdict.Reasons[2].Amount.Real, 55);
  EXPECT_EQ(verdict.Reasons[2].Winner, 3);

  e = ClearRecord();
  e.Files[1].Winner = 3;
  e.Files[2].Winner = 3;
  verdict = JudgeVerdict(e);
  ASSERT_EQ(Kinds(verdict), std::vector<std::string>{"files"});
  // Only ANNA.VAL still has A, 1 of 3; the other two agree on C, so the winners do not all differ.
  EXPECT_EQ(verdict.Reasons[0].Count, 1);
  EXPECT_EQ(verdict.Reasons[0].Of, 3);
  EXPECT_FALSE(verdict.Reasons[0].AllDiffer);

  e = ClearRecord();
  e.ValueChanges = {{"LEE.VAL", 0, 2, 40, 95, 2}};
  verdict = JudgeVerdict(e);
  ASSERT_EQ(Kinds(verdict), (std::vector<std::string>{"margin", "value_change"}));
  EXPECT_DOUBLE_EQ(verdict.Reasons[0].Amount.Real, 20);
  EXPECT_EQ(verdict.Reasons[0].Winner, 2);  // the runner-up
  EXPECT_EQ(verdict.Reasons[1].Winner, 2);
}

TEST(VerdictTest, WithoutSamplesTheFilesStandInForThem) {
  Explanation e = ClearRecord();
  e.Acceptability.clear();
  EXPECT_EQ(JudgeVerdict(e).Class, VerdictClass::Clear);
  EXPECT_EQ(Kinds(JudgeVerdict(e)), (std::vector<std::string>{"margin", "stable", "files"}));
  // Only the ranking shrinks; the other findings still describe three options and must add no
  // reason.
  e.Ranking.resize(1);
  EXPECT_EQ(Kinds(JudgeVerdict(e)), std::vector<std::string>{"one_option"});
}

}  // namespace
