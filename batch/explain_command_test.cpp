#include "batch/explain_command.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "batch/batch_run_test.h"
#include "batch/explain_text.h"
#include "engine/engine_files_test.h"

namespace {

// Whether `part` stands in `text` once the lines continued on the next
// (by a hanging indent of five blanks or more) are joined again.
bool Contains(std::string text, const std::string& part) {
  for (std::size_t at = text.find("\n     "); at != std::string::npos;
       at = text.find("\n     ", at)) {
    text.replace(at, text.find_first_not_of(' ', at + 1) - at, " ");
  }
  return text.find(part) != std::string::npos;
}

class ExplainCommandTest : public CalcTest {};

// A panel of the worked example's weights with a stray copy, an unfinished
// file and a typo far outside 0 to 100.
void WriteTroubledPanel() {
  WritePanelFiles();
  WriteFileBytes("JURY3.VAL", ValuesFileBytes("Copy of 1", {80, 60, 40, 90, 70, 0}));
  WriteFileBytes("JURY4.VAL", ValuesFileBytes("Unfinished", {0, 0, 0, 0, 50, 0}));
  WriteFileBytes("JURY5.VAL", ValuesFileBytes("Typo", {80, 600, 40, 90, 70, 0}));
}

TEST_F(ExplainCommandTest, TheFilesSectionWarnsOfCopiesZerosAndValuesOutOfRange) {
  WriteTroubledPanel();
  const Outcome run = RunVorncalc({"--explain"});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_TRUE(Contains(run.Out, "warning: the same values as JURY1.VAL: a stray copy?"));
  EXPECT_TRUE(Contains(run.Out, "warning: 5 of 6 values are still 0: unfinished?"));
  EXPECT_TRUE(Contains(run.Out,
                       "warning: 1 value outside 0 to 100; the first: 600 for Cost > Price, "
                       "option 2"));
  // The copy is counted once more as the report counts it, and said so once.
  std::size_t copies = 0;
  for (std::size_t at = run.Out.find("stray copy"); at != std::string::npos;
       at = run.Out.find("stray copy", at + 1)) {
    ++copies;
  }
  EXPECT_EQ(copies, 1u);
}

TEST_F(ExplainCommandTest, CheckNamesFilesMadeWithAnotherWeightsFile) {
  WriteTroubledPanel();
  Outcome run = RunVorncalc({"--check"});
  EXPECT_EQ(run.Status, 0) << "warnings alone do not fail";
  EXPECT_TRUE(Contains(run.Out, "JURY1.VAL, owner \"Panel\", 64 bytes: fits\n"));
  EXPECT_TRUE(Contains(run.Out, "  leaves at 0: A 0, B 1\n"));
  EXPECT_TRUE(Contains(run.Out, "  warning: the same values as JURY1.VAL: a stray copy?\n"));
  EXPECT_EQ(RunVorncalc({"--check", "--strict"}).Status, 1);

  WriteFileBytes("OLD.VAL", ValuesFileBytes("Old", {1, 2}));
  WriteFileBytes("ODD.VAL", ValuesFileBytes("Odd", {1, 2, 3, 4, 5}));
  std::filesystem::create_directory("DIR.VAL");
  run = RunVorncalc({"--check"});
  EXPECT_EQ(run.Status, 1);
  EXPECT_TRUE(Contains(run.Out,
                       "OLD.VAL, owner \"Old\", 54 bytes:\n  made with another weights file: "
                       "values for 1 leaf, PANEL.WGT has 3 leaves\n"))
      << run.Out;
  EXPECT_TRUE(Contains(run.Out, "values for 2 leaves and 2 bytes, PANEL.WGT has 3 leaves"));
  EXPECT_TRUE(Contains(run.Out, "DIR.VAL, 0 bytes:\n  cannot be read: Is a directory\n")) << run.Out;
  EXPECT_TRUE(Contains(run.Out, "8 values files: 5 fit the weights file, 3 do not; 3 files with "
                                "warnings.\n"))
      << run.Out;
}

// Where the owner text's two length bytes differ, every reader takes the
// values after the first one's count of characters and the shorter count
// as the owner: the check, the ranking and the explanation agree (and the
// editor's loading, values_file_test.cpp).
TEST_F(ExplainCommandTest, EveryReaderTakesTheOwnerTextsLengthBytesAlike) {
  WritePanelFiles();
  std::string jury1 = ValuesFileBytes("Panel", {80, 60, 40, 90, 70, 0});
  jury1[46] = 2;
  std::string jury2 = ValuesFileBytes("Pa", {60, 50, 60, 50, 90, 50});
  jury2[46] = 9;
  WriteFileBytes("JURY1.VAL", jury1);
  WriteFileBytes("JURY2.VAL", jury2);
  const Outcome check = RunVorncalc({"--check"});
  EXPECT_EQ(check.Status, 0) << check.Out;
  EXPECT_TRUE(Contains(check.Out, "JURY1.VAL, owner \"Pa\", 64 bytes: fits\n")) << check.Out;
  EXPECT_TRUE(Contains(check.Out, "JURY2.VAL, owner \"Pa\", 61 bytes: fits\n")) << check.Out;
  EXPECT_EQ(RunVorncalc({"--report"}).Out, "    A" + std::string(24, '.') + "70.40\n    B" +
                                               std::string(24, '.') + "45.70\n");
  const nlohmann::json json = nlohmann::json::parse(RunVorncalc({"--explain", "--format", "json", "--samples", "0"}).Out);
  EXPECT_EQ(json["files"][0]["owner"], "Pa");
  EXPECT_EQ(json["files"][1]["owner"], "Pa");

}

// Each file's warnings as --check lists them: the lines that begin
// "  warning: " under the file's own line, with their continuations joined.
std::map<std::string, std::vector<std::string>> CheckWarnings(const std::string& out) {
  std::map<std::string, std::vector<std::string>> warnings;
  std::string file;
  std::vector<std::string>* list = nullptr;
  std::size_t start = 0;
  for (std::size_t end = out.find('\n'); end != std::string::npos; start = end + 1, end = out.find('\n', start)) {
    const std::string line = out.substr(start, end - start);
    if (line.rfind("  warning: ", 0) == 0) {
      list = &warnings[file];
      list->push_back(line.substr(11));
    } else if (line.rfind("      ", 0) == 0 && list != nullptr) {
      list->back() += " " + line.substr(line.find_first_not_of(' '));
    } else {
      list = nullptr;
      if (line[0] != ' ') file = line.substr(0, line.find(','));
    }
  }
  return warnings;
}

std::map<std::string, std::vector<std::string>> ExplainWarnings(const nlohmann::json& json) {
  std::map<std::string, std::vector<std::string>> warnings;
  for (const nlohmann::json& file : json["files"]) {
    if (!file["warnings"].empty()) warnings[file["file"]] = file["warnings"];
  }
  return warnings;
}

// Files longer than the weights file needs, and copies: J3 copies J1 as J2
// does, J4 holds J1's values and four bytes more, J5 two bytes more than
// its own values. The copy names the earliest file with the same values.
TEST_F(ExplainCommandTest, CheckAndExplainGiveTheSameWarnings) {
  WritePanelFiles();
  const std::string jury1 = ValuesFileBytes("Panel", {80, 60, 40, 90, 70, 0});
  WriteFileBytes("JURY3.VAL", jury1);
  WriteFileBytes("JURY4.VAL", jury1 + std::string(4, '\0'));
  WriteFileBytes("JURY5.VAL", ValuesFileBytes("Long", {0, 0, 0, 0, 20, 800, 5}));
  WriteFileBytes("JURY6.VAL", jury1);
  const Outcome check = RunVorncalc({"--check"});
  EXPECT_EQ(check.Status, 0) << "a longer file is read by its first values: a warning only";
  const Outcome json = RunVorncalc({"--explain", "--format", "json"});
  ASSERT_EQ(json.Status, 0) << json.Err;
  const std::map<std::string, std::vector<std::string>> warnings = CheckWarnings(check.Out);
  EXPECT_EQ(warnings, ExplainWarnings(nlohmann::json::parse(json.Out))) << check.Out << json.Out;
  const std::map<std::string, std::vector<std::string>> expected = {
      {"JURY3.VAL", {"the same values as JURY1.VAL: a stray copy?"}},
      {"JURY4.VAL",
       {"4 bytes more than PANEL.WGT needs: made with another weights file?",
        "the same values as JURY1.VAL: a stray copy?"}},
      {"JURY5.VAL",
       {"2 bytes more than PANEL.WGT needs: made with another weights file?",
        "1 value outside 0 to 100; the first: 800 for Quality, option 2",
        "4 of 6 values are still 0: unfinished?"}},
      {"JURY6.VAL", {"the same values as JURY1.VAL: a stray copy?"}}};
  EXPECT_EQ(warnings, expected) << check.Out;
  const Outcome text = RunVorncalc({"--explain"});
  for (const auto& [file, list] : expected) {
    for (const std::string& warning : list) EXPECT_TRUE(Contains(text.Out, "warning: " + warning)) << warning;
  }

  // The report ranks the longer files by their first values and names them
  // on standard error, one line each.
  const Outcome report = RunVorncalc({"--report"});
  EXPECT_EQ(report.Status, 0);
  EXPECT_EQ(report.Err,
            "vorncalc: warning: JURY4.VAL: 4 bytes more than PANEL.WGT needs: made with another "
            "weights file?\n"
            "vorncalc: warning: JURY5.VAL: 2 bytes more than PANEL.WGT needs: made with another "
            "weights file?\n");
  std::filesystem::remove("JURY4.VAL");
  std::filesystem::remove("JURY5.VAL");
  WriteFileBytes("JURY4.VAL", jury1);
  WriteFileBytes("JURY5.VAL", ValuesFileBytes("Long", {0, 0, 0, 0, 20, 800}));
  const Outcome exact = RunVorncalc({"--report"});
  EXPECT_EQ(exact.Err, "");
  EXPECT_EQ(report.Out, exact.Out);
}

// Without options a file holds no values to compare: no file is a copy.
TEST_F(ExplainCommandTest, FilesWithoutValuesAreNoCopies) {
  WeightsFixture weights;
  weights.Features = {{"Only", "", 100, {}, {}}};
  WriteFileBytes("NONE.WGT", WeightsFileBytes(weights));
  WriteFileBytes("A.VAL", ValuesFileBytes("x", {}));
  WriteFileBytes("B.VAL", ValuesFileBytes("x", {}));
  WriteFileBytes("C.VAL", ValuesFileBytes("x", {7}));
  const Outcome check = RunVorncalc({"--check"});
  const Outcome json = RunVorncalc({"--explain", "--format", "json"});
  ASSERT_EQ(json.Status, 0) << json.Err;
  const std::map<std::string, std::vector<std::string>> expected = {
      {"C.VAL", {"2 bytes more than NONE.WGT needs: made with another weights file?"}}};
  EXPECT_EQ(CheckWarnings(check.Out), expected) << check.Out;
  EXPECT_EQ(ExplainWarnings(nlohmann::json::parse(json.Out)), expected) << json.Out;
}

TEST_F(ExplainCommandTest, MissingFilesGiveTheirMessagesAndStatus) {
  for (const char* mode : {"--explain", "--check"}) {
    Outcome run = RunVorncalc({mode, "nowhere"});
    EXPECT_EQ(run.Status, 1);
    EXPECT_TRUE(Contains(run.Err, "cannot enter directory 'nowhere'")) << run.Err;
    run = RunVorncalc({mode});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "No .WGT file found.\n");
  }
  WriteFileBytes("PANEL.WGT", WeightsFileBytes(PanelFixture()));
  for (const char* mode : {"--explain", "--check"}) {
    const Outcome run = RunVorncalc({mode});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "No .VAL files found.\n");
    EXPECT_EQ(run.Out, "");
  }
}

TEST_F(ExplainCommandTest, ADamagedFileEndsTheExplanationWithItsRunTimeError) {
  WritePanelFiles();
  WriteFileBytes("JURY3.VAL", ValuesFileBytes("Short", {80, 60, 40}));
  for (const char* format : {"text", "json"}) {
    EXPECT_EXIT(RunVorncalc({"--explain", "--format", format}), testing::ExitedWithCode(100),
                "Runtime error 100 at ReadTreeValues in JURY3.VAL\\.");
  }
  const Outcome check = RunVorncalc({"--check"});
  EXPECT_EQ(check.Status, 1);
  EXPECT_TRUE(Contains(check.Out, "JURY3.VAL, owner \"Short\", 58 bytes:\n  made with another "
                                  "weights file: values for 1 leaf and 2 bytes, PANEL.WGT has 3 "
                                  "leaves\n"))
      << check.Out;
}

// One file decides: two files favour A a little, the third B by far.
TEST_F(ExplainCommandTest, LeavingOutTheFileThatDecidesChangesTheWinner) {
  WeightsFixture weights;
  weights.Options = {"A", "B"};
  weights.Features = {{"Only", "", 100, {}, {}}};
  WriteFileBytes("ONE.WGT", WeightsFileBytes(weights));
  WriteFileBytes("F1.VAL", ValuesFileBytes("1", {60, 50}));
  WriteFileBytes("F2.VAL", ValuesFileBytes("2", {60, 50}));
  WriteFileBytes("F3.VAL", ValuesFileBytes("3", {0, 100}));
  const Outcome run = RunVorncalc({"--explain", "--format", "json"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  const nlohmann::json json = nlohmann::json::parse(run.Out);
  EXPECT_EQ(json["ranking"][0]["option"], "B");
  const nlohmann::json expected = nlohmann::json::parse(
      R"([{"file":"F1.VAL","winner":"B"},{"file":"F2.VAL","winner":"B"},)"
      R"({"file":"F3.VAL","winner":"A"}])");
  EXPECT_EQ(json["leave_one_out"], expected);
  EXPECT_EQ(json["files"][0]["winner"], "A");
  EXPECT_EQ(json["files"][1]["winner"], "A");
  // A third of a point per unit of value: A's 0 in F3 raised to 80 ties
  // A with B at 66.67, and a tie goes to the first option; B's 100 in F3
  // lowered to 20 does the same, and A comes first among equal sizes.
  EXPECT_EQ(json["value_changes"][0], nlohmann::json::parse(
                                          R"({"file":"F3.VAL","path":["Only"],"option":"A",)"
                                          R"("value":0,"new_value":80,"winner":"A"})"));
  EXPECT_EQ(json["value_changes"][1]["option"], "B");
  EXPECT_EQ(json["value_changes"][1]["new_value"], 20);
  const Outcome text = RunVorncalc({"--explain"});
  EXPECT_TRUE(Contains(text.Out, "without F3.VAL: A wins instead\n")) << text.Out;
  EXPECT_TRUE(Contains(text.Out, "Files whose own winner is not B: F1.VAL, F2.VAL.\n"));
}

std::set<std::string> Keys(const nlohmann::json& object) {
  std::set<std::string> keys;
  for (auto item = object.begin(); item != object.end(); ++item) keys.insert(item.key());
  return keys;
}

TEST_F(ExplainCommandTest, TheJsonHasTheDocumentedKeysAndNumbers) {
  WritePanelFiles();
  const Outcome run = RunVorncalc({"--explain", "--format", "json", "--depth", "2"});
  ASSERT_EQ(run.Status, 0);
  const nlohmann::ordered_json ordered = nlohmann::ordered_json::parse(run.Out);
  std::vector<std::string> top;
  for (auto item = ordered.begin(); item != ordered.end(); ++item) top.push_back(item.key());
  const nlohmann::json json = nlohmann::json::parse(run.Out);
  EXPECT_EQ(top, (std::vector<std::string>{"title", "run_time", "verdict", "options", "ranking", "files",
                                            "recovery_files", "contributions", "spread", "margin", "margin_exact",
                                            "leave_one_out", "weight_changes", "value_changes", "sensitivity",
                                            "acceptability", "disagreement", "not_yet_rated"}));
  EXPECT_EQ(json["title"], "PANEL.WGT");
  EXPECT_EQ(Keys(json["verdict"]), (std::set<std::string>{"class", "headline", "contenders", "reasons"}));
  EXPECT_EQ(json["options"], nlohmann::json::parse(R"(["A","B"])"));
  EXPECT_EQ(json["ranking"][0],
            nlohmann::json::parse(R"({"rank":1,"option":"A","score":70.4,"score_exact":"352/5"})"));
  EXPECT_EQ(json["ranking"][1]["score"], 45.7);
  // Written with the report's two decimals, as --report writes them.
  EXPECT_NE(run.Out.find(R"("option":"A","score":70.40,)"), std::string::npos) << run.Out;
  const nlohmann::json& file = json["files"][0];
  EXPECT_EQ(Keys(file), (std::set<std::string>{"file", "owner", "scores", "scores_exact", "winner",
                                               "zeros", "warnings"}));
  EXPECT_EQ(file["scores"][0].get<double>(), 68.8);  // 40.8 + 28, as the walk adds them
  EXPECT_EQ(file["scores_exact"], nlohmann::json::parse(R"(["344/5","207/5"])"));
  EXPECT_EQ(file["zeros"], nlohmann::json::parse("[0,1]"));
  EXPECT_EQ(json["contributions"].size(), 4u);  // Cost, Price, Upkeep, Quality
  EXPECT_EQ(json["contributions"][1]["path"], nlohmann::json::parse(R"(["Cost","Price"])"));
  EXPECT_EQ(Keys(json["contributions"][1]),
            (std::set<std::string>{"path", "weight", "scores", "scores_exact"}));
  // Price: 70 x (80 + 60) / 2 / 100 x 60 / 100 = 29.4 for A.
  EXPECT_EQ(json["contributions"][1]["scores_exact"][0], "147/5");
  EXPECT_EQ(Keys(json["spread"][0]), (std::set<std::string>{"option", "min", "max", "mean", "sd",
                                                            "min_exact", "max_exact", "mean_exact",
                                                            "variance_exact"}));
  EXPECT_NEAR(json["spread"][0]["sd"].get<double>(), 1.6, 1e-12);  // 68.8 and 72.0
  EXPECT_EQ(json["spread"][0]["variance_exact"], "64/25");
  EXPECT_EQ(json["margin_exact"], "247/10");
  // Unrounded, all its digits: the averages of the file scores as the
  // engine adds them, one minus the other.
  const nlohmann::json& second = json["files"][1];
  const double a = (file["scores"][0].get<double>() + second["scores"][0].get<double>()) / 2;
  const double b = (file["scores"][1].get<double>() + second["scores"][1].get<double>()) / 2;
  EXPECT_EQ(json["margin"].get<double>(), a - b);
  // Every feature moves within its group of two: Cost and Quality (sum 100),
  // Price and Upkeep (sum 100). With Quality at 100, A scores its mean
  // Quality of 80 and B 25; no weight makes B win.
  ASSERT_EQ(json["sensitivity"].size(), 4u);
  const nlohmann::json& quality = json["sensitivity"][3];
  EXPECT_EQ(Keys(quality), (std::set<std::string>{"path", "weight", "sum", "at_0", "at_sum", "flip"}));
  EXPECT_EQ(quality["path"], nlohmann::json::parse(R"(["Quality"])"));
  EXPECT_EQ(quality["weight"], 40);
  EXPECT_EQ(quality["sum"], 100);
  EXPECT_NEAR(quality["at_sum"][0].get<double>(), 80, 1e-12);
  EXPECT_NEAR(quality["at_sum"][1].get<double>(), 25, 1e-12);
  for (const nlohmann::json& entry : json["sensitivity"]) EXPECT_TRUE(entry["flip"].is_null()) << entry;
  ASSERT_EQ(json["acceptability"].size(), 3u);
  const char* const models[] = {"weights", "near", "files"};
  for (int m = 0; m < 3; ++m) {
    const nlohmann::json& model = json["acceptability"][m];
    EXPECT_EQ(model["model"], models[m]);
    EXPECT_EQ(model["samples"], 10000);
    EXPECT_EQ(model["seed"], 1);
    std::set<std::string> keys = {"model", "samples", "seed", "ranks", "pairwise", "varies", "fixed_by",
                                  "most_often_first"};
    if (m == 1) keys.insert("spread");
    EXPECT_EQ(Keys(model), keys);
    EXPECT_EQ(model["varies"], true);
    EXPECT_TRUE(model["fixed_by"].is_null());
    ASSERT_EQ(model["ranks"].size(), 2u);
    EXPECT_EQ(model["ranks"][0]["option"], "A");
    EXPECT_EQ(Keys(model["ranks"][0]), (std::set<std::string>{"option", "shares", "first_standard_error"}));
    EXPECT_EQ(model["ranks"][0]["shares"][0].get<double>() + model["ranks"][1]["shares"][0].get<double>(), 1.0);
    EXPECT_EQ(model["pairwise"][0][1].get<double>(), model["ranks"][0]["shares"][0].get<double>());
  }
  EXPECT_EQ(json["acceptability"][1]["spread"], 10.0);

  // One option: no margin, which JSON gives as null, and nothing to change.
  WeightsFixture single;
  single.Options = {"Only"};
  single.Features = {{"F", "", 100, {}, {}}};
  std::filesystem::create_directory("single");
  WriteFileBytes("single/S.WGT", WeightsFileBytes(single));
  WriteFileBytes("single/S.VAL", ValuesFileBytes("S", {40}));
  const nlohmann::json one =
      nlohmann::json::parse(RunVorncalc({"--explain", "--format", "json", "single"}).Out);
  EXPECT_TRUE(one["margin"].is_null());
  EXPECT_TRUE(one["margin_exact"].is_null());
  EXPECT_TRUE(one["weight_changes"].empty());
  EXPECT_TRUE(one["leave_one_out"].empty());
  EXPECT_TRUE(one["sensitivity"].empty());  // a group of one cannot be rescaled
  EXPECT_TRUE(one["acceptability"].empty());
}

TEST_F(ExplainCommandTest, WeightAndValueChangesAreNamedInJson) {
  // A close race: A leads B by 1 point, Quality (40) is B's strength.
  WriteFileBytes("PANEL.WGT", WeightsFileBytes(PanelFixture()));
  WriteFileBytes("J.VAL", ValuesFileBytes("J", {80, 60, 40, 40, 50, 70}));
  const Outcome run = RunVorncalc({"--explain", "--format", "json"});
  ASSERT_EQ(run.Status, 0);
  const nlohmann::json json = nlohmann::json::parse(run.Out);
  ASSERT_FALSE(json["weight_changes"].empty());
  const nlohmann::json& change = json["weight_changes"][0];
  EXPECT_EQ(Keys(change), (std::set<std::string>{"path", "weight", "new_weight", "winner"}));
  EXPECT_EQ(change["winner"], "B");
  ASSERT_FALSE(json["value_changes"].empty());
  EXPECT_EQ(Keys(json["value_changes"][0]),
            (std::set<std::string>{"file", "path", "option", "value", "new_value", "winner"}));
  EXPECT_EQ(json["value_changes"][0]["file"], "J.VAL");
}

// Display columns of a UTF-8 line: every code page 437 glyph takes one.
std::size_t Columns(const std::string& line) {
  std::size_t columns = 0;
  for (unsigned char c : line) columns += (c & 0xC0) != 0x80;
  return columns;
}

TEST_F(ExplainCommandTest, EveryTextLineFitsEightyColumns) {
  WeightsFixture weights;
  for (int i = 0; i < 9; ++i) weights.Options.push_back(std::string(24, static_cast<char>('A' + i)));
  const std::string longName(70, 'x');
  weights.Features = {{longName, "", 50, {}, {{longName + "y", "", 100, {}, {{"deep " + longName, "", 100, {}, {}}}}}},
                      {"Short", "", 50, {}, {}}};
  WriteFileBytes("WIDE.WGT", WeightsFileBytes(weights));
  std::vector<std::int16_t> values;
  for (int i = 0; i < 18; ++i) values.push_back(static_cast<std::int16_t>(i * 5));
  WriteFileBytes("A_VERY_LONG_NAME_OF_A_VALUES_FILE.VAL",
                 ValuesFileBytes(std::string(255, '\xB0'), values));
  values[3] = 900;
  WriteFileBytes("B.VAL", ValuesFileBytes(std::string(150, 'o') + " " + std::string(100, 'p'), values));
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--explain", "--depth", "3"}, {"--check"}}) {
    const Outcome run = RunVorncalc(arguments);
    ASSERT_EQ(run.Status, 0) << run.Err << run.Out;
    std::size_t start = 0, lines = 0;
    for (std::size_t end = run.Out.find('\n'); end != std::string::npos;
         start = end + 1, end = run.Out.find('\n', start), ++lines) {
      const std::string line = run.Out.substr(start, end - start);
      EXPECT_LE(Columns(line), 80u) << line;
    }
    EXPECT_GT(lines, 10u);
  }
}

}  // namespace

namespace {

// The ranking's two decimals are the report's own, its exact rounding of
// 70.175 (which the average holds as 70.17499...) included.
TEST_F(ExplainCommandTest, TheRankingShowsTheReportsRounding) {
  WeightsFixture weights;
  weights.Options = {"A", "B"};
  weights.Features = {{"Only", "", 10, {}, {}}};
  WriteFileBytes("HALF.WGT", WeightsFileBytes(weights));
  for (int f = 1; f <= 8; ++f) {
    WriteFileBytes("F" + std::to_string(f) + ".VAL",
                   ValuesFileBytes("x", {static_cast<std::int16_t>(f <= 2 ? 701 : 702), 100}));
  }
  const std::string report = RunVorncalc({"--report"}).Out;
  ASSERT_EQ(report.substr(0, report.find('\n')), "    A........................70.18");
  const Outcome text = RunVorncalc({"--explain"});
  EXPECT_TRUE(Contains(text.Out, "Ranking\n" + report)) << text.Out;
  const nlohmann::json json = nlohmann::json::parse(RunVorncalc({"--explain", "--format", "json"}).Out);
  EXPECT_EQ(json["ranking"][0]["score"], 70.18);
}

}  // namespace

namespace {

// File names show as the file system has them: a UTF-8 name (JOSé.VAL, as
// the editor writes é) and one with letters code page 437 lacks (Ž) as
// their own characters, a name in code page 437 bytes (JOS\x82.VAL, as the
// PC wrote it) as the glyphs of its bytes; a long name of wide characters
// still wraps within 80 columns.
TEST_F(ExplainCommandTest, FileNamesShowAsTheFileSystemHasThem) {
  WriteFileBytes("PANEL.WGT", WeightsFileBytes(PanelFixture()));
  WriteFileBytes("JOS\x82.VAL", ValuesFileBytes("Legacy", {60, 50, 60, 50, 90, 50}));
  WriteFileBytes("JOS\xC3\xA9.VAL", ValuesFileBytes("Panel", {80, 60, 40, 90, 70, 0}));
  WriteFileBytes("\xC5\xBD" "AN.VAL", ValuesFileBytes("Copy", {80, 60, 40, 90, 70, 0}));
  std::string wide;
  for (int i = 0; i < 30; ++i) wide += "\xE6\x97\xA5";  // 日, two columns each
  WriteFileBytes(wide + ".VAL", ValuesFileBytes("Wide", {10, 20, 30, 40, 50, 60}));

  const Outcome check = RunVorncalc({"--check"});
  EXPECT_EQ(check.Status, 0) << check.Err;
  EXPECT_TRUE(Contains(check.Out, "JOS\xC3\xA9.VAL, owner \"Legacy\", 65 bytes: fits\n")) << check.Out;
  EXPECT_TRUE(Contains(check.Out, "JOS\xC3\xA9.VAL, owner \"Panel\", 64 bytes: fits\n"));
  EXPECT_TRUE(Contains(check.Out, "\xC5\xBD" "AN.VAL, owner \"Copy\", 63 bytes: fits\n"));
  EXPECT_TRUE(Contains(check.Out, "  warning: the same values as JOS\xC3\xA9.VAL: a stray copy?\n"));
  EXPECT_TRUE(Contains(check.Out, "4 values files: 4 fit"));

  const Outcome text = RunVorncalc({"--explain"});
  EXPECT_EQ(text.Status, 0) << text.Err;
  EXPECT_TRUE(Contains(text.Out, "  \xC5\xBD" "AN.VAL, owner \"Copy\", its own winner: ")) << text.Out;
  for (const Outcome& run : {check, text}) {
    std::size_t start = 0;
    for (std::size_t end = run.Out.find('\n'); end != std::string::npos;
         start = end + 1, end = run.Out.find('\n', start)) {
      const std::string line = run.Out.substr(start, end - start);
      std::size_t wideCharacters = 0;
      for (std::size_t at = line.find("\xE6\x97\xA5"); at != std::string::npos;
           at = line.find("\xE6\x97\xA5", at + 1)) {
        ++wideCharacters;
      }
      EXPECT_LE(Columns(line) + wideCharacters, 80u) << line;
    }
  }

  const Outcome json = RunVorncalc({"--explain", "--format", "json"});
  ASSERT_EQ(json.Status, 0) << json.Err;
  const nlohmann::json parsed = nlohmann::json::parse(json.Out);
  std::vector<std::string> files;
  for (const auto& file : parsed["files"]) files.push_back(file["file"]);
  EXPECT_EQ(files, (std::vector<std::string>{"JOS\xC3\xA9.VAL", "JOS\xC3\xA9.VAL", "\xC5\xBD" "AN.VAL",
                                             wide + ".VAL"}));
  EXPECT_EQ(parsed["files"][2]["warnings"][0], "the same values as JOS\xC3\xA9.VAL: a stray copy?");
}

// The worked example's tree, Quality left at 0 by everyone (as a leaf
// added after a migration is) and Price of B left at 0 by JURY2 alone.
void WriteUnratedPanel() {
  WriteFileBytes("PANEL.WGT", WeightsFileBytes(PanelFixture()));
  WriteFileBytes("JURY1.VAL", ValuesFileBytes("Anna", {80, 60, 40, 90, 0, 0}));
  WriteFileBytes("JURY2.VAL", ValuesFileBytes("Boris", {60, 0, 60, 50, 0, 0}));
  WriteFileBytes("JURY3.VAL", ValuesFileBytes("Clara", {70, 50, 30, 40, 0, 0}));
}

TEST_F(ExplainCommandTest, CheckExplainAndJsonNameTheLoneZerosAndWhatNobodyRated) {
  WriteUnratedPanel();
  const Outcome check = RunVorncalc({"--check"});
  EXPECT_EQ(check.Status, 0) << check.Err;
  EXPECT_TRUE(Contains(check.Out, "Values one evaluator left at 0 where every other file holds another (1):\n"
                                  "  JURY2.VAL: Cost > Price, B\n"))
      << check.Out;
  EXPECT_TRUE(Contains(check.Out, "Not yet rated (every file holds 0 for every option): Quality.\n")) << check.Out;

  const Outcome text = RunVorncalc({"--explain"});
  EXPECT_TRUE(Contains(text.Out, "Not yet rated (every file holds 0 for every option): Quality.")) << text.Out;
  const nlohmann::json json = nlohmann::json::parse(RunVorncalc({"--explain", "--format", "json"}).Out);
  EXPECT_EQ(json["not_yet_rated"], nlohmann::json::parse(R"([["Quality"]])"));
  // Quality's weight moves nothing while nobody rated it; its values would.
  for (const nlohmann::json& change : json["value_changes"]) {
    if (change["path"] == nlohmann::json::parse(R"(["Quality"])")) {
      EXPECT_TRUE(Contains(text.Out, "Quality (not yet rated), ")) << text.Out;
    }
  }
  const std::string page = RunVorncalc({"--explain", "--format", "html"}).Out;
  EXPECT_NE(page.find("<strong>Not yet rated</strong> (every file holds 0 for every option): Quality."),
            std::string::npos);
}

// Option names of two words each, more than fit a line: the counts of the
// leaves at 0 break between the options, never inside a name.
TEST_F(ExplainCommandTest, CheckKeepsEachOptionsNameOnOneLine) {
  WeightsFixture fixture;
  fixture.Options = {"Mei Lin", "Ayo Okafor", "Priya Raman", "Tomas Ortega", "Johannes Vandersteen"};
  fixture.Features = {{"Skills", "", 60, {}, {}}, {"Team", "", 40, {}, {}}};
  WriteFileBytes("PANEL.WGT", WeightsFileBytes(fixture));
  WriteFileBytes("JURY1.VAL", ValuesFileBytes("Anna", std::vector<std::int16_t>(10, 50)));
  const Outcome check = RunVorncalc({"--check"});
  ASSERT_EQ(check.Status, 0) << check.Err;
  for (const char* name : {"Mei Lin 0", "Ayo Okafor 0", "Priya Raman 0", "Tomas Ortega 0", "Johannes Vandersteen 0"}) {
    EXPECT_NE(check.Out.find(name), std::string::npos) << name << " on one line\n" << check.Out;
  }
  const std::size_t first = check.Out.find("Mei Lin 0"), last = check.Out.find("Johannes Vandersteen 0");
  ASSERT_LT(first, last);
  EXPECT_NE(check.Out.substr(first, last - first).find('\n'), std::string::npos) << "the line does wrap";
}

// The text opens with the title, the date, the verdict and the ranking,
// all within its first 25 rows; --brief stops after the agenda and the
// files.
TEST_F(ExplainCommandTest, TheTextOpensWithTheVerdictAndTheRanking) {
  WriteUnratedPanel();
  setenv("SOURCE_DATE_EPOCH", "1798765432", 1);
  const Outcome text = RunVorncalc({"--explain"});
  const Outcome brief = RunVorncalc({"--explain", "--brief"});
  unsetenv("SOURCE_DATE_EPOCH");
  ASSERT_EQ(text.Status, 0) << text.Err;
  std::string first;
  std::size_t at = 0;
  for (int row = 0; row < 25 && at != std::string::npos; ++row) {
    const std::size_t end = text.Out.find('\n', at);
    first += text.Out.substr(at, end - at + 1);
    at = end == std::string::npos ? end : end + 1;
  }
  EXPECT_EQ(first.rfind("PANEL.WGT\nExplained on 2027-01-01 01:03 UTC\n\nVerdict: ", 0), 0u) << first;
  // The reasons' lines joined again where they wrap.
  for (std::size_t wrap = first.find("\n    "); wrap != std::string::npos; wrap = first.find("\n    ", wrap)) {
    first.replace(wrap, first.find_first_not_of(' ', wrap + 1) - wrap, " ");
  }
  const nlohmann::json json = nlohmann::json::parse(RunVorncalc({"--explain", "--format", "json"}).Out);
  EXPECT_TRUE(Contains(first, "Verdict: " + json["verdict"]["headline"].get<std::string>())) << first;
  for (const nlohmann::json& reason : json["verdict"]["reasons"]) {
    EXPECT_TRUE(Contains(first, "- " + reason["text"].get<std::string>())) << first;
  }
  for (const nlohmann::json& entry : json["ranking"]) {
    EXPECT_NE(first.find(entry["option"].get<std::string>() + "."), std::string::npos) << first;
  }
  ASSERT_EQ(brief.Status, 0);
  EXPECT_EQ(text.Out.rfind(brief.Out, 0), 0u) << "the brief text is the text's opening";
  EXPECT_NE(brief.Out.find("Values files (and their owners): JURY1.VAL (Anna)"), std::string::npos) << brief.Out;
  EXPECT_EQ(brief.Out.find("Contributions"), std::string::npos);
  EXPECT_NE(text.Out.find("Contributions"), std::string::npos);
}

}  // namespace
