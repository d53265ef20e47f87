#include "batch/explain_json.h"

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "batch/explain_text.h"
#include "engine/engine_files_test.h"
#include "engine/explain.h"
#include "engine/scoring.h"
#include "engine/values_check.h"
#include "platform/worker_thread.h"

namespace {

class ExplainJsonTest : public CalcTest {};

// A race that many weights can turn: options A and B, leaves of weight 1
// that favour A or B by two points each, one more that favours A by five.
// Raising any B leaf to weight 4 turns it (no weight makes a tie), so there
// are thousands of weight changes. The files come in two groups of copies
// and one holds values out of range; A leads by 128 value points in all,
// so the one value that can turn it is one of those: A's 150 lowered to 21.
TEST_F(ExplainJsonTest, TheExplanationAndItsTextsAreTheSameOnAnyNumberOfThreads) {
  constexpr int ForB = 4200;
  WeightsFixture weights;
  weights.Options = {"A", "B"};
  std::vector<std::int16_t> base;
  for (int k = 0; k < 2 * ForB + 1; ++k) {
    weights.Features.push_back({"L" + std::to_string(k + 1), "", 1, {}, {}});
    const bool last = k == 2 * ForB, forA = k % 2 == 0;
    base.push_back(last ? 55 : forA ? 51 : 49);
    base.push_back(last ? 50 : forA ? 49 : 51);
  }
  WriteFileBytes("RACE.WGT", WeightsFileBytes(weights));
  constexpr int Files = 30;
  for (int f = 0; f < Files; ++f) {
    std::vector<std::int16_t> values = base;
    if (f % 3 == 1) values[0] = values[1] = 20;
    if (f == 7) values[4] = values[5] = 150;
    WriteFileBytes("R" + std::to_string(10 + f) + ".VAL", ValuesFileBytes("Juror", values));
  }
  auto outputs = [](int threadLimit, int starts) {
    ResetTestRun();
    TestRun.ThreadLimit = threadLimit;
    LimitWorkerThreadStarts(starts);
    ExplainStatistics statistics;
    LoadAndPrepare("RACE.WGT");
    // Fewer samples than the program draws: enough to show they do not
    // depend on the threads either.
    const Explanation e = ExplainDirectory(1, &statistics, SamplingSettings{1000, 1, 10});
    LimitWorkerThreadStarts(-1);
    EXPECT_EQ(statistics.WeightRescorings, 0);  // the lines settle every weight
    return std::make_pair(e, FormatExplanationJson(e) + FormatExplanationText(e));
  };
  const auto [one, alone] = outputs(1, -1);
  // The JSON's long list, written in chunks, is the explanation's list.
  const nlohmann::json json = nlohmann::json::parse(FormatExplanationJson(one));
  ASSERT_EQ(json["weight_changes"].size(), one.WeightChanges.size());
  for (std::size_t k = 0; k < one.WeightChanges.size(); ++k) {
    ASSERT_EQ(json["weight_changes"][k]["path"][0], FeaturePathOf(one, one.WeightChanges[k].Feature).Names()[0]) << k;
    ASSERT_EQ(json["weight_changes"][k]["new_weight"], one.WeightChanges[k].NewWeight) << k;
  }
  // Written piece by piece to a file, the object is the same text; to a
  // full disk, it is a clear error.
  ASSERT_GT(one.Sensitivity.size(), 4096u);  // long enough to go out in chunks
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(WriteExplanationJson(one, file, stderr), 0);
  std::rewind(file);
  std::string written;
  for (int c; (c = std::fgetc(file)) != EOF;) written.push_back(static_cast<char>(c));
  std::fclose(file);
  EXPECT_TRUE(written == FormatExplanationJson(one)) << written.size();
  std::FILE* full = std::fopen("/dev/full", "w");
  std::FILE* err = std::tmpfile();
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(WriteExplanationJson(one, full, err), 1);
  std::fclose(full);
  std::rewind(err);
  char message[200] = {};
  EXPECT_NE(std::fgets(message, sizeof message, err), nullptr);
  EXPECT_EQ(std::string(message), "vorncalc: cannot write the report: No space left on device\n");
  std::fclose(err);
  ASSERT_EQ(one.Files.size(), static_cast<std::size_t>(Files));
  // Long enough to be written in chunks: every B leaf at 4, the last leaf at 0.
  ASSERT_EQ(one.WeightChanges.size(), static_cast<std::size_t>(ForB + 1));
  EXPECT_EQ(one.WeightChanges.front().NewWeight, 0);
  EXPECT_EQ(std::count_if(one.WeightChanges.begin(), one.WeightChanges.end(),
                          [](const WeightChange& w) { return w.NewWeight == 4; }),
            ForB);
  ASSERT_EQ(one.ValueChanges.size(), 1u);
  EXPECT_EQ(one.ValueChanges[0].File, "R17.VAL");
  EXPECT_EQ(FeaturePathText(one, one.ValueChanges[0].Feature), "L3");
  EXPECT_EQ(one.ValueChanges[0].Option, 1);
  EXPECT_EQ(one.ValueChanges[0].Value, 150);
  EXPECT_EQ(one.ValueChanges[0].NewValue, 21);
  EXPECT_EQ(one.ValueChanges[0].Winner, 2);
  // Copies are found across threads, each of the first file with its values.
  auto copyOf = [&](int f) {
    for (const std::string& warning : one.Files[static_cast<std::size_t>(f)].Warnings) {
      if (warning.find("stray copy") != std::string::npos) return warning;
    }
    return std::string();
  };
  EXPECT_EQ(copyOf(0), "");
  EXPECT_EQ(copyOf(1), "");
  EXPECT_EQ(copyOf(2), CopyWarning("R10.VAL"));
  EXPECT_EQ(copyOf(4), CopyWarning("R11.VAL"));
  EXPECT_EQ(copyOf(7), "");
  EXPECT_EQ(copyOf(29), CopyWarning("R10.VAL"));
  EXPECT_EQ(one.Files[7].Warnings.size(), 1u) << one.Files[7].Warnings.back();
  for (const auto& [limit, starts] : std::vector<std::pair<int, int>>{{8, -1}, {3, 1}, {8, 0}}) {
    EXPECT_EQ(outputs(limit, starts).second, alone) << limit << " threads, " << starts << " starts";
  }
}

// The exact ends of the sensitivity lines are formed only for the page:
// the text and JSON, which do without them, read the same either way.
TEST_F(ExplainJsonTest, TextAndJsonDoNotDependOnTheLinesEnds) {
  WeightsFixture weights;
  weights.Options = {"A", "B", "C"};
  weights.Features = {{"Cost", "", 40, {}, {{"Price", "", 70, {}, {}}, {"Upkeep", "", 30, {}, {}}}},
                      {"Comfort", "", 35, {}, {}},
                      {"Looks", "", 25, {}, {}}};
  WriteFileBytes("CARS.WGT", WeightsFileBytes(weights));
  WriteFileBytes("J1.VAL", ValuesFileBytes("One", {60, 70, 40, 50, 55, 80, 90, 20, 60, 30, 75, 65}));
  WriteFileBytes("J2.VAL", ValuesFileBytes("Two", {65, 60, 45, 40, 70, 75, 80, 35, 50, 45, 60, 70}));
  auto explained = [](bool lineEnds) {
    ResetTestRun();
    LoadAndPrepare("CARS.WGT");
    return ExplainDirectory(2, nullptr, SamplingSettings{200, 1, 10}, lineEnds);
  };
  const Explanation with = explained(true), without = explained(false);
  ASSERT_FALSE(with.Sensitivity.empty());
  EXPECT_FALSE(with.SensitivityAtZero.empty());
  EXPECT_TRUE(without.SensitivityAtZero.empty());
  EXPECT_EQ(FormatExplanationText(without), FormatExplanationText(with));
  EXPECT_EQ(FormatExplanationJson(without), FormatExplanationJson(with));
}

}  // namespace
