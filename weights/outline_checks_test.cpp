/*
 * Runs small YAML outlines through the reader and then the checks, and compares the formatted
 * warnings, positions included, with the expected ones. One more test builds a very large outline
 * in memory, without YAML, to exercise the search for duplicate names.
 */
#include "weights/outline_checks.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "weights/outline_reader.h"

namespace {

// The YAML must read without errors, since the checks are meant for an outline that was read
// whole. A fault in a table entry therefore shows up as a failed expectation here and not only as
// odd warnings.
std::vector<std::string> Warnings(const std::string& yaml) {
  Outline outline;
  OutlineReport report;
  ReadOutline(yaml, outline, report);
  // The streamed message is evaluated only when the expectation fails, so front() is not called on
  // an empty list.
  EXPECT_TRUE(report.Errors.empty()) << FormatDiagnostic("in.yaml", report.Errors.front());
  CheckOutline(outline, report);
  std::vector<std::string> lines;
  for (const Diagnostic& warning : report.Warnings) lines.push_back(FormatDiagnostic("in.yaml", warning));
  return lines;
}

struct Case {
  const char* What;
  std::string Yaml;
  // The full list in order of position; a warning too many fails the case just as a missing one
  // does.
  std::vector<std::string> Messages;
};

TEST(OutlineChecksTest, WarnsAboutWhatIsProbablyNotMeant) {
  const std::string head = "options: [A, B]\nfeatures:\n";
  // Apart from the cases about sums, the weights of each list add up to 100, so that only the
  // warning under test appears. The é and É pair shows that case is set aside for a to z only. In
  // the case about texts, the option-count of 3 is needed for the reader to accept three texts
  // beside two options.
  const std::vector<Case> table = {
      {"sound", head + "  - name: a\n    weight: 60\n    features:\n      - {name: b, weight: 100}\n"
                       "  - {name: c, weight: 40}\n",
       {}},
      {"top sum", head + "  - {name: a, weight: 60}\n  - {name: c, weight: 30}\n",
       {"in.yaml:3:5: warning: the top-level weights add up to 90, not 100"}},
      {"sum under a parent, named", head + "  - name: Cost\n    weight: 100\n    features:\n"
                                           "      - {name: b, weight: 70}\n      - {name: c, weight: 20}\n",
       {"in.yaml:3:5: warning: the weights under 'Cost' add up to 90, not 100"}},
      {"negative", head + "  - {name: a, weight: 110}\n  - {name: b, weight: -10}\n",
       {"in.yaml:4:5: warning: 'b' has a negative weight (-10)"}},
      {"siblings of one name", head + "  - {name: a, weight: 50}\n  - {name: a, weight: 50}\n",
       {"in.yaml:4:5: warning: a second feature named 'a' at the top"}},
      {"siblings of one name in another letter case",
       head + "  - name: P\n    weight: 100\n    features:\n      - {name: X, weight: 30}\n"
              "      - {name: é, weight: 30}\n      - {name: x, weight: 20}\n      - {name: É, weight: 20}\n",
       {"in.yaml:8:9: warning: a second feature named 'x' under 'P', with letter case aside ('X'); once the tree "
        "changes, values could not tell them apart"}},
      {"same name in other lists is fine",
       head + "  - name: a\n    weight: 50\n    features: [{name: x, weight: 100}]\n"
              "  - name: b\n    weight: 50\n    features: [{name: x, weight: 100}]\n",
       {}},
      {"options of one name", "options: [A, B, A, A]\nfeatures: [{name: a, weight: 100}]\n",
       {"in.yaml:1:17: warning: a second option named 'A'; the screens and reports name options by name only",
        "in.yaml:1:20: warning: a second option named 'A'; the screens and reports name options by name only"}},
      {"no options", "features: [{name: a, weight: 100}]\n", {"in.yaml:1:1: warning: no options"}},
      {"nothing", "", {"in.yaml:1:1: warning: no options", "in.yaml:1:1: warning: no features"}},
      {"texts that change the option count",
       head + "  - {name: a, weight: 50, option-count: 3, texts: [x, y, z]}\n  - {name: b, weight: 50}\n",
       {"in.yaml:3:51: warning: the 3 texts of 'a' make the programs take 3 options from here on, not 2"}},
  };
  for (const Case& test : table) EXPECT_EQ(Warnings(test.Yaml), test.Messages) << test.What;
}

// A million top-level features: the duplicate names are found without
// comparing every pair.
TEST(OutlineChecksTest, FindsADuplicateAmongAMillionSiblings) {
  Outline outline;
  outline.Options = {"A"};
  OutlineFeature feature;
  for (int i = 0; i < 1'000'000; ++i) {
    // The last feature takes the name F17 in place of F999999, so exactly one name occurs twice.
    feature.Name = i + 1 == 1'000'000 ? "F17" : "F" + std::to_string(i);
    // Only the first feature has weight, which keeps the sum at 100 and rules out a second
    // warning.
    feature.Weight = i == 0 ? 100 : 0;
    AddFeature(outline, feature);
  }
  OutlineReport report;
  CheckOutline(outline, report);
  // An assertion that ends the test, because the next line reads the first warning.
  ASSERT_EQ(report.Warnings.size(), 1u);
  EXPECT_EQ(report.Warnings[0].Message, "warning: a second feature named 'F17' at the top");
}

}  // namespace
