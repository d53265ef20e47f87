/*
 * Table-driven checks of ParseCommandLine: a row pairs an argument list with the command it must
 * give, and a loop parses the row and compares the fields that matter for its kind. The three
 * tables cover the report, the explanation with the check, and the sampling options. One last
 * check in the second test goes through RunVorncalc, to tie a refused command line to its exit
 * status.
 */
#include "batch/command_line.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "batch/batch_run_test.h"

namespace {

TEST(CommandLineTest, ParsesTheReport) {
  struct Case {
    std::vector<std::string> Arguments;
    CommandKind Kind;
    // Format and Directory are compared for Report rows only; in the other rows they just fill the
    // aggregate.
    ReportFormat Format;
    std::string Directory;
  };
  // Help and Version win over what stands beside them: `--report --help` gives Help, and
  // `--version --bogus` does not fail on the unknown option. After `--` an argument is a directory
  // even with a leading dash, as in `-dir`. A directory or a format without a mode is a usage
  // error.
  const Case cases[] = {
      {{}, CommandKind::Screen, ReportFormat::Text, "."},
      {{"--report"}, CommandKind::Report, ReportFormat::Text, "."},
      {{"--report", "jury"}, CommandKind::Report, ReportFormat::Text, "jury"},
      {{"--format", "csv", "--report", "d"}, CommandKind::Report, ReportFormat::Csv, "d"},
      {{"--report", "--format=json"}, CommandKind::Report, ReportFormat::Json, "."},
      {{"--report", "--", "-dir"}, CommandKind::Report, ReportFormat::Text, "-dir"},
      {{"--report", "--help"}, CommandKind::Help, ReportFormat::Text, "."},
      {{"--version", "--bogus"}, CommandKind::Version, ReportFormat::Text, "."},
      {{"--bogus"}, CommandKind::Usage, ReportFormat::Text, "."},
      {{"-x", "--report"}, CommandKind::Usage, ReportFormat::Text, "."},
      {{"--report", "--format"}, CommandKind::Usage, ReportFormat::Text, "."},
      {{"--report", "--format", "xml"}, CommandKind::Usage, ReportFormat::Text, "."},
      {{"--report", "a", "b"}, CommandKind::Usage, ReportFormat::Text, "."},
      {{"dir"}, CommandKind::Usage, ReportFormat::Text, "."},
      {{"--format", "csv"}, CommandKind::Usage, ReportFormat::Text, "."},
  };
  for (const Case& c : cases) {
    // The joined arguments go into the failure message, since the loop alone would not tell which
    // row failed.
    std::string line;
    for (const std::string& argument : c.Arguments) line += argument + " ";
    const Command command = ParseCommandLine(c.Arguments);
    EXPECT_EQ(command.Kind, c.Kind) << line;
    if (c.Kind != CommandKind::Report) continue;
    EXPECT_EQ(command.Format, c.Format) << line;
    EXPECT_EQ(command.Directory, c.Directory) << line;
  }
}

// Options belong to their modes: `--depth` goes with `--explain`, `--strict` with `--check`, and
// two modes together are refused. Formats differ too: html suits the explanation but not the
// report, csv the reverse.
TEST(CommandLineTest, ParsesTheExplanationAndTheCheck) {
  struct Case {
    std::vector<std::string> Arguments;
    CommandKind Kind;
    // These defaults are what the parser must fill in by itself, so a row names only what its
    // arguments change.
    ReportFormat Format = ReportFormat::Text;
    int Depth = 1;
    bool Strict = false;
  };
  // The `d` in some rows shows that a directory is accepted among the options; its value is not
  // compared here.
  const Case cases[] = {
      {{"--explain"}, CommandKind::Explain},
      {{"--explain", "--format", "json", "--depth", "3", "d"}, CommandKind::Explain,
       ReportFormat::Json, 3},
      {{"--depth=2", "--explain"}, CommandKind::Explain, ReportFormat::Text, 2},
      {{"--check"}, CommandKind::Check},
      {{"--check", "--strict", "d"}, CommandKind::Check, ReportFormat::Text, 1, true},
      {{"--explain", "--format", "csv"}, CommandKind::Usage},
      {{"--explain", "--format=html", "d"}, CommandKind::Explain, ReportFormat::Html},
      {{"--report", "--format", "html"}, CommandKind::Usage},
      {{"--explain", "--depth", "0"}, CommandKind::Usage},
      {{"--explain", "--depth", "x"}, CommandKind::Usage},
      {{"--explain", "--depth"}, CommandKind::Usage},
      {{"--report", "--depth", "2"}, CommandKind::Usage},
      {{"--explain", "--strict"}, CommandKind::Usage},
      {{"--check", "--format", "json"}, CommandKind::Usage},
      {{"--report", "--explain"}, CommandKind::Usage},
      {{"--strict"}, CommandKind::Usage},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& argument : c.Arguments) line += argument + " ";
    const Command command = ParseCommandLine(c.Arguments);
    EXPECT_EQ(command.Kind, c.Kind) << line;
    // Explain and Check rows compare all three fields, so a plain `--check` must also leave the
    // depth at 1.
    if (c.Kind == CommandKind::Usage) continue;
    EXPECT_EQ(command.Format, c.Format) << line;
    EXPECT_EQ(command.Depth, c.Depth) << line;
    EXPECT_EQ(command.Strict, c.Strict) << line;
  }
  EXPECT_EQ(RunVorncalc({"--explain", "--depth", "0"}).Status, 2);  // a wrong command line
}

// Pins the limits of the three numbers from both sides: 1000000000 samples pass and 1000000001 do
// not; a spread of 10000 passes and 10000.5 does not. The largest seed is 2^64 - 1, and one more
// must be refused rather than wrap round to 0.
TEST(CommandLineTest, ParsesTheSampling) {
  struct Case {
    std::vector<std::string> Arguments;
    bool Parses;
    // Left out in the rows that must fail, where it is not compared.
    SamplingSettings Sampling{};
  };
  // The first row fixes the defaults: 10000 samples, seed 1, spread 10. Number forms are strict:
  // `1e4` is refused although it would mean 10000, and a spread needs digits on both sides of its
  // point.
  const Case cases[] = {
      {{"--explain"}, true, {10000, 1, 10}},
      {{"--explain", "--samples", "0", "--seed", "18446744073709551615", "--spread", "2.5"}, true,
       {0, 18446744073709551615ull, 2.5}},
      {{"--explain", "--samples=1000000000", "--seed=0", "--spread=0"}, true, {1000000000, 0, 0}},
      {{"--explain", "--spread", "10000"}, true, {10000, 1, 10000}},
      {{"--explain", "--samples", "1000000001"}, false},
      {{"--explain", "--samples", "-1"}, false},
      {{"--explain", "--samples", "1e4"}, false},
      {{"--explain", "--samples"}, false},
      {{"--explain", "--seed", "18446744073709551616"}, false},
      {{"--explain", "--seed", "x"}, false},
      {{"--explain", "--spread", "10000.5"}, false},
      {{"--explain", "--spread", ".5"}, false},
      {{"--explain", "--spread", "5."}, false},
      {{"--explain", "--spread", "-1"}, false},
      {{"--report", "--samples", "10"}, false},
      {{"--check", "--seed", "2"}, false},
      {{"--spread", "3"}, false},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& argument : c.Arguments) line += argument + " ";
    const Command command = ParseCommandLine(c.Arguments);
    // Problem is added to the message so that an unexpected refusal shows the parser's reason.
    EXPECT_EQ(command.Kind, c.Parses ? CommandKind::Explain : CommandKind::Usage) << line << command.Problem;
    if (!c.Parses) continue;
    EXPECT_EQ(command.Sampling.Samples, c.Sampling.Samples) << line;
    EXPECT_EQ(command.Sampling.Seed, c.Sampling.Seed) << line;
    // Exact equality works because the spreads used here, 2.5 among them, have exact binary
    // values.
    EXPECT_EQ(command.Sampling.Spread, c.Sampling.Spread) << line;
  }
}

}  // namespace
