/*
 * Writes weights files byte by byte into a scratch directory and checks what the two readers make
 * of them: LoadWeightsFile, which builds a linked tree in the shared Loaded state, and
 * LoadWeightsShapes, which yields a flat pre-order list instead. Inputs come from a fixture
 * description turned into bytes, sometimes patched or cut short afterwards, so a test can aim at a
 * single byte. Loaded outlives a single load, so it is reset before each test and again inside
 * LoadShapes. Failing loads end the process, and are therefore run as gtest exit tests, in a child
 * process whose changes the test itself never sees.
 */
#include "model/weights_file.h"

#include <sys/stat.h>

#include <filesystem>
#include <random>

#include <gtest/gtest.h>

#include "testing/ordinary_user.h"
#include "testing/program_state.h"
#include "testing/scratch_directory.h"
#include "testing/weights_writer.h"

namespace {

// The worked example after its banner and separator.
const std::string PanelBody = HexBytes(
    "02 01 01 41 01 01 42"
    " 04 04 43 6F 73 74 00 3C 00 00"
    " 05 05 50 72 69 63 65 00 46 00 00 00"
    " 06 06 55 70 6B 65 65 70 08 08 70 65 72 20 79 65 61 72 1E 00 00 00 00"
    " 07 07 51 75 61 6C 69 74 79 00 28 00 01 02 01 01 78 01 01 79 00 00");

// Both helpers write PANEL.WGT and point a workspace at it. They differ in that LoadShapes resets
// the shared state first and Load does not, so a test that calls Load repeatedly must do the reset
// itself.
class WeightsFileTest : public testing::Test {
 protected:
  void SetUp() override { ResetSharedState(); }

  void Load(const std::string& bytes) {
    WriteFileBytes("PANEL.WGT", bytes);
    workspace.WeightsFileName = "PANEL.WGT";
    LoadWeightsFile(workspace);
  }

  // The shapes-only reading of the same bytes, in a fresh state; with
  // `names`, the names kept beside them.
  FeatureShapes LoadShapes(const std::string& bytes, Workspace& into, FeatureNames* names = nullptr) {
    // This discards the result of an earlier Load, so anything a test wants to compare with must
    // be copied out of Loaded beforehand. The workspace passed in is not cleared here.
    ResetSharedState();
    WriteFileBytes("PANEL.WGT", bytes);
    into.WeightsFileName = "PANEL.WGT";
    FeatureShapes shapes;
    LoadWeightsShapes(into, shapes, names);
    return shapes;
  }

  ScratchDirectory scratch;
  Workspace workspace;
};

// A random outline: lists of up to `width` features down to `depth` levels,
// with notes, long names, negative weights and option texts whose count may
// differ from the header's.
void AddRandomFeatures(std::vector<WeightsFixtureNode>& list, std::mt19937& random, int depth, int width) {
  // With width 3 this gives 1 to 3 features, never none, so each call adds at least one node to
  // its list.
  const int count = 1 + static_cast<int>(random() % width);
  for (int k = 0; k < count; ++k) {
    WeightsFixtureNode node;
    // The length is 200 about a third of the time and 1 to 12 otherwise. It must not be 0: a zero
    // byte where a name's first length byte is expected ends the chain.
    node.Name = std::string(random() % 3 == 0 ? 200 : 1 + random() % 12, static_cast<char>('a' + k % 26));
    if (random() % 4 == 0) node.Notes = std::string(random() % 256, 'n');
    // Shifting 0..65535 down by 32768 covers the whole signed 16-bit range, -32768 to 32767, which
    // is what the two weight bytes can hold.
    node.Weight = static_cast<std::int16_t>(static_cast<int>(random() % 65536) - 32768);
    // At most 9 texts, because a list of 10 is refused with error 201. A draw of 0 leaves the list
    // empty.
    if (random() % 5 == 0) node.OptionTexts.assign(random() % 10, "t");
    // The depth test comes first, so the recursion stops at the last level. At depth 1 a node
    // always stays a leaf.
    if (depth > 1 && random() % 2 == 0) AddRandomFeatures(node.Children, random, depth - 1, width);
    list.push_back(std::move(node));
  }
}

// The length matters to the other tests: one length byte, 43 characters and the closing 0x1A make
// 45, the offset at which they expect the header's option list.
TEST_F(WeightsFileTest, BannerIsFortyThreeCharacters) {
  EXPECT_EQ(WeightsFileBanner.size(), 43u);
  EXPECT_EQ(WeightsFileBanner.substr(0, 18), "VORNWGT data file.");
}

// Ties the fixture writer to bytes spelled out by hand. The other tests build their input with the
// same writer, so a mistake in it would otherwise go unnoticed wherever the reader shared it. In
// the body, Cost is 04 04 and four letters, 00 for empty notes, 3C 00 for weight 60 (low byte
// first) and 00 for no option texts; the next byte already starts its first child.
TEST_F(WeightsFileTest, PanelFixtureIsTheWorkedExampleByteForByte) {
  const std::string bytes = WeightsFileBytes(PanelFixture());
  ASSERT_EQ(bytes.size(), 45 + PanelBody.size());
  EXPECT_EQ(bytes[0], 43);
  EXPECT_EQ(bytes.substr(1, 18), "VORNWGT data file.");
  EXPECT_EQ(bytes[44], 0x1A);
  EXPECT_EQ(bytes.substr(45), PanelBody);
}

TEST_F(WeightsFileTest, WorkedExampleBuildsItsTree) {
  Load(WeightsFileBytes(PanelFixture()));
  EXPECT_EQ(Loaded.OptionCount, 2);
  EXPECT_EQ(Loaded.MaxLevel, 2);
  EXPECT_EQ(workspace.OptionNames[1], "A");
  EXPECT_EQ(workspace.OptionNames[2], "B");

  // Each pointer is asserted before the next hop dereferences it, so a missing link fails the test
  // instead of crashing it.
  FeatureNode* cost = Loaded.TreeRoot;
  ASSERT_NE(cost, nullptr);
  FeatureNode* price = cost->FirstChild;
  ASSERT_NE(price, nullptr);
  FeatureNode* upkeep = price->NextSibling;
  ASSERT_NE(upkeep, nullptr);
  FeatureNode* quality = cost->NextSibling;
  ASSERT_NE(quality, nullptr);

  // One row holds all the links of a node, so both directions are checked: Upkeep must point back
  // to Price and up to Cost, and Cost must name Upkeep as its last child.
  struct Expected {
    FeatureNode* Node;
    const char* Name;
    const char* Notes;
    int Weight, Level;
    FeatureNode *Parent, *Prev, *Next, *Child, *LastChild;
  };
  const Expected table[] = {
      {cost, "Cost", "", 60, 1, nullptr, nullptr, quality, price, upkeep},
      {price, "Price", "", 70, 2, cost, nullptr, upkeep, nullptr, nullptr},
      {upkeep, "Upkeep", "per year", 30, 2, cost, price, nullptr, nullptr, nullptr},
      {quality, "Quality", "", 40, 1, nullptr, cost, nullptr, nullptr, nullptr},
  };
  for (const Expected& e : table) {
    SCOPED_TRACE(e.Name);
    EXPECT_EQ(e.Node->Name, e.Name);
    EXPECT_EQ(e.Node->Notes, e.Notes);
    EXPECT_EQ(e.Node->Weight, e.Weight);
    EXPECT_EQ(e.Node->Level, e.Level);
    EXPECT_EQ(e.Node->Parent, e.Parent);
    EXPECT_EQ(e.Node->PrevSibling, e.Prev);
    EXPECT_EQ(e.Node->NextSibling, e.Next);
    EXPECT_EQ(e.Node->FirstChild, e.Child);
    EXPECT_EQ(e.Node->LastChild, e.LastChild);
    EXPECT_EQ(e.Node->Values, nullptr);
    EXPECT_EQ(e.Node->Scores, nullptr);
    // Only Quality has its option-texts flag set in the file. The other nodes must have a null
    // pointer, not an empty list.
    EXPECT_EQ(e.Node->OptionTexts != nullptr, e.Node == quality);
  }
  ASSERT_NE(quality->OptionTexts, nullptr);
  EXPECT_EQ((*quality->OptionTexts)[1], "x");
  EXPECT_EQ((*quality->OptionTexts)[2], "y");
}

// A zero byte directly after the header's options means there are no features. The options have
// been read by then and must be kept, although no tree exists.
TEST_F(WeightsFileTest, EmptyTopLevelChainStillReadsTheOptions) {
  WeightsFixture fixture;
  fixture.Options = {"Red", "Green", "Blue"};
  Load(WeightsFileBytes(fixture));
  EXPECT_FALSE(TreePresent());
  EXPECT_EQ(Loaded.OptionCount, 3);
  EXPECT_EQ(workspace.OptionNames[3], "Blue");
}

TEST_F(WeightsFileTest, TopLevelOnlyTreeWithoutOptions) {
  WeightsFixture fixture;
  fixture.Features = {{"One", "", 10, {}, {}}, {"Two", "", 20, {}, {}}, {"Three", "", 70, {}, {}}};
  // Bytes after the end of the top-level chain are never read.
  Load(WeightsFileBytes(fixture) + "trailing junk");
  EXPECT_EQ(Loaded.OptionCount, 0);
  // MaxLevel stays 0 for a tree without children, although its nodes have Level 1. With one level
  // of children, as in the worked example, it is 2.
  EXPECT_EQ(Loaded.MaxLevel, 0);
  int count = 0;
  for (FeatureNode* node = Loaded.TreeRoot; node != nullptr; node = node->NextSibling, ++count) {
    EXPECT_EQ(node->Level, 1);
    EXPECT_TRUE(IsLeaf(node));
  }
  EXPECT_EQ(count, 3);
  EXPECT_EQ(Loaded.TreeRoot->NextSibling->NextSibling->Name, "Three");
}

// The header announces two options and the first node carries three texts, so the count becomes 3.
// Finding "Second" afterwards shows that the reader went by the list's own count and stayed in
// step with the file.
TEST_F(WeightsFileTest, NodeOptionListSetsTheOptionCountFromThenOn) {
  WeightsFixture fixture;
  fixture.Options = {"A", "B"};
  fixture.Features = {{"First", "", 50, {"p", "q", "r"}, {}}, {"Second", "", 50, {}, {}}};
  Load(WeightsFileBytes(fixture));
  EXPECT_EQ(Loaded.OptionCount, 3);
  EXPECT_EQ((*Loaded.TreeRoot->OptionTexts)[3], "r");
  EXPECT_EQ(Loaded.TreeRoot->NextSibling->Name, "Second");
}

TEST_F(WeightsFileTest, AnyNonZeroOptionTextsFlagAndLongTexts) {
  const std::string longName(200, 'n');
  WeightsFixture fixture;
  fixture.Options = {"A"};
  fixture.Features = {{longName, std::string(255, 'o'), -5, {"t"}, {}}};
  std::string bytes = WeightsFileBytes(fixture);
  // Skips the 45 bytes before the options, 4 for the option list (its count, then 01 01 41), the
  // name and the notes with two length bytes each, and the 2-byte weight: 45 + 4 + 202 + 257 + 2 =
  // 510. The assertion below guards this sum should the fixture change.
  const std::size_t flag = 45 + 4 + (2 + 200) + (2 + 255) + 2;
  ASSERT_EQ(bytes[flag], 1);
  bytes[flag] = static_cast<char>(0xFF);
  Load(bytes);
  const FeatureNode* node = Loaded.TreeRoot;
  EXPECT_EQ(node->Name, longName);
  EXPECT_EQ(node->Notes, std::string(255, 'o'));
  EXPECT_EQ(node->Weight, -5);
  ASSERT_NE(node->OptionTexts, nullptr);
  EXPECT_EQ((*node->OptionTexts)[1], "t");
  // Texts keep only their own length, not a whole 255-character buffer.
  EXPECT_LT(node->Name.capacity(), MaxTextLength);
}

// A text is stored with two length bytes: the first says how many characters follow on disk, the
// second how long the text is. The second may shorten the text but not extend it past what was
// read. With 4 characters stored, a claim of 9 gives "Cost" and a claim of 2 gives "Co". The names
// list keeps the resulting length in front of the characters.
TEST_F(WeightsFileTest, SecondLengthByteNeverClaimsUnreadCharacters) {
  WeightsFixture fixture;
  fixture.Features = {{"Cost", "", 60, {}, {}}};
  std::string bytes = WeightsFileBytes(fixture);
  bytes[45 + 2] = 9;  // the name's stored length, 4 on disk, claims 9
  Load(bytes);
  EXPECT_EQ(Loaded.TreeRoot->Name, "Cost");
  FeatureNames names;
  LoadShapes(bytes, workspace, &names);
  EXPECT_EQ(std::string(names.begin(), names.end()), std::string("\x04") + "Cost");
  bytes[45 + 2] = 2;  // and claims fewer than are stored
  LoadShapes(bytes, workspace, &names);
  EXPECT_EQ(std::string(names.begin(), names.end()), std::string("\x02") + "Co");
}

// The place in the report is the routine that ran out of bytes. LoadWeightsFile reads the banner
// and the first chain marker; later markers belong to ReadNode, so losing the file's very last
// byte is reported there. The offsets follow the worked example: Upkeep's notes end at 92, so a
// length of 93 leaves only one of its two weight bytes.
TEST_F(WeightsFileTest, CutOffFileEndsWithReadErrorAtTheReadingStep) {
  const std::string bytes = WeightsFileBytes(PanelFixture());
  struct Case {
    std::size_t Length;
    const char* Place;
  };
  const Case cases[] = {
      {20, "LoadWeightsFile"},                   // inside the banner
      {47, "ReadOptionList"},                    // inside option 1 of the header
      {52, "LoadWeightsFile"},                   // before the top-level chain marker
      {45 + 7 + 3, "ReadNode"},                  // inside the name of Cost
      {45 + 7 + 11 + 4, "ReadNode"},             // inside the name of Price
      {86, "ReadNode"},                          // inside the notes of Upkeep
      {93, "ReadNode"},                          // inside the weight of Upkeep
      {bytes.size() - 5, "ReadOptionList"},      // inside the option texts of Quality
      {bytes.size() - 1, "ReadNode"},            // the final end-of-chain byte missing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Length);
    // The leading ^ requires the report to be the first thing on standard error. The shapes
    // reading must give the same text, including the name LoadWeightsFile, with and without names.
    const std::string report = std::string("^Runtime error 100 at ") + c.Place + " in PANEL\\.WGT\\.";
    EXPECT_EXIT(Load(bytes.substr(0, c.Length)), testing::ExitedWithCode(100), report);
    EXPECT_EXIT(LoadShapes(bytes.substr(0, c.Length), workspace), testing::ExitedWithCode(100), report);
    FeatureNames names;
    EXPECT_EXIT(LoadShapes(bytes.substr(0, c.Length), workspace, &names), testing::ExitedWithCode(100), report);
  }
}

// The shapes-only reading gives what the tree gives: the same option names
// and OptionCount, and the shapes and names of the tree's features in
// pre-order; it builds no tree.
TEST_F(WeightsFileTest, ShapesAreThoseOfTheTreeTheFileBuilds) {
  // A fixed seed gives the same outlines in each run, so the index printed by SCOPED_TRACE is
  // enough to find a failing file again.
  std::mt19937 random(1402);
  // The fixed cases come first: the worked example, a file with options but no features, a very
  // deep chain and a very wide list.
  std::vector<std::string> files = {WeightsFileBytes(PanelFixture()), WeightsFileBytes(WeightsFixture{{"A"}, {}}),
                                    DeepWeightsFileBytes(100000, {"A", "B"}), WideWeightsFileBytes(3000, {"A"})};
  for (int k = 0; k < 40; ++k) {
    WeightsFixture fixture;
    fixture.Options.assign(random() % 10, "option");
    // Depth runs through 1 to 6 and width through 1 to 5. As 6 and 5 share no factor, the first 30
    // of the 40 files already cover each pairing once; k = 7 gives depth 2 and width 3.
    AddRandomFeatures(fixture.Features, random, 1 + k % 6, 1 + k % 5);
    files.push_back(WeightsFileBytes(fixture));
  }
  for (std::size_t k = 0; k < files.size(); ++k) {
    SCOPED_TRACE(k);
    ResetSharedState();
    // Option names live in the workspace, so a fresh one keeps names of the previous file from
    // hiding a difference in the comparison below.
    workspace = Workspace{};
    Load(files[k]);
    const FeatureShapes expected = TreeShapes(Loaded.TreeRoot);
    const FeatureNames expectedNames = TreeNames(Loaded.TreeRoot);
    const int optionCount = Loaded.OptionCount;
    Workspace shapesOnly;
    FeatureNames names;
    const FeatureShapes shapes = LoadShapes(files[k], shapesOnly, &names);
    EXPECT_TRUE(shapes == expected);
    EXPECT_TRUE(names == expectedNames);
    EXPECT_EQ(Loaded.OptionCount, optionCount);
    // Runs over all slots, not just those in use, so a slot that one reading fills and the other
    // leaves alone is noticed as well.
    for (int option = 1; option <= MaxOptions; ++option) {
      EXPECT_EQ(shapesOnly.OptionNames[option], workspace.OptionNames[option]);
    }
    EXPECT_EQ(Loaded.TreeRoot, nullptr);
    EXPECT_EQ(Loaded.MaxLevel, 0);
  }
}

// Depth counts from 0 here, whereas a tree node's Level counts from 1. The two flags tell whether
// the feature is a leaf and whether it is the last of its siblings: Price is a leaf with Upkeep
// after it, so true and false.
TEST_F(WeightsFileTest, WorkedExampleShapes) {
  const FeatureShapes shapes = LoadShapes(WeightsFileBytes(PanelFixture()), workspace);
  // Cost (60) with Price (70) and Upkeep (30), then Quality (40).
  const FeatureShapes expected = {
      {0, 60, false, false}, {1, 70, true, false}, {1, 30, true, true}, {0, 40, true, true}};
  EXPECT_TRUE(shapes == expected);
}

// The limit applies to the header's list and to a node's own texts alike, since both go through
// ReadOptionList. Nine is the largest count accepted.
TEST_F(WeightsFileTest, OptionCountAboveNineIsRefused) {
  WeightsFixture tenOptions;
  tenOptions.Options = std::vector<std::string>(10, "o");
  EXPECT_EXIT(Load(WeightsFileBytes(tenOptions)), testing::ExitedWithCode(201),
              "^Runtime error 201 at ReadOptionList in PANEL\\.WGT\\.");

  WeightsFixture tenTexts;
  tenTexts.Options = {"A"};
  tenTexts.Features = {{"F", "", 100, std::vector<std::string>(10, "t"), {}}};
  EXPECT_EXIT(Load(WeightsFileBytes(tenTexts)), testing::ExitedWithCode(201),
              "^Runtime error 201 at ReadOptionList in PANEL\\.WGT\\.");
  EXPECT_EXIT(LoadShapes(WeightsFileBytes(tenTexts), workspace), testing::ExitedWithCode(201),
              "^Runtime error 201 at ReadOptionList in PANEL\\.WGT\\.");

  WeightsFixture nine;
  nine.Options = std::vector<std::string>(9, "o");
  Load(WeightsFileBytes(nine));
  EXPECT_EQ(Loaded.OptionCount, 9);
}

// The exit code is the system's errno: 2 for a missing file and 21 for a directory.
TEST_F(WeightsFileTest, OpenFailuresReportTheSystemCode) {
  workspace.WeightsFileName = "NONE.WGT";
  EXPECT_EXIT(LoadWeightsFile(workspace), testing::ExitedWithCode(2),
              "^Runtime error 2 at LoadWeightsFile in NONE\\.WGT\\.");
  std::filesystem::create_directory("DIR.WGT");
  workspace.WeightsFileName = "DIR.WGT";
  EXPECT_EXIT(LoadWeightsFile(workspace), testing::ExitedWithCode(21),
              "^Runtime error 21 at LoadWeightsFile in DIR\\.WGT\\.");
}

// Root may read files whatever their permission bits say, so the loads run as an ordinary user.
// The switch happens inside the exit tests, in the child process, and the test keeps its own
// identity.
TEST_F(WeightsFileTest, UnreadableFileIsRefusedAndReadOnlyFileLoads) {
  GiveToOrdinaryUser(scratch.Path());
  for (const char* name : {"SECRET.WGT", "PANEL.WGT"}) {
    WriteFileBytes(name, WeightsFileBytes(PanelFixture()));
    GiveToOrdinaryUser(name);
  }
  chmod("SECRET.WGT", 0200);
  chmod("PANEL.WGT", 0444);
  workspace.WeightsFileName = "SECRET.WGT";
  EXPECT_EXIT((BecomeOrdinaryUser(), LoadWeightsFile(workspace)), testing::ExitedWithCode(13),
              "^Runtime error 13 at LoadWeightsFile in SECRET\\.WGT\\.");
  // The tree exists only in the child, so the child checks it and passes the verdict back as its
  // exit status, 0 for success.
  workspace.WeightsFileName = "PANEL.WGT";
  EXPECT_EXIT(
      {
        BecomeOrdinaryUser();
        LoadWeightsFile(workspace);
        _exit(Loaded.TreeRoot != nullptr && Loaded.TreeRoot->Name == "Cost" ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// Checks that a very long chain keeps its order and its back links up to the end, and that width
// alone leaves MaxLevel at 0.
TEST_F(WeightsFileTest, MillionTopLevelFeaturesLoad) {
  constexpr int Count = 1000000;
  Load(WideWeightsFileBytes(Count, {"A", "B"}));
  int count = 0;
  const FeatureNode* last = nullptr;
  for (const FeatureNode* node = Loaded.TreeRoot; node != nullptr; node = node->NextSibling) {
    last = node;
    ++count;
  }
  EXPECT_EQ(count, Count);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->Name, "F1000000");
  EXPECT_EQ(last->PrevSibling->Name, "F999999");
  EXPECT_EQ(last->Level, 1);
  EXPECT_EQ(Loaded.MaxLevel, 0);
}

TEST_F(WeightsFileTest, HundredThousandLevelChainLoads) {
  constexpr int Depth = 100000;
  Load(DeepWeightsFileBytes(Depth, {"A"}));
  const FeatureNode* deepest = Loaded.TreeRoot;
  // A loop, so the test's own stack use does not grow with the depth. The assertion stops at the
  // first wrong parent link instead of reporting it for each level below.
  while (deepest->FirstChild != nullptr) {
    ASSERT_EQ(deepest->FirstChild->Parent, deepest);
    deepest = deepest->FirstChild;
  }
  EXPECT_EQ(deepest->Name, "L100000");
  EXPECT_EQ(deepest->Level, Depth);
  EXPECT_EQ(Loaded.MaxLevel, Depth);
  EXPECT_EQ(Loaded.TreeRoot->NextSibling, nullptr);
}

}  // namespace
