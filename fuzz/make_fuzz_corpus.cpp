// Writes the seed inputs of the fuzz targets (checked in under fuzz/corpus):
//
//   make_fuzz_corpus FUZZ_DIRECTORY/corpus
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/migration_harness.h"
#include "fuzz/reader_harness.h"
#include "fuzz/sheet_harness.h"
#include "testing/changed_trees.h"
#include "testing/weights_writer.h"

namespace {

namespace fs = std::filesystem;

// The parent directory is made on each call, so a corpus subdirectory appears with its first seed.
void Write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  WriteFileBytes(path.string(), bytes);
  std::printf("wrote %s (%zu bytes)\n", path.c_str(), bytes.size());
}

WeightsFixtureNode Leaf(const std::string& name, std::int16_t weight) { return {name, "", weight, {}, {}}; }

// Three levels, notes, option texts on leaves and inner features, and
// weights at both ends of their range.
WeightsFixture Nested() {
  WeightsFixture fixture;
  fixture.Options = {"North", "South", "East"};
  WeightsFixtureNode site{"Site", "where it stands", 50, {"hill", "coast", "town"}, {}};
  WeightsFixtureNode access{"Access", "", 40, {}, {Leaf("Road", 70), Leaf("Rail", 30)}};
  // The braces copy `access`, so it has to be complete by now; a later change to it would not
  // reach the tree.
  site.Children = {access, {"Soil", "clay or sand", 60, {"clay", "sand", "rock"}, {}}};
  WeightsFixtureNode cost{"Cost", "", 32767, {}, {Leaf("Build", -32768), Leaf("Run", 0)}};
  fixture.Features = {site, cost, Leaf("View", 10)};
  return fixture;
}

// A node whose option texts carry another count than the header's: from
// there on the option count is theirs.
WeightsFixture CountChange() {
  WeightsFixture fixture;
  fixture.Options = {"A", "B"};
  fixture.Features = {Leaf("First", 50), {"Second", "", 50, {"x", "y", "z"}, {}}, Leaf("Third", 20)};
  return fixture;
}

// The loop can count in characters because C++ guarantees that the digits are consecutive.
WeightsFixture NineOptions() {
  WeightsFixture fixture;
  for (char option = '1'; option <= '9'; ++option) fixture.Options.push_back(std::string(1, option));
  fixture.Features = {Leaf("Only", 100)};
  return fixture;
}

WeightsFixture NoOptions() {
  WeightsFixture fixture;
  fixture.Features = {Leaf("One", 30), Leaf("Two", 70)};
  return fixture;
}

// The reverse of NoOptions: two options and nothing to rate them by. The values seed made from it
// has no values either.
WeightsFixture NoFeatures() {
  WeightsFixture fixture;
  fixture.Options = {"A", "B"};
  return fixture;
}

// Repeatable values from 0 to 100 without a random source: steps of 7 modulo 101, so 0, 7, 14 and,
// at i = 15, 105 % 101 = 4.
std::vector<std::int16_t> Counting(int count) {
  std::vector<std::int16_t> values;
  for (int i = 0; i < count; ++i) values.push_back(static_cast<std::int16_t>(i * 7 % 101));
  return values;
}

}  // namespace

// Fills four subdirectories in turn: weights files, values files, sheets and migrations. Nothing
// is cleared first, so a seed renamed or dropped here leaves its old file on disk.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_corpus CORPUS_DIRECTORY\n");
    return 2;
  }
  const fs::path weights = fs::path(argv[1]) / "weights_file";
  const fs::path values = fs::path(argv[1]) / "values_file";
  // These weights files are kept as strings because each is written as a seed of its own and used
  // again in the values inputs, which pair a weights file with a values file.
  const std::string panel = WeightsFileBytes(PanelFixture());
  const std::string nested = WeightsFileBytes(Nested());
  const std::string countChange = WeightsFileBytes(CountChange());
  const std::string deep = DeepWeightsFileBytes(12, {"A", "B"});
  const std::string noFeatures = WeightsFileBytes(NoFeatures());

  Write(weights / "panel", panel);
  Write(weights / "nested", nested);
  Write(weights / "count-change", countChange);
  Write(weights / "nine-options", WeightsFileBytes(NineOptions()));
  Write(weights / "no-options", WeightsFileBytes(NoOptions()));
  Write(weights / "no-features", noFeatures);
  Write(weights / "deep", deep);
  Write(weights / "wide", WideWeightsFileBytes(30, {"A"}));
  Write(weights / "cut-off", panel.substr(0, panel.size() - 3));

  const std::string jury = ValuesFileBytes("Panel", {80, 60, 40, 90, 70, 0});
  Write(values / "panel", ValuesInput(panel, jury));
  Write(values / "panel-no-owner", ValuesInput(panel, ValuesFileBytes("", {1, 2, 3, 4, 5, 6})));
  Write(values / "panel-extra-bytes", ValuesInput(panel, jury + "extra"));
  // Two bytes are one 16-bit value, so this drops exactly the last one and leaves no half value
  // behind.
  Write(values / "panel-one-short", ValuesInput(panel, jury.substr(0, jury.size() - 2)));
  // Eighteen values: six leaves (Road, Rail, Soil, Build, Run, View) times three options. Rail
  // gets 32767, -32768 and 1, so both ends of the 16-bit range occur.
  Write(values / "nested", ValuesInput(nested, ValuesFileBytes("Site panel",
                                                               {100, 0, 50, 32767, -32768, 1, 9, 8, 7,
                                                                -1, -2, -3, 55, 66, 77, 10, 20, 30})));
  // Nine values give each of the three leaves three, matching the texts of Second; the header's
  // two options would take six.
  Write(values / "count-change", ValuesInput(countChange, ValuesFileBytes("x", Counting(9))));
  Write(values / "deep", ValuesInput(deep, ValuesFileBytes("deep", {25, 75})));
  Write(values / "no-features", ValuesInput(noFeatures, ValuesFileBytes("empty", {})));

  const fs::path sheets = fs::path(argv[1]) / "sheet";
  const std::string sheet = FixedTreeSheet({0, 100, 7, 80, 60, 40, 1, 2, 3, 55, 66, 77, 10, 20, 30});
  std::string crlf;
  for (char c : sheet) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  // Both offsets are line starts, so substr(0, secondRow) is the header with its line end and
  // substr(thirdRow) skips the second line. The sheet needs two line ends: a failed find gives
  // npos, and npos + 1 wraps to 0.
  const std::size_t secondRow = sheet.find('\n') + 1;
  const std::size_t thirdRow = sheet.find('\n', secondRow) + 1;
  Write(sheets / "exported", sheet);
  Write(sheets / "to-fill-in", FixedTreeSheet({}));
  Write(sheets / "crlf-bom", "\xEF\xBB\xBF" + crlf);
  Write(sheets / "row-missing", sheet.substr(0, secondRow) + sheet.substr(thirdRow));
  // The last value is 30, so the three characters cut off are 3, 0 and the line end; they come
  // back with a quote inside the number.
  Write(sheets / "stray-quote", sheet.substr(0, sheet.size() - 3) + "3\"0\n");
  // One row with a value just past 100, a letter and an empty field. The quotes keep the comma in
  // the name from ending its field.
  Write(sheets / "value-101", sheet.substr(0, secondRow) + "\"Cost \xC2\xA2 > Price, new\",101,x,\n" +
                                  sheet.substr(thirdRow));
  // This quote is never closed, so the field is still open when the input ends.
  Write(sheets / "quote-open", sheet.substr(0, sheet.size() - 3) + "\"3\n");
  // Spreadsheets elsewhere: semicolons with a column of comments, and the
  // header in Windows-1252 (its "été").
  std::string semicolons = sheet;
  // Only commas outside quotes separate fields; one inside a quoted name has to stay. A doubled
  // quote flips the flag twice and so leaves it as it was.
  bool quoted = false;
  for (char& c : semicolons) {
    if (c == '"') quoted = !quoted;
    if (c == ',' && !quoted) c = ';';
  }
  const std::size_t headerEnd = semicolons.find('\n');
  // Only the header gains the column, so the rows below have one field fewer than it.
  semicolons.insert(headerEnd, ";# notes");
  Write(sheets / "semicolons-comments", semicolons);
  std::string windows = sheet;
  // Each pass turns one two-byte pair into a single byte that cannot form the pair again, so the
  // loop ends although it searches from the front each time.
  for (std::size_t at; (at = windows.find("\xC3\xA9")) != std::string::npos;) windows.replace(at, 2, "\xE9");
  Write(sheets / "windows-1252", windows);

  // Two outlines and a values file for the first.
  const fs::path migration = fs::path(argv[1]) / "migration";
  const std::string before =
      "options: [A, B]\nfeatures:\n  - name: Cost\n    weight: 60\n    features:\n"
      "      - {name: Price, weight: 70}\n      - {name: Upkeep, weight: 30}\n  - {name: Quality, weight: 40}\n";
  // Two values per leaf: Price 80 and 60, Upkeep 40 and 90, Quality 70 and 0.
  const std::string anna = ValuesFileBytes("Anna", {80, 60, 40, 90, 70, 0});
  // Several changes at once: the options swap places and gain a third, Cost is renamed with a
  // `was`, Price changes only its case without one, and Legroom stands where Upkeep was.
  Write(migration / "renamed",
        MigrationInput(before,
                       "options: [B, A, C]\nfeatures:\n  - name: Costs\n    was: Cost\n    weight: 60\n"
                       "    features:\n      - {name: PRICE, weight: 70}\n      - {name: Legroom, weight: 30}\n"
                       "  - {name: Quality, weight: 40}\n",
                       anna));
  // The same features as a flat list with levels and in another order; here `was` gives a whole
  // path instead of one name.
  Write(migration / "moved-flat",
        MigrationInput(before,
                       "options: [A, B]\nfeatures:\n  - {name: Quality, level: 1, weight: 40}\n"
                       "  - {name: Cost, level: 1, weight: 60}\n  - {name: Upkeep, level: 2, weight: 30}\n"
                       "  - {name: Price, level: 2, weight: 70, was: [Cost, Price]}\n",
                       anna));
  Write(migration / "same", MigrationInput(before, before, anna));
  // Two old features share the name a, so the name alone cannot tell whether 1 or 2 belongs to the
  // one that remains.
  Write(migration / "twice-named",
        MigrationInput("options: [A]\nfeatures:\n  - {name: a, weight: 50}\n  - {name: a, weight: 50}\n",
                       "options: [A]\nfeatures:\n  - {name: a, weight: 100}\n", ValuesFileBytes("", {1, 2})));
  // Three texts against two option names: the value 3 belongs to an option that has no name to be
  // matched by.
  Write(migration / "unnamed-option",
        MigrationInput("options: [A, B]\nfeatures:\n  - {name: a, weight: 1, option-count: 3, texts: [x, y, z]}\n",
                       "options: [B, A]\nfeatures:\n  - {name: a, weight: 1}\n  - {name: b, weight: 1}\n",
                       ValuesFileBytes("x", {1, 2, 3})));
  // The seed goes into both the trees and the values and ends the file name, which so tells the
  // number behind an input.
  for (unsigned seed = 1; seed <= 3; ++seed) {
    const ChangedTree change = RandomChangedTree(seed);
    Write(migration / ("random-" + std::to_string(seed)),
          MigrationInput(change.OldOutline, change.NewOutline, ValuesFileBytes("R", RandomValues(change, seed))));
  }
  return 0;
}
