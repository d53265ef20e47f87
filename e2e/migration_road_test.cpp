// A panel changes its outline after values were entered, with the built
// programs only: `vornwgt build --force` moves every evaluator's values to
// the changed tree, and vorncalc then ranks the options exactly as it does
// for the same values moved by hand.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "e2e/tmux_session.h"
#include "testing/changed_trees.h"
#include "testing/scratch_directory.h"
#include "testing/weights_writer.h"

namespace {

int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Program(const char* name) { return ShellQuoted(std::string(VORN_PROGRAMS_DIR) + "/" + name); }

TEST(MigrationRoadTest, OnRandomPairsOfTreesTheScoresAreThoseOfTheValuesMovedByHand) {
  // Counts the trees that gave a real ranking, for the check at the end.
  int ranked = 0;
  for (unsigned seed = 1; seed <= 30; ++seed) {
    // The seeds are fixed, 1001 to 1030, so a failure can be repeated; the trace prints the seed
    // and both outlines.
    const ChangedTree change = RandomChangedTree(1000 + seed);
    SCOPED_TRACE("seed " + std::to_string(1000 + seed) + ": " + change.Changes + "\n" + change.OldOutline + "---\n" +
                 change.NewOutline);
    ScratchDirectory directory;
    std::filesystem::create_directory("panel");
    std::filesystem::create_directory("by-hand");
    WriteFileBytes("panel/decision.yaml", change.OldOutline);
    // The old outline is built first, so that the later build with --force finds an old tree to
    // move the values from.
    ASSERT_EQ(Shell("cd panel && " + Program("vornwgt") + " build decision.yaml > /dev/null 2>&1"), 0);
    for (unsigned evaluator = 1; evaluator <= 3; ++evaluator) {
      // With evaluators 1 to 3, seed * 10 + evaluator never repeats: seed 2 gives 21, 22 and 23,
      // seed 3 starts at 31.
      const std::vector<std::int16_t> values = RandomValues(change, seed * 10 + evaluator);
      const std::string name = "E" + std::to_string(evaluator) + ".VAL";
      WriteFileBytes("panel/" + name, ValuesFileBytes(name, values));
      // The same evaluator name goes into both directories, so the moved values are the only
      // intended difference between the two files.
      WriteFileBytes("by-hand/" + name, ValuesFileBytes(name, MovedByHand(change, values)));
    }
    WriteFileBytes("panel/decision.yaml", change.NewOutline);
    WriteFileBytes("by-hand/decision.yaml", change.NewOutline);
    ASSERT_EQ(Shell("cd panel && " + Program("vornwgt") + " build decision.yaml --force > ../moved.txt 2>&1"), 0)
        << ReadFileBytes("moved.txt");
    // This directory has no weights file yet, so the new outline is built without --force.
    ASSERT_EQ(Shell("cd by-hand && " + Program("vornwgt") + " build decision.yaml > /dev/null 2>&1"), 0);

    const int migrated = Shell(Program("vorncalc") + " --report --format csv panel > migrated.csv 2>&1");
    const int byHand = Shell(Program("vorncalc") + " --report --format csv by-hand > by-hand.csv 2>&1");
    // Both runs may fail, for instance on a tree with nothing to rank. Then the statuses must
    // still agree, and so must the messages, since standard error goes into the compared files as
    // well.
    EXPECT_EQ(migrated, byHand);
    EXPECT_EQ(ReadFileBytes("migrated.csv"), ReadFileBytes("by-hand.csv"));
    if (change.NewOptions > 0 && !change.LeafSource.empty() && byHand == 0) ++ranked;
  }
  // Keeps the test from passing on matching failures alone: at least 20 of the 30 trees must have
  // options, leaves and a report that succeeded.
  EXPECT_GE(ranked, 20) << "too few of the random trees give a ranking to compare";
}

}  // namespace
