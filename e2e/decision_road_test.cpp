// The road a user takes for a decision of their own, with the built
// programs only: an outline from `vornwgt new`, edited, built into a weights
// file, two evaluators' values files beside it, and the ranking from
// `vorncalc --report`.
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "e2e/tmux_session.h"
#include "testing/scratch_directory.h"
#include "testing/weights_writer.h"

namespace {

int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Program(const char* name) { return ShellQuoted(std::string(VORN_PROGRAMS_DIR) + "/" + name); }

// The same values on every leaf: six leaves, four options.
std::vector<std::int16_t> Everywhere(const std::vector<std::int16_t>& options) {
  std::vector<std::int16_t> values;
  for (int leaf = 0; leaf < 6; ++leaf) values.insert(values.end(), options.begin(), options.end());
  return values;
}

TEST(DecisionRoadTest, FromAnExampleOutlineToARanking) {
  ScratchDirectory directory;
  ASSERT_EQ(Shell(Program("vornwgt") + " new > decision.yaml"), 0);
  std::string outline = ReadFileBytes("decision.yaml");
  const std::size_t dalton = outline.find("Dalton SUV");
  ASSERT_NE(dalton, std::string::npos);
  outline.replace(dalton, 10, "Espira Coupé");  // the user's own option, outside ASCII
  WriteFileBytes("decision.yaml", outline);
  ASSERT_EQ(Shell(Program("vornwgt") + " build decision.yaml --strict > out.txt 2> err.txt"), 0)
      << ReadFileBytes("err.txt");
  EXPECT_EQ(ReadFileBytes("err.txt"), "");

  WriteFileBytes("ANNA.VAL", ValuesFileBytes("Anna", Everywhere({90, 70, 50, 30})));
  WriteFileBytes("BORIS.VAL", ValuesFileBytes("Boris", Everywhere({60, 90, 50, 10})));
  ASSERT_EQ(Shell(Program("vorncalc") + " --report --format csv > report.csv 2> err.txt"), 0)
      << ReadFileBytes("err.txt");
  EXPECT_EQ(ReadFileBytes("report.csv"),
            "rank,option,score\n1,Brisa Estate,80.00\n2,Aurora Compact,75.00\n3,Corvan Hybrid,50.00\n"
            "4,Espira Coupé,20.00\n");

  // A leaf added later, with weight 0: building moves both values files to
  // the new tree, keeps each old file, and the ranking stays as it was.
  const std::size_t ride = outline.find("      - {name: Ride, weight: 25}\n");
  ASSERT_NE(ride, std::string::npos);
  outline.insert(ride, "      - {name: Legroom, weight: 0}\n");
  WriteFileBytes("decision.yaml", outline);
  EXPECT_EQ(Shell(Program("vornwgt") + " build decision.yaml --force > out.txt 2> err.txt"), 0);
  EXPECT_EQ(ReadFileBytes("err.txt"), "");
  const std::string moved = ReadFileBytes("out.txt");
  EXPECT_NE(moved.find("vornwgt: ANNA.VAL: values moved to the new tree, the old file kept as ANNA.VAL.1; 6 leaves "
                       "keep their values; new at 0: 'Comfort > Legroom'\n"),
            std::string::npos)
      << moved;
  EXPECT_NE(moved.find("vornwgt: BORIS.VAL: values moved"), std::string::npos) << moved;
  EXPECT_EQ(ReadFileBytes("ANNA.VAL.1"), ValuesFileBytes("Anna", Everywhere({90, 70, 50, 30})));
  ASSERT_EQ(Shell(Program("vorncalc") + " --report --format csv > again.csv 2> err.txt"), 0)
      << ReadFileBytes("err.txt");
  EXPECT_EQ(ReadFileBytes("again.csv"), ReadFileBytes("report.csv"));
}

}  // namespace
