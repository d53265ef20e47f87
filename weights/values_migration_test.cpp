/*
 * Plans the move of entered values between two small outlines and compares the plan, the conflict
 * messages, the rewritten file or the summary with expected results. Table rows are short feature
 * lists that Yaml turns into outline text; Plan parses both sides, but sends the old one through
 * the bytes of a weights file first. Leaves and options are numbered from 0 in tree order, and
 * inner features get no number. Some expected messages hold a line and column, so the layout Yaml
 * writes must not change without them.
 */
#include "weights/values_migration.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/weights_writer.h"
#include "weights/outline_reader.h"
#include "weights/weights_file_outline.h"
#include "weights/weights_file_writer.h"

namespace {

// An outline from one line per feature, two blanks per level, weight 1; the
// keys after " | " are added to the feature as they stand:
// {"Q | was: P", "  a"}.
std::string Yaml(const std::vector<std::string>& features, const std::string& options = "[A]") {
  std::string yaml = "options: " + options + "\nfeatures:" + (features.empty() ? " []\n" : "\n");
  std::size_t previous = 0;
  for (const std::string& line : features) {
    const std::size_t depth = line.find_first_not_of(' ') / 2;
    // A deeper line first opens the child list of the feature above it, level with that feature's
    // keys: 4 blanks under depth 0, with the children's dashes then after 6. Rows may go only one
    // level deeper at a time, since a jump of two writes no list key.
    if (depth == previous + 1) yaml += std::string(4 + 4 * previous, ' ') + "features:\n";
    previous = depth;
    const std::string indent(2 + 4 * depth, ' ');
    const std::size_t bar = line.find(" | ");
    // For "Q | was: P" the bar is found at 1, so the name is Q and "was: P" becomes a key line of
    // its own. Names go in unescaped, so a row whose name ends in a blank brings its own quotes.
    const std::string name = line.substr(2 * depth, bar == std::string::npos ? std::string::npos : bar - 2 * depth);
    yaml += indent + "- name: " + name + "\n" + indent + "  weight: 1\n";
    if (bar != std::string::npos) yaml += indent + "  " + line.substr(bar + 3) + "\n";
  }
  return yaml;
}

Outline Read(const std::string& yaml) {
  Outline outline;
  OutlineReport report;
  ReadOutline(yaml, outline, report);
  // The streamed text is evaluated only when the check fails, so front() is not reached on an
  // empty list.
  EXPECT_TRUE(report.Errors.empty()) << FormatDiagnostic("in.yaml", report.Errors.front()) << "\n" << yaml;
  return outline;
}

// The old tree as `vornwgt build` finds it: read from the weights file.
Outline OldTree(const std::string& yaml) {
  Outline tree;
  std::string problem;
  EXPECT_TRUE(OutlineOfWeightsFile(WeightsFileBytesOf(Read(yaml)), tree, problem)) << problem;
  return tree;
}

// A `was` in `before` would have no effect, as the weights file it passes through has no field for
// it.
MigrationPlan Plan(const std::string& before, const std::string& after) {
  return PlanMigration(OldTree(before), Read(after));
}

std::vector<std::string> Messages(const MigrationPlan& plan) {
  std::vector<std::string> messages;
  for (const Diagnostic& conflict : plan.Conflicts) {
    messages.push_back(conflict.Position.Line > 0 ? FormatDiagnostic("new.yaml", conflict) : conflict.Message);
  }
  return messages;
}

struct LeafCase {
  const char* What;
  std::vector<std::string> Before, After;
  std::vector<std::int64_t> Sources, Removed;
};

TEST(ValuesMigrationTest, EachLeafTakesTheValuesOfTheOldLeafOfItsPath) {
  // In "moved to another parent" the old leaves are P > a (0), P > c (1) and b (2). P > c takes 1,
  // while b > a is a new path and gets -1. Leaf 2 counts as removed although b is still there,
  // because b is now an inner feature.
  const std::vector<LeafCase> table = {
      {"reordered", {"a", "b"}, {"b", "a"}, {1, 0}, {}},
      {"another case", {"Price"}, {"PRICE"}, {0}, {}},
      {"only a to z are folded", {"é"}, {"É"}, {-1}, {0}},
      {"blanks count", {"\"Price \""}, {"Price"}, {-1}, {0}},
      {"inserted and removed", {"a", "b"}, {"x", "b"}, {-1, 1}, {0}},
      {"renamed with was", {"a"}, {"z | was: a"}, {0}, {}},
      {"an inner feature renamed with was", {"P", "  a", "  b"}, {"Q | was: P", "  b", "  a"}, {1, 0}, {}},
      {"an inner feature renamed without", {"P", "  a"}, {"Q", "  a"}, {-1}, {0}},
      {"moved to another parent", {"P", "  a", "  c", "b"}, {"P", "  c", "b", "  a"}, {1, -1}, {0, 2}},
      {"moved with its old path", {"P", "  a", "  c", "b"}, {"P", "  c", "a | was: [P, a]", "b"}, {1, 0, 2}, {}},
      {"a former name under a renamed parent", {"P", "  a"}, {"Q | was: P", "  z | was: a"}, {0}, {}},
      {"its own name counts first", {"a", "b"}, {"a | was: b", "b"}, {0, 1}, {}},
      {"a leaf given children", {"a"}, {"a", "  x"}, {-1}, {0}},
      {"an inner feature emptied", {"P", "  a"}, {"P"}, {-1}, {0}},
  };
  for (const LeafCase& c : table) {
    const MigrationPlan plan = Plan(Yaml(c.Before), Yaml(c.After));
    EXPECT_EQ(Messages(plan), std::vector<std::string>{}) << c.What;
    EXPECT_EQ(plan.LeafSource, c.Sources) << c.What;
    EXPECT_EQ(plan.RemovedLeaves, c.Removed) << c.What;
  }
}

TEST(ValuesMigrationTest, EachOptionTakesTheValuesOfTheOldOptionOfItsName) {
  // Texts that raise the option count give an option without a name.
  const std::string third = "options: [A, B]\nfeatures:\n  - {name: a, weight: 1, option-count: 3, texts: [x, y, z]}\n";
  struct Case {
    std::string Before, After;
    std::vector<int> Sources, Removed;
  };
  // In the second row a takes the values of A (0), C is new (-1) and B (1) is removed.
  const std::vector<Case> table = {
      {Yaml({"a"}, "[A, B]"), Yaml({"a"}, "[B, A]"), {1, 0}, {}},
      {Yaml({"a"}, "[A, B]"), Yaml({"a"}, "[a, C]"), {0, -1}, {1}},
      {Yaml({"a"}, "[A, B, C]"), Yaml({"a"}, "[C]"), {2}, {0, 1}},
      {Yaml({"a"}, "[]"), Yaml({"a"}, "[A]"), {-1}, {}},
      {third, third, {0, 1, 2}, {}},
      {third, Yaml({"a"}, "[B, A]"), {1, 0}, {2}},
  };
  for (const Case& c : table) {
    const MigrationPlan plan = Plan(c.Before, c.After);
    EXPECT_EQ(Messages(plan), std::vector<std::string>{}) << c.Before << " to " << c.After;
    EXPECT_EQ(plan.OptionSource, c.Sources) << c.Before << " to " << c.After;
    EXPECT_EQ(plan.RemovedOptions, c.Removed) << c.Before << " to " << c.After;
  }
}

TEST(ValuesMigrationTest, AmbiguousMovesAreRefusedNamingBothSides) {
  struct Case {
    std::string Before, After;
    std::vector<std::string> Messages;
  };
  const std::vector<Case> table = {
      {Yaml({"a", "a", "b"}), Yaml({"b", "a", "x"}),
       {"new.yaml:5:5: 'a' could take the values of any of the 2 old leaves 'a'"}},
      {Yaml({"P", "  a", "b"}), Yaml({"P", "  z | was: a", "  A"}),
       {"new.yaml:9:9: 'P > A' and 'P > z' (line 6) would both take the values of the old leaf 'P > a'"}},
      {Yaml({"a"}, "[A, a]"), Yaml({"a"}, "[B, A]"), {"option 'A' could take the values of any of the 2 old options 'A'"}},
      {Yaml({"a"}, "[A]"), Yaml({"a"}, "[A, a]"), {"options 'A' and 'a' would both take the values of the old option 'A'"}},
  };
  for (const Case& c : table) EXPECT_EQ(Messages(Plan(c.Before, c.After)), c.Messages) << c.After;

  // Where both sides hold the same paths in the same order, nothing is
  // ambiguous: every value stays where it is.
  const MigrationPlan same = Plan(Yaml({"a", "a", "P", "  b", "  b"}, "[A, A]"), Yaml({"A", "a", "P", "  b", "  B"}, "[a, A]"));
  EXPECT_EQ(Messages(same), std::vector<std::string>{});
  EXPECT_TRUE(MovesNothing(same));
  const std::string file = ValuesFileBytes("Anna", {1, 2, 3, 4, 5, 6, 7, 8});
  EXPECT_EQ(MigratedValues(same, file), file);
}

TEST(ValuesMigrationTest, TheMovedFileKeepsItsHeaderAndHasZerosWhereNothingCameFrom) {
  // The old leaves P > a, P > b and c hold 11 and 12, 21 and 22, 31 and 32 for options A and B.
  // The new order is c, P > b, P > x with options B and C, so the file gets 32, 0, then 22, 0,
  // then 0, 0, two bytes each, low byte first.
  const MigrationPlan plan = Plan(Yaml({"P", "  a", "  b", "c"}, "[A, B]"), Yaml({"c", "P", "  b", "  x"}, "[B, C]"));
  ASSERT_TRUE(plan.Conflicts.empty());
  EXPECT_FALSE(MovesNothing(plan));
  // The owner text's two length bytes differ: the header is kept byte for byte.
  std::string file = ValuesFileBytes("Bob", {11, 12, 21, 22, 31, 32});
  file[46] = 2;
  EXPECT_EQ(MigratedValues(plan, file), file.substr(0, 50) + HexBytes("20 00 00 00 16 00 00 00 00 00 00 00"));
  EXPECT_EQ(MigrationSummary(plan, file),
            "2 leaves keep their values; new at 0: 'P > x'; removed: 'P > a' [11, 12]; new option at 0: 'C'; "
            "removed option: 'A'");
}

TEST(ValuesMigrationTest, TheSummaryNamesTheFirstLeavesAndTheEndOfDeepPaths) {
  std::vector<std::string> many;
  for (int i = 1; i <= 10; ++i) many.push_back("n" + std::to_string(i));
  std::vector<std::string> chain;
  for (int level = 1; level <= 12; ++level) chain.push_back(std::string(2 * (level - 1), ' ') + "L" + std::to_string(level));
  // The chain of twelve levels is a single old leaf with two values. None of the ten new leaves
  // matches it: eight are named, two only counted, and the removed path is cut to its last ten
  // names.
  const MigrationPlan plan = Plan(Yaml(chain, "[A, B]"), Yaml(many, "[A, B]"));
  EXPECT_EQ(MigrationSummary(plan, ValuesFileBytes("", {-7, 100})),
            "0 leaves keep their values; new at 0: 'n1', 'n2', 'n3', 'n4', 'n5', 'n6', 'n7', 'n8' and 2 more; "
            "removed: '... > L3 > L4 > L5 > L6 > L7 > L8 > L9 > L10 > L11 > L12' [-7, 100]");
}

}  // namespace
