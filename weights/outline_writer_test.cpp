/*
 * Checks that a weights file turned into YAML and back gives the same bytes. Shown leads from file
 * bytes through an Outline to YAML, Built leads back, and ExpectRoundTrip joins the two for fuzz
 * seeds, awkward texts, hand-made byte records and very wide or deep trees. One test instead loads
 * the readable seeds with LoadWeightsFile and compares the resulting tree with the outline,
 * feature by feature; it works on the global Loaded, which it resets before each load and at the
 * end.
 */
#include "weights/outline_writer.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/feature_tree.h"
#include "model/weights_file.h"
#include "testing/scratch_directory.h"
#include "testing/weights_writer.h"
#include "weights/outline_reader.h"
#include "weights/weights_file_outline.h"
#include "weights/weights_file_writer.h"

namespace {

namespace fs = std::filesystem;

std::string Shown(const std::string& bytes) {
  Outline outline;
  std::string problem;
  EXPECT_TRUE(OutlineOfWeightsFile(bytes, outline, problem)) << problem;
  return OutlineYaml(outline);
}

std::string Built(const std::string& yaml) {
  Outline outline;
  OutlineReport report;
  ReadOutline(yaml, outline, report);
  // The streamed text is evaluated only when the check fails, so front() is not reached with an
  // empty error list.
  EXPECT_TRUE(report.Errors.empty()) << FormatDiagnostic("shown", report.Errors.front()) << "\n"
                                     << yaml.substr(0, 2000);
  return WeightsFileBytesOf(outline);
}

// show, then build: the same bytes from the separator on, and the whole
// file once the banner is the program's own (the second round, which very
// large trees leave out for time).
void ExpectRoundTrip(const std::string& bytes, const std::string& what, bool secondRound = true) {
  const std::string yaml = Shown(bytes);
  const std::string rebuilt = Built(yaml);
  // The banner is the first 44 bytes and may differ after a build, so the comparison starts at
  // byte 44. The size test has to come first, because substr(44) throws on a shorter string.
  EXPECT_TRUE(rebuilt.size() >= 44 && rebuilt.substr(44) == bytes.substr(44))
      << what << " comes back different; its outline:\n" << yaml.substr(0, 2000);
  if (secondRound) {
    // `rebuilt` already carries the banner a build writes, so here all bytes can be compared, the
    // first 44 included.
    EXPECT_TRUE(Built(Shown(rebuilt)) == rebuilt) << what << " differs on the second round";
  }
}

// Two parent_path() calls lead from this source file to the directory above weights/, where fuzz/
// lies.
const std::string FuzzSeeds = fs::absolute(__FILE__).parent_path().parent_path().string() + "/fuzz/corpus/weights_file";

TEST(OutlineWriterTest, EverySeedOfTheReaderFuzzerRoundTrips) {
  int seeds = 0;
  for (const fs::directory_entry& seed : fs::directory_iterator(FuzzSeeds)) {
    const std::string bytes = ReadFileBytes(seed.path());
    Outline outline;
    std::string problem;
    // This seed breaks off inside a record, so it must be refused with the exact byte; it is not
    // counted as a round trip.
    if (seed.path().filename() == "cut-off") {
      EXPECT_FALSE(OutlineOfWeightsFile(bytes, outline, problem));
      EXPECT_EQ(problem, "the file ends at byte 116, inside a record");
      continue;
    }
    ExpectRoundTrip(bytes, seed.path().filename());
    ++seeds;
  }
  // Without a lower bound, a corpus directory emptied by mistake would let the test pass with
  // nothing checked.
  EXPECT_GE(seeds, 8);
}

// What show finds in a file is what the programs' reader reads from it.
TEST(OutlineWriterTest, TheOutlineOfAFileIsWhatTheProgramsRead) {
  ScratchDirectory directory;
  for (const fs::directory_entry& seed : fs::directory_iterator(FuzzSeeds)) {
    if (seed.path().filename() == "cut-off") continue;
    const std::string bytes = ReadFileBytes(seed.path());
    Outline outline;
    std::string problem;
    ASSERT_TRUE(OutlineOfWeightsFile(bytes, outline, problem)) << problem;
    WriteFileBytes("SEED.WGT", bytes);
    ResetLoadedData();
    Workspace workspace;
    workspace.WeightsFileName = "SEED.WGT";
    LoadWeightsFile(workspace);
    EXPECT_EQ(Loaded.OptionCount, FinalOptionCount(outline)) << seed.path();
    std::size_t index = 0;
    // The tree is walked in pre-order, the order in which the outline stores its features, so one
    // index follows both. The ASSERT_LT stops before FeatureAt would be asked for a feature beyond
    // the outline's last; the count after the loop catches a tree that ends too early.
    for (const FeatureNode* node = Loaded.TreeRoot; node != nullptr; node = NextInPreorder(node), ++index) {
      ASSERT_LT(index, FeatureCount(outline)) << seed.path();
      const OutlineFeature feature = FeatureAt(outline, index);
      EXPECT_EQ(node->Name, feature.Name);
      EXPECT_EQ(node->Notes, feature.Notes);
      EXPECT_EQ(node->Weight, feature.Weight);
      EXPECT_EQ(node->Level, feature.Level);
      EXPECT_EQ(node->OptionTexts != nullptr, feature.HasTexts);
      for (std::size_t option = 0; node->OptionTexts != nullptr && option < feature.Texts.size(); ++option) {
        // The loaded texts are numbered from 1, the outline's from 0.
        EXPECT_EQ((*node->OptionTexts)[static_cast<int>(option) + 1], feature.Texts[option]);
      }
    }
    EXPECT_EQ(index, FeatureCount(outline)) << seed.path();
  }
  ResetLoadedData();
}

// Gives 255 bytes, the longest text whose length fits in one byte: from 1 they run 1 to 255, from
// 0 they run 0 to 254.
std::string AllBytesFrom(int first) {
  std::string text;
  for (int byte = first; byte < first + 255; ++byte) text += static_cast<char>(byte);
  return text;
}

// Texts YAML would misread if written plainly, bytes without a printable
// character of their own, and the empty texts a file may hold.
TEST(OutlineWriterTest, TextsOfEveryKindRoundTrip) {
  const std::vector<std::string> texts = {
      "a: b", "#x", "x #y", " lead", "trail ", "null", "Null", "~", "-x", "- x", "a  b", "say \"hi\"",
      "back\\slash", "\xFF", "x\xFF", "\xFFx", "[a]", "a, b", "{b}", "*star", "&amp", "!bang", "%pct", "@at",
      "`tick", "'q", "q'", "12", "-7", "0x1F", "true", "? q", "|", ">", "\x82t\x82", "\x01\x1F\x7F",
      std::string("\0a\0", 3), std::string(1, '\0'), AllBytesFrom(1), AllBytesFrom(0), "\t", "a\nb", "\r",
  };
  WeightsFixture fixture;
  fixture.Options = {"", "B"};
  for (const std::string& text : texts) {
    // A text that is empty or begins with byte 0 is not used as the feature's name, which becomes
    // "n"; the notes and the first option text still carry it. The second option text is always
    // empty.
    WeightsFixtureNode node{text.empty() || text[0] == '\0' ? std::string("n") : text, text, 100, {text, ""}, {}};
    fixture.Features = {node};
    // This outline only serves the failure message: OutlineYaml escapes the text, so that control
    // bytes and quotes stay readable there.
    Outline label;
    label.Options = {text};
    ExpectRoundTrip(WeightsFileBytes(fixture), "the text " + OutlineYaml(label));
    // Takes effect in the next pass, so each text is also tried as an option name, twice in one
    // list: "#x" is the feature's text while both options are named "a: b".
    fixture.Options = {text, text};
  }
}

TEST(OutlineWriterTest, TheOddCornersOfTheFormatRoundTrip) {
  // Banner, separator and the options A and B.
  const std::string Header = WeightsFileBytes(WeightsFixture{{"A", "B"}, {}}).substr(0, 52);
  // Header is 44 bytes of banner, 1 separator, 1 option count and 3 bytes for each of the two
  // options, 52 in all. The first record after it reads: name 01 01 61 ("a"), empty notes 00,
  // weight 64 00 (100, low byte first), texts mark 07, text count 02, the texts "x" and "y", and
  // 00 00 to close the lists.
  const std::vector<std::pair<const char*, std::string>> files = {
      {"texts marked by 7", Header + HexBytes("01 01 61 00 64 00 07 02 01 01 78 01 01 79 00 00")},
      {"texts marked by 255", Header + HexBytes("01 01 61 00 64 00 FF 02 01 01 78 01 01 79 00 00")},
      {"fewer texts than options", Header + HexBytes("01 01 61 00 64 00 01 01 01 01 78 00 00")},
      {"an empty text list", Header + HexBytes("01 01 61 00 64 00 01 00 00 00")},
      {"nine texts for two options",
       Header + HexBytes("01 01 61 00 64 00 01 09 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00")},
      {"no options at all", WeightsFileBytes(WeightsFixture{{}, {{"a", "", 100, {}, {}}}})},
      {"weights at both ends", Header + HexBytes("01 01 61 00 00 80 00 00 01 01 62 00 FF 7F 00 00 00")},
      // The second length byte of a text gives its length, and the bytes
      // beyond it are skipped: shorter, longer, and an empty name.
      {"a name shorter than its first length byte", Header + HexBytes("05 03 61 62 63 58 59 00 64 00 00 00 00")},
      {"a name longer than its first length byte", Header + HexBytes("02 09 61 62 00 64 00 00 00 00")},
      {"an empty name", Header + HexBytes("01 00 71 00 64 00 00 00 00")},
      {"empty notes stored in full", Header + HexBytes("01 01 61 02 00 7A 7A 64 00 00 00 00")},
      {"an odd option text", Header + HexBytes("01 01 61 00 64 00 01 02 03 01 78 79 7A 01 01 79 00 00")},
      {"odd option names", Header.substr(0, 45) + HexBytes("02 01 01 41 02 01 42 43 01 01 61 00 64 00 00 00 00")},
      {"another separator", Header.substr(0, 44) + HexBytes("00") + Header.substr(45) +
                                HexBytes("01 01 61 00 64 00 00 00 00")},
      {"bytes after the end", Header + HexBytes("01 01 61 00 64 00 00 00 00 FF 00 41")},
  };
  for (const auto& [what, bytes] : files) ExpectRoundTrip(bytes, what);
  Outline outline;
  std::string problem;
  // Byte 45 is the option count, here 0A for 10. The file ends right there, so the expected
  // message shows that the count is refused before any name is read.
  EXPECT_FALSE(OutlineOfWeightsFile(Header.substr(0, 45) + HexBytes("0A"), outline, problem));
  EXPECT_EQ(problem, "the option list at byte 45 holds 10 entries; at most 9 fit");
}

TEST(OutlineWriterTest, AMillionFeaturesWideRoundTrip) {
  const std::string bytes = WideWeightsFileBytes(1'000'000, {"A", "B"});
  ExpectRoundTrip(bytes, "a million top-level features", false);
}

TEST(OutlineWriterTest, DeepTreesAreShownFlatAndRoundTrip) {
  // 200 levels is the deepest tree still written nested, where indentation gives the level and no
  // "level:" key appears; one level more switches to the flat form.
  const std::string nested = Shown(DeepWeightsFileBytes(FlatFormFromLevel - 1, {"A"}));
  EXPECT_EQ(nested.find("level:"), std::string::npos);
  const std::string flat = Shown(DeepWeightsFileBytes(FlatFormFromLevel, {"A"}));
  EXPECT_NE(flat.find("    level: 201\n"), std::string::npos);
  ExpectRoundTrip(DeepWeightsFileBytes(FlatFormFromLevel - 1, {"A"}), "200 levels");
  // Far beyond the switch to the flat form, so this round trip covers levels given as numbers.
  ExpectRoundTrip(DeepWeightsFileBytes(100'000, {"A"}), "100,000 levels", false);
}

}  // namespace
