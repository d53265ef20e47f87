#include "valedit/values_sheet.h"

#include <gtest/gtest.h>

#include "model/values_file.h"
#include "testing/program_state.h"
#include "testing/scratch_directory.h"
#include "testing/weights_writer.h"

namespace {

class ValuesSheetTest : public testing::Test {
 protected:
  void SetUp() override { ResetSharedState(); }

  // Loads the weights fixture and, with values, a values file holding them.
  void Load(const WeightsFixture& fixture, const std::vector<std::int16_t>& values) {
    ResetSharedState();
    WriteFileBytes("TEST.WGT", WeightsFileBytes(fixture));
    files = Workspace{};
    files.WeightsFileName = "TEST.WGT";
    LoadWeightsFile(files);
    WriteFileBytes("TEST.VAL", ValuesFileBytes("Panel", values));
    files.ValuesFileName = "TEST.VAL";
    LoadValuesFile(files);
  }

  SheetReading Read(const std::string& csv) const { return ReadSheet(csv, files.OptionNames); }

  static std::string Faults(const SheetReading& reading) {
    std::string text;
    for (const SheetFault& fault : reading.Faults) {
      text += std::to_string(fault.Row) + ":" + std::to_string(fault.Column) + ": " + fault.Message + "\n";
    }
    return text;
  }

  ScratchDirectory scratch;
  Workspace files;
};

// The worked example's values: Price 80 and 60, Upkeep 40 and 90, Quality 70
// and 0.
const std::vector<std::int16_t> PanelValues = {80, 60, 40, 90, 70, 0};

WeightsFixtureNode Leaf(const std::string& name) { return {name, "", 50, {}, {}}; }

// Names with code page 437 bytes above 127 and control bytes (shown as their
// glyphs), commas, quotes, blanks at either end and the path separator
// itself.
WeightsFixture OddNames() {
  WeightsFixture fixture;
  fixture.Options = {"Aurora", "Brisa, \"B\"", "\x82t\x82"};
  WeightsFixtureNode cost{"Cost \x9B", "", 40, {}, {Leaf("Price, new"), Leaf("Up\"keep\"")}};
  WeightsFixtureNode deep{"\x01\x0A", "", 10, {}, {{"Inner", "", 50, {}, {Leaf("A > B")}}}};
  fixture.Features = {cost, Leaf(" Comfort "), deep, Leaf("\x8E\x99\x9A")};
  return fixture;
}

const std::vector<std::int16_t> OddValues = {0, 100, 7, 80, 60, 40, 1, 2, 3, 55, 66, 77, 10, 20, 30};

const std::string OddSheet =
    "feature,Aurora,\"Brisa, \"\"B\"\"\",été\n"
    "\"Cost ¢ > Price, new\",0,100,7\n"
    "\"Cost ¢ > Up\"\"keep\"\"\",80,60,40\n"
    "\" Comfort \",1,2,3\n"
    "☺◙ > Inner > A > B,55,66,77\n"
    "ÄÖÜ,10,20,30\n";

TEST_F(ValuesSheetTest, ExportAndImportRoundTrip) {
  Load(OddNames(), OddValues);
  EXPECT_EQ(SheetText(files.OptionNames, true), OddSheet);

  const SheetReading reading = Read(OddSheet);
  EXPECT_EQ(Faults(reading), "");
  EXPECT_EQ(reading.Values, OddValues);

  CreateTreeValues(Loaded.TreeRoot);  // all 0
  PutSheetValues(reading.Values);
  EXPECT_EQ(SheetText(files.OptionNames, true), OddSheet);
}

// What spreadsheets write besides the exported form reads the same: no
// comment columns, CR LF line ends, a byte-order mark, no line end at the
// end, empty lines after the last row, quoted numbers, blanks around them,
// empty cells for 0.
TEST_F(ValuesSheetTest, SheetsThatReadAlike) {
  Load(PanelFixture(), PanelValues);
  const std::string exported =
      "feature,A,B,# notes,# text: A,# text: B\nCost > Price,80,60,,,\nCost > Upkeep,40,90,per year,,\n"
      "Quality,70,0,,x,y\n";
  ASSERT_EQ(SheetText(files.OptionNames, true), exported);
  const std::string plain = "feature,A,B\nCost > Price,80,60\nCost > Upkeep,40,90\nQuality,70,0\n";
  const std::string sheets[] = {
      exported,
      plain,
      "feature,A,B\r\nCost > Price,80,60\r\nCost > Upkeep,40,90\r\nQuality,70,0\r\n",
      "\xEF\xBB\xBF" + plain,
      "feature,A,B\nCost > Price,80,60\nCost > Upkeep,40,90\nQuality,70,",
      plain + "\n\r\n,,\n  \n",
      "\"feature\",\"A\",\"B\"\n\"Cost > Price\",\"80\",\" 060 \"\nCost > Upkeep , 40 ,\t90\nQuality,70,\"\"\n",
  };
  for (const std::string& sheet : sheets) {
    SCOPED_TRACE(sheet);
    const SheetReading reading = Read(sheet);
    EXPECT_EQ(Faults(reading), "");
    EXPECT_EQ(reading.Values, PanelValues);
  }
}

// Without values every value cell is empty, a sheet to fill in, which reads
// as all zeros. A tree without features gives the header alone; without
// options, the rows are paths alone.
TEST_F(ValuesSheetTest, EmptyCellsNoFeaturesNoOptions) {
  const struct {
    const char* Name;
    WeightsFixture Fixture;
    bool Values;
    std::string Sheet;
    std::vector<std::int16_t> Read;
  } cases[] = {
      {"to fill in", PanelFixture(), false,
       "feature,A,B,# notes,# text: A,# text: B\nCost > Price,,,,,\nCost > Upkeep,,,per year,,\nQuality,,,,x,y\n",
       {0, 0, 0, 0, 0, 0}},
      {"no features", {{"A", ""}, {}}, true, "feature,A,\n", {}},
      {"no options", {{}, {Leaf("One"), Leaf("Two")}}, true, "feature\nOne\nTwo\n", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Load(c.Fixture, c.Values ? std::vector<std::int16_t>{} : PanelValues);
    EXPECT_EQ(SheetText(files.OptionNames, c.Values), c.Sheet);
    const SheetReading reading = Read(c.Sheet);
    EXPECT_EQ(Faults(reading), "");
    EXPECT_EQ(reading.Values, c.Read);
  }
}

// A chain 100,000 levels deep: one row whose path names every level.
TEST_F(ValuesSheetTest, DeepChain) {
  constexpr int Depth = 100000;
  WriteFileBytes("DEEP.WGT", DeepWeightsFileBytes(Depth, {"A"}));
  files.WeightsFileName = "DEEP.WGT";
  LoadWeightsFile(files);
  CreateTreeValues(Loaded.TreeRoot);
  const std::string sheet = SheetText(files.OptionNames, true);
  const std::string last = "L" + std::to_string(Depth) + ",0\n";
  ASSERT_GT(sheet.size(), last.size());
  const std::string first = "feature,A\nL1 > L2 > ";
  EXPECT_EQ(sheet.compare(0, first.size(), first), 0);
  EXPECT_EQ(sheet.compare(sheet.size() - last.size() - 3, std::string::npos, " > " + last), 0);

  const std::string edited = sheet.substr(0, sheet.size() - 2) + "42\n";
  const SheetReading reading = Read(edited);
  EXPECT_EQ(Faults(reading), "");
  EXPECT_EQ(reading.Values, std::vector<std::int16_t>{42});

  // A message shortens the paths in the middle: where they differ, at the
  // end, stays in view.
  const std::string renamed = sheet.substr(0, sheet.size() - last.size()) + "L99999x,0\n";
  const std::string faults = Faults(Read(renamed));
  const std::string start = "2:1: expected the row of \"L1 > L2 > L3 > ";
  EXPECT_EQ(faults.compare(0, start.size(), start), 0) << faults;
  EXPECT_NE(faults.find(" > L99999 > L100000\", found \"L1 > L2 > "), std::string::npos) << faults;
  EXPECT_EQ(faults.substr(faults.size() - 20), "> L99999 > L99999x\"\n") << faults;
  EXPECT_LT(faults.size(), 300u);
}

}  // namespace
