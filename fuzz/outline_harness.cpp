/*
 * Sends an outline through the writer and back by two routes. ReadOutlineInput builds weights
 * bytes, loads them with the programs' reader and walks the tree in Loaded beside the outline,
 * then turns the same bytes into an outline again and rebuilds them. ReadWeightsInputAndShow
 * starts from weights bytes instead and holds the two readers to the same verdict. CompareTree has
 * to run before another reading replaces Loaded.
 */
#include "fuzz/outline_harness.h"

#include <string>

#include "model/feature_tree.h"
#include "weights/outline_checks.h"
#include "weights/outline_reader.h"
#include "weights/outline_writer.h"
#include "weights/weights_file_outline.h"
#include "weights/weights_file_writer.h"

namespace {

void Expect(bool condition, const std::string& fault, InputResult& result) {
  if (!condition) result.Faults.push_back(fault);
}

// Compares only the texts given; list entries beyond them are not looked at. The list counts from
// 1, so texts[0] meets list[1].
bool SameTexts(const OptionList& list, const std::vector<std::string>& texts) {
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (list[static_cast<int>(i) + 1] != texts[i]) return false;
  }
  return true;
}

// The tree the reader built against the outline the file was written from.
void CompareTree(const Outline& outline, const Workspace& workspace, InputResult& result) {
  Expect(Loaded.OptionCount == FinalOptionCount(outline), "the option count read is not the outline's", result);
  Expect(SameTexts(workspace.OptionNames, outline.Options), "the option names read are not the outline's", result);
  std::size_t index = 0;
  for (const FeatureNode* node = Loaded.TreeRoot; node != nullptr && result.Faults.empty();
       node = NextInPreorder(node), ++index) {
    // Stops before FeatureAt would be asked for a feature past the last one.
    if (index == FeatureCount(outline)) {
      result.Faults.push_back("the reader finds more features than the outline has");
      return;
    }
    const OutlineFeature feature = FeatureAt(outline, index);
    const std::string where = "feature " + std::to_string(index + 1);
    Expect(node->Name == feature.Name && node->Notes == feature.Notes && node->Weight == feature.Weight,
           where + " reads back with another name, note or weight", result);
    Expect(node->Level == feature.Level, where + " reads back at another level", result);
    Expect((node->OptionTexts != nullptr) == feature.HasTexts &&
               (node->OptionTexts == nullptr || SameTexts(*node->OptionTexts, feature.Texts)),
           where + " reads back with other texts", result);
  }
  // The walk also ends early at a fault, and a short count then says nothing.
  Expect(index == FeatureCount(outline) || !result.Faults.empty(), "the reader finds fewer features", result);
}

}  // namespace

InputResult ReadOutlineInput(const std::uint8_t* data, std::size_t size) {
  InputResult result;
  result.Weights.Code = -1;
  result.Values.Code = -1;
  Outline outline;
  OutlineReport report;
  ReadOutline(std::string(reinterpret_cast<const char*>(data), size), outline, report);
  if (!report.Errors.empty()) return result;  // refused: nothing would be written
  // What this adds to the report is not read here; only a crash inside it would show.
  CheckOutline(outline, report);
  const std::string bytes = WeightsFileBytesOf(outline);
  Workspace workspace;
  // Replaces the whole result set up above; the values code comes back as -1 again.
  result = LoadWeightsBytes(bytes, workspace);
  if (result.Weights.Code != 0) {
    result.Faults.push_back("the written file does not read back: run-time error " +
                            std::to_string(result.Weights.Code) + " at " + result.Weights.Place);
  }
  if (!result.Faults.empty()) return result;
  CompareTree(outline, workspace, result);

  Outline shown;
  std::string problem;
  Expect(OutlineOfWeightsFile(bytes, shown, problem), "show refuses the written file: " + problem, result);
  if (!result.Faults.empty()) return result;
  Outline again;
  OutlineReport againReport;
  ReadOutline(OutlineYaml(shown), again, againReport);
  Expect(againReport.Errors.empty(), "the shown outline has errors", result);
  // The first test is repeated so that no file is built from an outline with errors.
  Expect(againReport.Errors.empty() && WeightsFileBytesOf(again) == bytes, "the shown outline builds other bytes",
         result);
  return result;
}

InputResult ReadWeightsInputAndShow(const std::uint8_t* data, std::size_t size) {
  InputResult result = ReadWeightsInput(data, size);
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  Outline outline;
  std::string problem;
  const bool shown = OutlineOfWeightsFile(bytes, outline, problem);
  Expect(shown == (result.Weights.Code == 0),
         shown ? "show takes a file the reader refuses" : "show refuses a file the reader takes: " + problem, result);
  if (!shown || !result.Faults.empty()) return result;
  Outline again;
  OutlineReport report;
  ReadOutline(OutlineYaml(outline), again, report);
  if (!report.Errors.empty()) {
    result.Faults.push_back("the outline show prints has errors: " + FormatDiagnostic("shown", report.Errors[0]));
    return result;
  }
  // A difference in the first 44 bytes is no fault. substr throws on shorter text, and only bytes
  // that both readers took get here.
  Expect(WeightsFileBytesOf(again).substr(44) == bytes.substr(44), "show, then build, changes the bytes", result);
  return result;
}
