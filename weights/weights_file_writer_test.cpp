/*
 * Checks the weights file writer from both ends. Outline text is read into an Outline and turned
 * into bytes, which are then compared with a hand-written listing, with weights files kept beside
 * the example outlines, or with the tree that the programs' own loader builds from them. The
 * loader test goes through the global Loaded, so it resets that state before and after.
 */
#include "weights/weights_file_writer.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "model/feature_tree.h"
#include "model/weights_file.h"
#include "testing/scratch_directory.h"
#include "testing/weights_writer.h"
#include "weights/outline_reader.h"

namespace {

// Made absolute during static initialisation, so a later change of working directory does not
// affect it.
const std::string Examples = std::filesystem::absolute(__FILE__).parent_path().parent_path().string() + "/examples/";

std::string BuiltBytes(const std::string& yaml) {
  Outline outline;
  OutlineReport report;
  ReadOutline(yaml, outline, report);
  // The streamed message is evaluated only on failure, so front() is never called on an empty
  // list.
  EXPECT_TRUE(report.Errors.empty()) << FormatDiagnostic("outline", report.Errors.front());
  return WeightsFileBytesOf(outline);
}

// The example outline of examples/panel is the documented example of the
// format; from offset 44 on, these are its bytes.
TEST(WeightsFileWriterTest, WritesTheWorkedExampleByteForByte) {
  const std::string bytes = BuiltBytes(ReadFileBytes(Examples + "panel/panel.yaml"));
  // substr(44) throws on a shorter string, so this must stop the test.
  ASSERT_GE(bytes.size(), 45u);
  EXPECT_EQ(bytes[0], 43);
  EXPECT_EQ(bytes.substr(1, 18), "VORNWGT data file.");
  EXPECT_EQ(bytes.substr(44),
            HexBytes("1A 02 01 01 41 01 01 42"
                     " 04 04 43 6F 73 74 00 3C 00 00"
                     " 05 05 50 72 69 63 65 00 46 00 00 00"
                     " 06 06 55 70 6B 65 65 70 08 08 70 65 72 20 79 65 61 72 1E 00 00 00 00"
                     " 07 07 51 75 61 6C 69 74 79 00 28 00 01 02 01 01 78 01 01 79 00 00"));
}

TEST(WeightsFileWriterTest, TheShippedWeightsFilesAreWhatTheirOutlinesBuild) {
  for (const char* example : {"panel/panel.yaml", "cars/cars.yaml"}) {
    const std::filesystem::path outline = Examples + example;
    // Every stem but "panel" maps to CARS.WGT; a further example needs its own case.
    const std::filesystem::path weights =
        outline.parent_path() / (std::string(outline.stem()) == "panel" ? "PANEL.WGT" : "CARS.WGT");
    EXPECT_TRUE(ReadFileBytes(weights) == BuiltBytes(ReadFileBytes(outline)))
        << weights << " differs from what " << example << " builds";
  }
}

// What the programs' reader makes of the bytes: lists closed at the right
// places on the way back up, the option count of the last list.
TEST(WeightsFileWriterTest, TheProgramsReadTheTreeOfTheOutline) {
  ScratchDirectory directory;
  // From c (level 3) to d (level 1) the writer puts three zeros: no children, then the ends of
  // lists 3 and 2.
  WriteFileBytes("T.WGT", BuiltBytes("options: [A, B]\nfeatures:\n"
                                     "  - {name: a, level: 1, weight: 10}\n"
                                     "  - {name: b, level: 2, weight: 20}\n"
                                     "  - {name: c, level: 3, weight: 30, option-count: 3, texts: [x, y, z]}\n"
                                     "  - {name: d, level: 1, weight: 40}\n"
                                     "  - {name: e, level: 2, weight: 50}\n"));
  ResetLoadedData();
  Workspace workspace;
  workspace.WeightsFileName = "T.WGT";
  LoadWeightsFile(workspace);
  std::string walk;
  for (const FeatureNode* node = Loaded.TreeRoot; node != nullptr; node = NextInPreorder(node)) {
    walk += node->Name + std::to_string(node->Level) + ":" + std::to_string(node->Weight) + " ";
  }
  EXPECT_EQ(walk, "a1:10 b2:20 c3:30 d1:40 e2:50 ");
  // Three, from c's own list, although the outline names two options.
  EXPECT_EQ(Loaded.OptionCount, 3);
  EXPECT_EQ(Loaded.MaxLevel, 3);
  EXPECT_EQ(workspace.OptionNames[2], "B");
  ResetLoadedData();
}

TEST(WeightsFileWriterTest, AnOutlineWithoutFeaturesEndsTheTopLevelListAtOnce) {
  // Separator, option count 0, then the 0 ending the empty feature list.
  EXPECT_EQ(BuiltBytes("options: []\n").substr(44), HexBytes("1A 00 00"));
}

}  // namespace
