#include "valedit/values_sheet.h"

#include <gtest/gtest.h>

#include "model/values_file.h"
#include "testing/program_state.h"
#include "testing/scratch_directory.h"
#include "testing/weights_writer.h"
#include "valedit/sheet_text.h"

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
    EXPECT_TRUE(reading.IgnoredTextRows.empty());
  }
}

// Import reads values only: the rows whose notes or option texts were
// edited are named, for the warning; the values are read all the same.
// Blanks around a text, a text cell left out and other comment columns
// are no edits.
TEST_F(ValuesSheetTest, EditedNotesAndTextsAreNamedByRow) {
  Load(PanelFixture(), PanelValues);  // Upkeep's notes "per year"; Quality's texts x and y
  const struct {
    const char* Name;
    std::string Sheet;
    std::vector<std::int64_t> Rows;
  } cases[] = {
      {"notes and a text edited",
       "feature,A,B,# notes,# text: A,# text: B\nCost > Price,80,60,new note,,\nCost > Upkeep,40,90,per year,,\n"
       "Quality,70,0,,x,z\n",
       {2, 4}},
      {"a note removed", "feature,A,B,# notes\nCost > Price,80,60\nCost > Upkeep,40,90,\nQuality,70,0,\n", {3}},
      {"as exported, with blanks and a cell left out",
       "feature,A,B,# text: B,# notes,# mine\nCost > Price,80,60,,,ok\nCost > Upkeep,40,90,, per year ,\n"
       "Quality,70,0,y\n",
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const SheetReading reading = Read(c.Sheet);
    EXPECT_EQ(Faults(reading), "");
    EXPECT_EQ(reading.Values, PanelValues);
    EXPECT_EQ(reading.IgnoredTextRows, c.Rows);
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

// Names a spreadsheet would run as formulas: an option, a path, notes and a
// text that begin with "=", "+", "-" or "@" are written after an apostrophe,
// and so is a name that begins with one, so that import, which takes one
// apostrophe off, gets every name back.
TEST_F(ValuesSheetTest, FormulaLikeCellsAreGuardedAndReadBack) {
  WeightsFixture fixture;
  fixture.Options = {"=HYPERLINK(\"x\")", "@B"};
  fixture.Features = {{"-Price", "=1+1", 50, {"+5", "ok"}, {}},
                      {"'Tis", "", 30, {}, {}},
                      {"+Cost", "", 20, {}, {Leaf("x")}}};
  Load(fixture, {1, 2, 3, 4, 5, 6});
  const std::string sheet = SheetText(files.OptionNames, true);
  EXPECT_EQ(sheet,
            "feature,\"'=HYPERLINK(\"\"x\"\")\",'@B,# notes,\"# text: =HYPERLINK(\"\"x\"\")\",# text: @B\n"
            "'-Price,1,2,'=1+1,'+5,ok\n"
            "''Tis,3,4,,,\n"
            "'+Cost > x,5,6,,,\n");
  const SheetReading reading = Read(sheet);
  EXPECT_EQ(Faults(reading), "");
  EXPECT_EQ(reading.Values, (std::vector<std::int16_t>{1, 2, 3, 4, 5, 6}));
  // A sheet written before the guard still reads.
  const SheetReading unguarded = Read("feature,\"=HYPERLINK(\"\"x\"\")\",@B\n-Price,1,2\n'Tis,3,4\n+Cost > x,5,6\n");
  EXPECT_EQ(Faults(unguarded), "");
  EXPECT_EQ(unguarded.Values, reading.Values);
}

// A sheet as spreadsheets save it in other places: semicolons or tabs
// between the cells (found from the header line), comment columns anywhere,
// also between the options and with rows that end before them, Windows-1252
// instead of UTF-8.
TEST_F(ValuesSheetTest, DelimitersCommentColumnsAndWindows1252) {
  WeightsFixture fixture;
  fixture.Options = {"Caf\x82, Inc", "#2"};  // "Café, Inc"; an option may begin with #
  fixture.Features = {Leaf("\x9B Price"), Leaf("Qualit\x82")};
  Load(fixture, {0, 0, 0, 0});
  const struct {
    const char* Name;
    std::string Sheet;
    bool Windows1252;
  } cases[] = {
      {"semicolons", "feature;Café, Inc;#2\n¢ Price;1;2\nQualité;3;4\n", false},
      {"tabs", "feature\tCafé, Inc\t#2\n¢ Price\t1\t2\nQualité\t3\t4\n", false},
      {"commas, quoted", "feature,\"Café, Inc\",#2\n¢ Price,1,2\nQualité,3,4\n", false},
      {"comment columns", "# seen;feature;Café, Inc;#note;#2;# last\nok;¢ Price;1;;2;x\n;Qualité;3;a, b;4\n", false},
      {"Windows-1252", "feature;Caf\xE9, Inc;#2\r\n\xA2 Price;1;2\r\nQualit\xE9;3;4\r\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const SheetReading reading = Read(c.Sheet);
    EXPECT_EQ(Faults(reading), "");
    EXPECT_EQ(reading.Values, (std::vector<std::int16_t>{1, 2, 3, 4}));
    EXPECT_EQ(reading.ReadAsWindows1252, c.Windows1252);
  }
  EXPECT_EQ(Windows1252ToUtf8("\x80\x81\x9F\xA0\xE9"), "€\u0081Ÿ\u00A0é");
  // A byte that Windows-1252 leaves unused reads as a control character,
  // which a message shows as '?'.
  EXPECT_EQ(Faults(Read("feature;Caf\xE9, Inc;#2\r\n\x81;1;2\r\nQualit\xE9;3;4\r\n")),
            "2:1: expected the row of \"¢ Price\", found \"?\"\n");
}

// A path whose letter case differs is the next leaf's row when no other
// leaf has that path too; blanks around an unquoted path are not the
// name's unless the name has them; other blanks are named in the message.
TEST_F(ValuesSheetTest, PathsInAnotherLetterCaseAndBlanks) {
  WeightsFixture fixture;
  fixture.Options = {"A"};
  fixture.Features = {{"Cost", "", 50, {}, {Leaf("Price"), Leaf(" Upkeep ")}}, Leaf("Size"), Leaf("SIZE"),
                      Leaf("Two  blanks")};
  Load(fixture, {0, 0, 0, 0, 0});
  const std::string header = "feature,A\n";
  const std::string price = "Cost > Price,1\n";
  const std::string rest = "Size,3\nSIZE,4\nTwo  blanks,5\n";
  const SheetReading read = Read(header + "COST > price,1\n  Cost >  Upkeep ,2\n" + rest);
  EXPECT_EQ(Faults(read), "");
  EXPECT_EQ(read.Values, (std::vector<std::int16_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(Faults(Read(header + price + "Cost > Upkeep,2\n" + rest)),
            "3:1: expected the row of \"Cost >  Upkeep \", found \"Cost > Upkeep\" (the blanks differ)\n");
  EXPECT_EQ(Faults(Read(header + price + "Cost >  Upkeep ,2\nsize,3\nSIZE,4\nTwo  blanks,5\n")),
            "4:1: the path \"size\" differs from \"Size\" and from \"SIZE\" in letter case only; write it as the "
            "outline has it\n");
  EXPECT_EQ(Faults(Read(header + price + "Cost >  Upkeep ,2\nSize,3\nSIZE,4\ntwo blanks,5\n")),
            "6:1: expected the row of \"Two  blanks\", found \"two blanks\" (the blanks and the letter case "
            "differ)\n");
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
