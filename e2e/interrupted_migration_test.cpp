// A migration that cannot be finished on its own, with the built programs:
// killed after the tree and one values file moved, while an editor of the
// old tree saved the other file. Until the command that the programs name
// has moved that file, no program scores, edits or migrates the files.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "e2e/tmux_session.h"
#include "platform/migration_record.h"
#include "testing/scratch_directory.h"
#include "testing/weights_writer.h"

namespace {

namespace fs = std::filesystem;

// Leaves Price, Upkeep and Quality for options A and B; then Price renamed
// with `was` and the options swapped.
const std::string Before =
    "options: [A, B]\nfeatures:\n  - name: Cost\n    weight: 60\n    features:\n"
    "      - {name: Price, weight: 70}\n      - {name: Upkeep, weight: 30}\n  - {name: Quality, weight: 40}\n";
const std::string After =
    "options: [B, A]\nfeatures:\n  - {name: Quality, weight: 40}\n  - name: Cost\n    weight: 60\n    features:\n"
    "      - {name: Upkeep, weight: 30}\n      - {name: Cost of buying, was: Price, weight: 70}\n";

// Values in the order of Before (Price, Upkeep, Quality; A then B) and of After.
std::vector<std::int16_t> InAfterOrder(const std::vector<std::int16_t>& v) { return {v[5], v[4], v[3], v[2], v[1], v[0]}; }

struct ShellRun {
  int Status = -1;
  std::string Output;
};

ShellRun Shell(const std::string& command) {
  const int status = std::system((command + " > run.txt 2>&1").c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFileBytes("run.txt")};
}

std::string Program(const char* name) { return ShellQuoted(std::string(VORN_PROGRAMS_DIR) + "/" + name); }

TEST(InterruptedMigrationTest, AMoveThatCannotBeFinishedStopsEveryProgramUntilTheNamedCommandEndsIt) {
  ScratchDirectory directory;
  const std::vector<std::int16_t> anna = {80, 60, 40, 90, 70, 0};
  const std::vector<std::int16_t> bert = {10, 20, 30, 40, 50, 60};
  WriteFileBytes("decision.yaml", Before);
  ASSERT_EQ(Shell(Program("vornwgt") + " build decision.yaml").Status, 0);
  const std::string oldTree = ReadFileBytes("DECISION.WGT");
  WriteFileBytes("ANNA.VAL", ValuesFileBytes("Anna", anna));
  WriteFileBytes("BERT.VAL", ValuesFileBytes("Bert", bert));
  WriteFileBytes("decision.yaml", After);
  const ShellRun build = Shell(Program("vornwgt") + " build decision.yaml --force");
  ASSERT_EQ(build.Status, 0) << build.Output;
  ASSERT_EQ(ReadFileBytes("BERT.VAL"), ValuesFileBytes("Bert", InAfterOrder(bert)));
  ASSERT_EQ(ReadFileBytes("DECISION.WGT.1"), oldTree);

  // As the build stood when it was killed after ANNA.VAL moved: BERT.VAL
  // still for the old tree, and then saved by an editor of that tree.
  std::vector<std::int16_t> saved = bert;
  saved[0] = 99;
  const std::string bertOld = ValuesFileBytes("Bert", bert);
  WriteFileBytes("BERT.VAL", ValuesFileBytes("Bert", saved));
  MigrationRecord record;
  record.Files = {
      {RecordedRole::Weights, "DECISION.WGT", ".DECISION.WGT.tmp-1-aaaaaa", true, BytesChecksum(oldTree),
       BytesChecksum(ReadFileBytes("DECISION.WGT"))},
      {RecordedRole::Values, "ANNA.VAL", ".ANNA.VAL.tmp-1-aaaaaa", true,
       BytesChecksum(ValuesFileBytes("Anna", anna)), BytesChecksum(ReadFileBytes("ANNA.VAL"))},
      {RecordedRole::Values, "BERT.VAL", ".BERT.VAL.tmp-1-aaaaaa", true, BytesChecksum(bertOld),
       BytesChecksum(ValuesFileBytes("Bert", InAfterOrder(bert)))},
  };
  record.OldTree = "DECISION.WGT.1";
  record.NewTree = "decision.yaml";
  ASSERT_EQ(WriteMigrationRecord(".DECISION.WGT.migration", record), 0);

  const std::string finish = "'vornwgt migrate DECISION.WGT.1 decision.yaml BERT.VAL' finishes it";
  for (const std::string& command :
       {Program("vorncalc") + " --report", Program("vorncalc") + " --check", Program("vorncalc") + " --explain",
        Program("vornval") + " --export BERT.VAL", Program("vornwgt") + " build decision.yaml --force"}) {
    SCOPED_TRACE(command);
    const ShellRun run = Shell(command);
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Output.find("an interrupted migration of DECISION.WGT cannot be finished (BERT.VAL: it was "
                              "changed by another program); " + finish),
              std::string::npos)
        << run.Output;
  }
  // Another old tree does not finish it.
  EXPECT_EQ(Shell(Program("vornwgt") + " migrate DECISION.WGT decision.yaml BERT.VAL").Status, 1);
  const ShellRun migrate = Shell(Program("vornwgt") + " migrate DECISION.WGT.1 decision.yaml BERT.VAL");
  EXPECT_EQ(migrate.Status, 0) << migrate.Output;
  EXPECT_FALSE(fs::exists(".DECISION.WGT.migration"));
  EXPECT_EQ(ReadFileBytes("BERT.VAL"), ValuesFileBytes("Bert", InAfterOrder(saved)));
  const ShellRun report = Shell(Program("vorncalc") + " --report");
  EXPECT_EQ(report.Status, 0) << report.Output;
}

}  // namespace
