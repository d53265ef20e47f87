/*
 * Checks the ranking report at three levels. Some tests hand FormatReport a ranking made up on the
 * spot, most write a small panel and run the command line through RunVorncalc, and the last ones
 * start the built program in a shell to see its real exit status and streams. Expected reports are
 * mostly spelled out in full, so a change of spacing, rounding or wording shows up here. Panels
 * are named by relative paths, so a test that enters one to write its files steps back before the
 * run.
 */
#include "batch/report_command.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "batch/batch_run_test.h"
#include "engine/engine_files_test.h"
#include "testing/interrupted_save.h"

namespace {

class ReportCommandTest : public CalcTest {};

TEST_F(ReportCommandTest, WritesTheWorkedExampleInEachFormat) {
  std::filesystem::create_directory("panel");
  std::filesystem::current_path("panel");
  WritePanelFiles();
  std::filesystem::current_path("..");
  // A text line has 34 characters: 4 blanks, the name, the dots and the score. One letter and the
  // five characters of 70.40 leave 24 dots.
  const std::string dots = std::string(24, '.');
  Outcome text = RunVorncalc({"--report", "panel"});
  EXPECT_EQ(text.Status, 0);
  EXPECT_EQ(text.Out, "    A" + dots + "70.40\n    B" + dots + "45.70\n");
  EXPECT_EQ(text.Err, "");
  EXPECT_EQ(RunVorncalc({"--report", "--format", "csv", "panel"}).Out,
            "rank,option,score\n1,A,70.40\n2,B,45.70\n");
  // The format is given as "--format=json" here and as two arguments above, so both spellings are
  // covered. The fractions are in lowest terms: 352/5 is 70.4 and 457/10 is 45.7.
  EXPECT_EQ(RunVorncalc({"--report", "--format=json", "panel"}).Out,
            "[\n"
            "  {\"rank\": 1, \"option\": \"A\", \"score\": 70.40, \"score_exact\": \"352/5\"},\n"
            "  {\"rank\": 2, \"option\": \"B\", \"score\": 45.70, \"score_exact\": \"457/10\"}\n"
            "]\n");
  EXPECT_TRUE(std::filesystem::exists("panel"));  // back in the directory it started in
}

TEST_F(ReportCommandTest, QuotesEscapesAndConvertsNames) {
  // No exact fraction is given with these scores, so score_exact is null in the JSON. A double
  // holds 12.125 exactly, and the half is rounded up to 12.13.
  const std::vector<RankedOption> ranking = {
      {"Caf\x82, \"Le Nord\"", 12.125},  // 0x82 is é in code page 437
      {"back\\slash\ttab", -0.5},
  };
  // The comma puts the first name in quotes and doubles those inside it. The second name holds
  // nothing that CSV must quote, so its backslash stays single; the JSON below doubles it.
  EXPECT_EQ(FormatReport(ranking, ReportFormat::Csv),
            "rank,option,score\n"
            "1,\"Café, \"\"Le Nord\"\"\",12.13\n"
            "2,back\\slash\xE2\x97\x8Btab,-0.50\n");  // 0x09 shows as its glyph ○
  EXPECT_EQ(FormatReport(ranking, ReportFormat::Json),
            "[\n"
            "  {\"rank\": 1, \"option\": \"Café, \\\"Le Nord\\\"\", \"score\": 12.13, \"score_exact\": null},\n"
            "  {\"rank\": 2, \"option\": \"back\\\\slash\xE2\x97\x8Btab\", \"score\": -0.50, \"score_exact\": null}\n"
            "]\n");
  // The padding counts characters and not UTF-8 bytes: 4 blanks, 3 characters of the name, 23 dots
  // and the 4 of 1.00 make 34 again.
  EXPECT_EQ(FormatReport({{"\x82t\x82", 1}}, ReportFormat::Text),
            "    ét\xC3\xA9" + std::string(21, '.') + "..1.00\n");
  // The line feed has become a glyph before CsvField looks for one, so the name needs no quotes
  // and the record stays on one line.
  EXPECT_EQ(FormatReport({{"Line\nbreak", 1}}, ReportFormat::Csv),
            "rank,option,score\n1,Line\xE2\x97\x99" "break,1.00\n");
  // With no options the JSON is still a valid empty array, and the CSV keeps its heading.
  EXPECT_EQ(FormatReport({}, ReportFormat::Json), "[]\n");
  EXPECT_EQ(FormatReport({}, ReportFormat::Csv), "rank,option,score\n");
  // The division gives infinity, for which JSON has no number.
  EXPECT_EQ(FormatReport({{"X", 1.0 / 0.0}}, ReportFormat::Json),
            "[\n  {\"rank\": 1, \"option\": \"X\", \"score\": null, \"score_exact\": null}\n]\n");
}

// A directory with one weights file and the values files in order.
void WriteJury(const std::string& directory, const WeightsFixture& weights,
               const std::vector<std::vector<std::int16_t>>& files) {
  std::filesystem::create_directory(directory);
  WriteFileBytes(directory + "/JURY.WGT", WeightsFileBytes(weights));
  // The files are named J0.VAL, J1.VAL and so on, so up to ten of them sort by name in the order
  // of the list.
  for (std::size_t k = 0; k < files.size(); ++k) {
    WriteFileBytes(directory + "/J" + std::to_string(k) + ".VAL", ValuesFileBytes("", files[k]));
  }
}

// One feature and two options: a values file for it holds two numbers, A's and then B's.
WeightsFixture OneLeaf(std::int16_t weight) {
  WeightsFixture fixture;
  fixture.Options = {"A", "B"};
  fixture.Features.push_back({"Only", "", weight, {}, {}});
  return fixture;
}

// Scores that are exactly halfway between two hundredths, which the sums in
// doubles hold a hair below the half: rounded from the exact score.
TEST_F(ReportCommandTest, HalfwayScoresAreRoundedFromTheExactScoreInEveryFormat) {
  // 8 files: (4 x 63 + 4 x 62) x 9 / 100 / 8 = 45/8, and the same negated.
  std::vector<std::vector<std::int16_t>> eight;
  // The average of 5.625 must become 5.63 and its negative -5.63, so a half is rounded away from 0
  // on both sides.
  for (int k = 0; k < 8; ++k) {
    const std::int16_t value = k < 4 ? 63 : 62;
    eight.push_back({value, static_cast<std::int16_t>(-value)});
  }
  WriteJury("eight", OneLeaf(9), eight);
  // (54 + 53) x 5 / 100 / 2 = 2.675.
  WriteJury("two", OneLeaf(5), {{54, 0}, {53, 0}});
  // Cost 19 over Price 70 and Upkeep 93, Quality 5: (99 x 70 + 40 x 93) x 19
  // / 10000 + 79 x 5 / 100 = 24.185.
  WeightsFixture panel = PanelFixture();
  panel.Features[0].Weight = 19;
  panel.Features[0].Children[1].Weight = 93;
  panel.Features[1].Weight = 5;
  // The values go feature by feature with A before B, so 99, 40 and 79 are A's and B scores 0. For
  // A, 6930 + 3720 = 10650, times 19 / 10000 is 20.235, and Quality adds 3.95.
  WriteJury("panel", panel, {{99, 0, 40, 0, 79, 0}});

  // Here the score is written out with its fill to six places, "..5.63" and ".-5.63", so one dot
  // fewer stands before it than in the other tests.
  const std::string dots = std::string(23, '.');
  EXPECT_EQ(RunVorncalc({"--report", "eight"}).Out, "    A" + dots + "..5.63\n    B" + dots + ".-5.63\n");
  EXPECT_EQ(RunVorncalc({"--report", "--format", "csv", "eight"}).Out,
            "rank,option,score\n1,A,5.63\n2,B,-5.63\n");
  EXPECT_EQ(RunVorncalc({"--report", "--format", "json", "eight"}).Out,
            "[\n  {\"rank\": 1, \"option\": \"A\", \"score\": 5.63, \"score_exact\": \"45/8\"},\n"
            "  {\"rank\": 2, \"option\": \"B\", \"score\": -5.63, \"score_exact\": \"-45/8\"}\n]\n");
  EXPECT_EQ(RunVorncalc({"--report", "--format", "csv", "two"}).Out,
            "rank,option,score\n1,A,2.68\n2,B,0.00\n");
  EXPECT_EQ(RunVorncalc({"--report", "--format", "csv", "panel"}).Out,
            "rank,option,score\n1,A,24.19\n2,B,0.00\n");
}

// The ranking compares the exact fractions whose digits it shows: the
// inverted deep tree lists B (76.53) above A (76.52), the exact tie keeps
// A first, and every face agrees.
TEST_F(ReportCommandTest, TheInvertedDeepTreeAndTheExactTieInEveryOutput) {
  struct Case {
    const char* Directory;
    // Writes the panel's files into the current directory, which is why the loop enters the new
    // directory first.
    void (*Write)();
    std::string First, Second;  // option and score text, best first
    std::string FirstExact, SecondExact;
  };
  // 3061/40 is exactly 76.525 and rounds to 76.53; A's fraction is 10^-16 less and rounds to
  // 76.52. In the tie both are 1351/400, which is 3.3775 and shows as 3.38.
  const Case cases[] = {
      {"deep", WriteInvertedDeepTree, "B", "A", "3061/40", "765249999999999999/10000000000000000"},
      {"tie", WriteExactTie, "A", "B", "1351/400", "1351/400"}};
  for (const Case& c : cases) {
    std::filesystem::create_directory(c.Directory);
    std::filesystem::current_path(c.Directory);
    c.Write();
    std::filesystem::current_path("..");
    const std::string first = c.First, second = c.Second;
    // B comes first only in the deep tree, so this test tells the two cases apart throughout the
    // loop.
    const std::string firstScore = c.First == "B" ? "76.53" : "3.38";
    const std::string secondScore = c.First == "B" ? "76.52" : "3.38";
    // The score shares 29 places with the dots: 76.53 leaves 24 of them and 3.38 leaves 25.
    const std::string dots(23 + 6 - firstScore.size(), '.');  // both scores are as long
    const std::string where = c.Directory;
    EXPECT_EQ(RunVorncalc({"--report", c.Directory}).Out,
              "    " + first + dots + firstScore + "\n    " + second + dots + secondScore + "\n")
        << where;
    EXPECT_EQ(RunVorncalc({"--report", "--format", "csv", c.Directory}).Out,
              "rank,option,score\n1," + first + "," + firstScore + "\n2," + second + "," +
                  secondScore + "\n")
        << where;
    EXPECT_EQ(RunVorncalc({"--report", "--format", "json", c.Directory}).Out,
              "[\n  {\"rank\": 1, \"option\": \"" + first + "\", \"score\": " + firstScore +
                  ", \"score_exact\": \"" + c.FirstExact + "\"},\n  {\"rank\": 2, \"option\": \"" + second +
                  "\", \"score\": " + secondScore + ", \"score_exact\": \"" + c.SecondExact + "\"}\n]\n")
        << where;
    const std::string text = RunVorncalc({"--explain", c.Directory}).Out;
    // This sentence reads the same for both panels, as either margin prints as 0.00; the exact
    // margin in the JSON below tells them apart.
    EXPECT_NE(text.find("Ranking\n    " + first + dots + firstScore + "\n    " + second + dots +
                        secondScore + "\n" + first + " leads " + second + " by 0.00 points."),
              std::string::npos)
        << text;
    // Parsed instead of compared as a string, so other fields of the explanation can change
    // without failing this test.
    const nlohmann::json json =
        nlohmann::json::parse(RunVorncalc({"--explain", "--format", "json", c.Directory}).Out);
    EXPECT_EQ(json["ranking"][0]["option"], first) << where;
    EXPECT_EQ(json["ranking"][0]["score_exact"], c.FirstExact) << where;
    EXPECT_EQ(json["ranking"][1]["option"], second) << where;
    // The margin is 10^-16 and 0.
    EXPECT_EQ(json["margin_exact"], c.First == "B" ? "1/10000000000000000" : "0") << where;
    // A file's own winner and the winner without a file are ranked as exactly.
    if (c.First == "B") {
      EXPECT_EQ(json["files"][0]["winner"], "B");
    } else {
      EXPECT_EQ(json["leave_one_out"][0]["winner"], "B");  // J1 rates A 37 and B 26
      EXPECT_EQ(json["leave_one_out"][1]["winner"], "A");  // J2 rates A 40 and B 86
    }
    const std::string page = RunVorncalc({"--explain", "--format", "html", c.Directory}).Out;
    const std::size_t firstRow = page.find("<td class=\"name\">" + first + "</td>");
    const std::size_t secondRow = page.find("<td class=\"name\">" + second + "</td>");
    // A missing first row fails here too, since npos is the largest position there is.
    EXPECT_LT(firstRow, secondRow) << where;
    // A margin of 10^-16 is above 0, so B wins by "less than 0.01 points"; an exact 0 is called a
    // tie.
    const std::string verdict =
        c.First == "B" ? "<strong>B</strong> wins with 76.53 points, less than 0.01 points ahead of"
                       : "<strong>A</strong> and <strong>B</strong> are tied at 3.38 points";
    EXPECT_NE(page.find(verdict), std::string::npos) << where;
  }
}

// Far beyond what the whole numbers hold, the real is rounded and written
// whole: a score of 279 digits is a JSON number of 279 digits.
TEST_F(ReportCommandTest, ScoresBeyondTheWholeNumbersAreWrittenWholeFromTheReal) {
  // A chain of 110 levels of weight 32767 over a leaf of value 100.
  constexpr int Levels = 110;
  WeightsFixture deep;
  deep.Options = {"A"};
  // The chain is built from the leaf upwards: each round puts a copy of the chain so far under a
  // new parent, which then becomes the chain.
  WeightsFixtureNode node{"Leaf", "", 32767, {}, {}};
  double expected = 32767.0;  // the leaf: 100 x 32767 / 100
  for (int level = 1; level < Levels; ++level) {
    WeightsFixtureNode parent{"L" + std::to_string(level), "", 32767, {}, {}};
    parent.Children.push_back(node);
    node = parent;
    // Each level multiplies the score by 327.67. Doubles round at every operation, so the order,
    // first times the weight and then by 100, matters for the last of the digits compared below.
    expected = (expected * 32767.0) / 100.0;
  }
  deep.Features.push_back(node);
  WriteJury("deep", deep, {{100}});
  char digits[400];
  std::snprintf(digits, sizeof digits, "%.2f", expected);
  // The 279 digits are followed by the point and two decimals, 282 characters in all, which fit
  // the buffer of 400.
  ASSERT_EQ(std::string(digits).size(), 279u + 3);
  EXPECT_EQ(RunVorncalc({"--report", "--format", "json", "deep"}).Out,
            "[\n  {\"rank\": 1, \"option\": \"A\", \"score\": " + std::string(digits) +
                ", \"score_exact\": null}\n]\n");
  EXPECT_EQ(RunVorncalc({"--report", "--format", "csv", "deep"}).Out,
            "rank,option,score\n1,A," + std::string(digits) + "\n");
}

TEST_F(ReportCommandTest, ReportsMissingFilesAndBadArgumentsWithTheirStatus) {
  // Without a directory argument the run takes the current one, which holds no panel files yet.
  Outcome noWeights = RunVorncalc({"--report"});
  EXPECT_EQ(noWeights.Status, 1);
  EXPECT_EQ(noWeights.Err, "No .WGT file found.\n");
  EXPECT_EQ(noWeights.Out, "");

  // With a weights file in place, the missing values files are the next thing to be reported.
  WriteFileBytes("PANEL.WGT", WeightsFileBytes(PanelFixture()));
  Outcome noValues = RunVorncalc({"--report", "--format", "json"});
  EXPECT_EQ(noValues.Status, 1);
  EXPECT_EQ(noValues.Err, "No .VAL files found.\n");
  EXPECT_EQ(noValues.Out, "");

  Outcome noDirectory = RunVorncalc({"--report", "missing"});
  EXPECT_EQ(noDirectory.Status, 1);
  EXPECT_EQ(noDirectory.Err, "vorncalc: cannot enter directory 'missing': No such file or directory\n");

  // A command line that cannot be understood ends with 2, apart from the 1 of a directory that
  // cannot be ranked.
  Outcome usage = RunVorncalc({"--frobnicate"});
  EXPECT_EQ(usage.Status, 2);
  EXPECT_EQ(usage.Err,
            "vorncalc: unrecognized option '--frobnicate'; usage: vorncalc [--report [--format "
            "text|csv|json] | --explain [--format text|json|html] [--brief] [--depth N] [--samples N] [--seed S] "
            "[--spread P] | --check [--strict]] [DIR]\n");
  EXPECT_EQ(usage.Out, "");
}

// Values files torn by killed saves, one in the directory and one that a
// link leads to elsewhere, are put back before the ranking reads them.
TEST_F(ReportCommandTest, InterruptedSavesAreUndoneFirst) {
  std::filesystem::create_directory("panel");
  std::filesystem::create_directory("elsewhere");
  std::filesystem::current_path("panel");
  WritePanelFiles();
  // The values file moves out of the panel and a link takes its place, so its torn save lies in a
  // directory that was not named on the command line.
  std::filesystem::rename("JURY1.VAL", "../elsewhere/JURY1.VAL");
  std::filesystem::create_symlink("../elsewhere/JURY1.VAL", "JURY1.VAL");
  ASSERT_TRUE(LeaveInterruptedSave("JURY2.VAL", 50, "torn"));
  ASSERT_TRUE(LeaveInterruptedSave("../elsewhere/JURY1.VAL", 56, "torn too"));
  std::filesystem::current_path("..");
  const Outcome run = RunVorncalc({"--report", "panel"});
  EXPECT_EQ(run.Status, 0);
  // These are the scores of the untouched worked example, so both files have their old contents
  // back.
  EXPECT_EQ(run.Out, "    A" + std::string(24, '.') + "70.40\n    B" + std::string(24, '.') + "45.70\n");
  // The second message names the file that the link leads to, not the link.
  EXPECT_EQ(run.Err,
            "vorncalc: JURY2.VAL: an interrupted save was undone.\n"
            "vorncalc: ../elsewhere/JURY1.VAL: an interrupted save was undone.\n");
  // A second run has nothing left to undo and so stays silent.
  EXPECT_EQ(RunVorncalc({"--report", "panel"}).Err, "");
}

TEST_F(ReportCommandTest, ARunTimeErrorKeepsItsCode) {
  WriteFileBytes("PANEL.WGT", WeightsFileBytes(PanelFixture()));
  // Three features rated for two options need six values; this file has five.
  WriteFileBytes("JURY1.VAL", ValuesFileBytes("Panel", {80, 60, 40, 90, 70}));
  // The error ends the whole process, so the run takes place in a child of the test. The expected
  // message is a pattern, hence the escaped full stop at its end.
  EXPECT_EXIT(RunVorncalc({"--report"}), testing::ExitedWithCode(100),
              "Runtime error 100 at ReadTreeValues in JURY1.VAL\\.");
}

TEST_F(ReportCommandTest, HelpAndVersionGoToStandardOutput) {
  Outcome help = RunVorncalc({"--help"});
  EXPECT_EQ(help.Status, 0);
  // A search backwards from position 0 can match only at the start, so this asks whether the help
  // begins with that line.
  EXPECT_EQ(help.Out.rfind("Usage: vorncalc [--report [--format text|csv|json] [DIR]]\n", 0), 0u);
  EXPECT_NE(help.Out.find("--version"), std::string::npos);
  EXPECT_EQ(help.Err, "");
  Outcome version = RunVorncalc({"--version"});
  EXPECT_EQ(version.Status, 0);
  // The version comes from the build here, while the test of the program itself expects 1.0.0 in
  // so many words and must be changed along with it.
  EXPECT_EQ(version.Out, "vorncalc " VORN_VERSION "\n");
}

// The program itself: the command line reaches the report, which never
// touches the terminal, so it runs with no terminal at all.
// vorncalc is built beside the test program.
std::string Program() {
  // On Linux this link leads to the running test program by its absolute path, so it works from
  // whatever directory a test has entered.
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "vorncalc").string();
}

int ExitStatus(const std::string& command) {
  // The result of std::system is a wait status, from which the exit status must be taken. A
  // program ended by a signal gives -1, which equals no exit status expected here.
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The example directories that ship with the program stay what they claim.
TEST_F(ReportCommandTest, TheShippedExamplesGiveTheirRankings) {
  // Found from the path of this source file, two levels up. The tests run in other directories, so
  // a relative path from the build would not lead there, and the assertion below then shows the
  // path tried.
  const std::string examples =
      std::filesystem::path(__FILE__).parent_path().parent_path().string() + "/examples/";
  ASSERT_TRUE(std::filesystem::exists(examples + "cars/CARS.WGT")) << examples;
  const std::string dots = std::string(24, '.');
  EXPECT_EQ(RunVorncalc({"--report", examples + "panel"}).Out,
            "    A" + dots + "70.40\n    B" + dots + "45.70\n");
  EXPECT_EQ(RunVorncalc({"--report", "--format", "csv", examples + "cars"}).Out,
            "rank,option,score\n1,Brisa Estate,81.60\n2,Corvan Hybrid,76.33\n"
            "3,Aurora Compact,65.25\n4,Dalton SUV,59.33\n");
}

TEST_F(ReportCommandTest, TheProgramWritesTheReportWithoutATerminal) {
  WritePanelFiles();
  // Output and errors go to separate files, so a message that strays into the report is noticed.
  const std::string run = Program() + " --report --format csv < /dev/null > out.txt 2> err.txt";
  EXPECT_EQ(ExitStatus(run), 0);
  EXPECT_EQ(ReadFileBytes("out.txt"), "rank,option,score\n1,A,70.40\n2,B,45.70\n");
  EXPECT_EQ(ReadFileBytes("err.txt"), "");
  EXPECT_EQ(ExitStatus(Program() + " --version > out.txt"), 0);
  EXPECT_EQ(ReadFileBytes("out.txt").rfind("vorncalc 1.0.0\n", 0), 0u);
  // Each write to /dev/full fails for want of space, so the ranking succeeds and the output alone
  // fails. The start of the message is all that is compared, as the reason after it comes from the
  // system.
  EXPECT_EQ(ExitStatus(Program() + " --report > /dev/full 2> err.txt"), 1);
  EXPECT_EQ(ReadFileBytes("err.txt").rfind("vorncalc: cannot write the report: ", 0), 0u);
  EXPECT_EQ(ExitStatus(Program() + " --nonsense 2> err.txt"), 2);
  EXPECT_EQ(ExitStatus(Program() + " --report /nonexistent 2> err.txt"), 1);
  // One more file with a single value spoils the panel that was ranked above.
  WriteFileBytes("JURY3.VAL", ValuesFileBytes("Panel", {1}));
  EXPECT_EQ(ExitStatus(Program() + " --report > out.txt 2> err.txt"), 100);
  EXPECT_EQ(ReadFileBytes("err.txt"), "Runtime error 100 at ReadTreeValues in JURY3.VAL.\n");
  // RunReport returns on the error before it writes anything, so a script never gets half a
  // ranking.
  EXPECT_EQ(ReadFileBytes("out.txt"), "");
}

}  // namespace
