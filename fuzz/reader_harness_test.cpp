// The fuzz targets' checks on the seed inputs and on every input a fuzzer
// found a fault with, and damaged files whose outcome we know.
#include "fuzz/reader_harness.h"
#include "fuzz/migration_harness.h"
#include "fuzz/outline_harness.h"
#include "fuzz/sheet_harness.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/feature_tree.h"
#include "testing/program_state.h"
#include "testing/weights_writer.h"

namespace {

namespace fs = std::filesystem;

// Puts each fault on its own indented line; an empty list gives an empty string.
std::string Joined(const std::vector<std::string>& faults) {
  std::string text;
  for (const std::string& fault : faults) text += "\n  " + fault;
  return text;
}

// Lets one loop drive all the readers, which share this signature. The pointer goes into the
// caller's string, so the bytes are borrowed for the call only.
InputResult ReadBytes(InputResult (*reader)(const std::uint8_t*, std::size_t), const std::string& bytes) {
  return reader(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

class ReaderHarnessTest : public testing::Test {
 protected:
  // The loaded tree is a process-wide global, so without this a test would start on what the one
  // before it left there.
  void SetUp() override { ResetSharedState(); }
};

// A seed passes when its reading breaks no promise; one that ends with a run-time error passes
// too, since the outcome codes are not compared here.
TEST_F(ReaderHarnessTest, SeedsAndFoundInputsReadSoundly) {
  struct Target {
    const char* Name;
    InputResult (*Reader)(const std::uint8_t*, std::size_t);
  };
  for (const Target& target : {Target{"weights_file", ReadWeightsInputAndShow}, Target{"values_file", ReadValuesInput},
                               Target{"sheet", ReadSheetInput}, Target{"outline", ReadOutlineInput},
                               Target{"migration", ReadMigrationInput}}) {
    int seeds = 0;
    for (const char* kind : {"corpus", "regressions"}) {
      const fs::path directory = fs::path(VORN_FUZZ_DIR) / kind / target.Name;
      // A target may have no regressions directory. A missing corpus directory is passed over here
      // as well, but leaves the count at 0 and fails the check after the loop.
      if (!fs::is_directory(directory)) continue;
      for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
        if (!entry.is_regular_file() || entry.path().filename().string()[0] == '.') continue;
        // Only corpus files count, so stored regressions can't hide missing seeds.
        if (std::string(kind) == "corpus") ++seeds;
        const InputResult result = ReadBytes(target.Reader, ReadFileBytes(entry.path().string()));
        EXPECT_TRUE(result.Faults.empty()) << entry.path() << Joined(result.Faults);
      }
    }
    EXPECT_GE(seeds, 5) << "the seeds of " << target.Name << " are missing";
  }
}

TEST_F(ReaderHarnessTest, DamagedWeightsFilesEndWithTheirRunTimeError) {
  const std::string panel = WeightsFileBytes(PanelFixture());
  WeightsFixture tenOptions;
  // One more than MaxOptions, which is 9, so the option list is refused with 201.
  tenOptions.Options = std::vector<std::string>(10, "o");
  struct Case {
    std::string Bytes;
    int Code;
    std::string Step;
  };
  const Case cases[] = {
      {panel, 0, ""},
      {panel.substr(0, 30), 100, "LoadWeightsFile"},  // a truncated header
      {panel.substr(0, 60), 100, "ReadNode"},         // cut off inside a node
      {WeightsFileBytes(tenOptions), 201, "ReadOptionList"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Step);
    const InputResult result = ReadBytes(ReadWeightsInput, c.Bytes);
    EXPECT_TRUE(result.Faults.empty()) << Joined(result.Faults);
    EXPECT_EQ(result.Weights.Code, c.Code);
    // A failed read names its step and file, as in "ReadNode in .../FUZZ.WGT"; a whole read leaves
    // the place empty.
    EXPECT_EQ(result.Weights.Place, c.Code == 0 ? "" : c.Step + " in " + WeightsInputPath());
  }
}

// A values file says nothing of the tree it was written for: against
// another tree its values land on the leaves by position, surplus bytes are
// ignored, and too few end the read with code 100 in both readers.
TEST_F(ReaderHarnessTest, ValuesOfAnotherTreeLandByPosition) {
  const std::string jury = ValuesFileBytes("Panel", {80, 60, 40, 90, 70, 0});
  struct Case {
    int Options;
    int Leaves;
    int Code;
    std::vector<std::vector<int>> Values;  // per leaf, per option
  };
  // The six values fill 1 x 6 or 3 x 2 exactly. Four leaves take 80, 60, 40 and 90 and leave 70
  // and 0 over; seven leaves lack one value, hence the 100.
  const Case cases[] = {
      {1, 6, 0, {{80}, {60}, {40}, {90}, {70}, {0}}},
      {3, 2, 0, {{80, 60, 40}, {90, 70, 0}}},
      {1, 4, 0, {{80}, {60}, {40}, {90}}},
      {1, 7, 100, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Options) + " options, " + std::to_string(c.Leaves) + " leaves");
    WeightsFixture other;
    for (int option = 1; option <= c.Options; ++option) other.Options.push_back("O" + std::to_string(option));
    // No feature gets children, so each one is a leaf and the top-level list holds them all in
    // file order.
    for (int leaf = 1; leaf <= c.Leaves; ++leaf) other.Features.push_back({"L" + std::to_string(leaf), "", 10, {}, {}});
    const InputResult result = ReadBytes(ReadValuesInput, ValuesInput(WeightsFileBytes(other), jury));
    EXPECT_TRUE(result.Faults.empty()) << Joined(result.Faults);
    EXPECT_EQ(result.Values.Code, c.Code);
    if (c.Code != 0) {
      EXPECT_EQ(result.Values.Place, "ReadTreeValues in " + ValuesInputPath());
      continue;
    }
    std::vector<std::vector<int>> found;
    // The harness leaves the tree and its values in Loaded. Following NextSibling alone is enough
    // because this tree has one level; options count from 1.
    for (const FeatureNode* leaf = Loaded.TreeRoot; leaf != nullptr; leaf = leaf->NextSibling) {
      found.emplace_back();
      for (int option = 1; option <= c.Options; ++option) found.back().push_back((*leaf->Values)[option]);
    }
    EXPECT_EQ(found, c.Values);
  }
}

}  // namespace
