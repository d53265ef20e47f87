/*
 * Feeds arbitrary bytes to the sheet reader and records where its answer breaks the rules for
 * refused and accepted sheets. Each call reloads the same small tree from a weights file on disk,
 * because the readers work on the global Loaded data. An accepted sheet is then stored in that
 * tree, exported and read again, and both readings must agree. A refused sheet is a normal result,
 * not a fault of the reader.
 */
#include "fuzz/sheet_harness.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "model/values_file.h"
#include "model/weights_file.h"
#include "testing/weights_writer.h"
#include "valedit/values_sheet.h"

namespace {

WeightsFixtureNode Leaf(const std::string& name) { return {name, "", 50, {}, {}}; }

// In outline order the leaves are the two under the first feature, " Comfort ", "A > B" and the
// last feature: five leaves with three options, so a full sheet holds 15 values.
WeightsFixture FixedFixture() {
  WeightsFixture fixture;
  fixture.Options = {"Aurora", "Brisa, \"B\"", "\x82t\x82"};
  WeightsFixtureNode cost{"Cost \x9B", "", 40, {}, {Leaf("Price, new"), Leaf("Up\"keep\"")}};
  WeightsFixtureNode deep{"\x01", "", 10, {}, {{"Inner", "", 50, {}, {Leaf("A > B")}}}};
  fixture.Features = {cost, Leaf(" Comfort "), deep, Leaf("\x8E\x99")};
  return fixture;
}

// The fixed weights file, written once into a private directory and read
// anew for every input (other harnesses in the same process reset the tree).
const std::string& FixedWeightsPath() {
  static const std::string* const path = [] {
    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string directory = std::string(base) + "/vorn-sheet-fuzz-XXXXXX";
    if (mkdtemp(directory.data()) == nullptr) {
      std::perror("vorn fuzz: mkdtemp");
      std::abort();
    }
    auto* file = new std::string(directory + "/SHEET.WGT");
    WriteFileBytes(*file, WeightsFileBytes(FixedFixture()));
    // Runs at normal exit. The file goes first, since rmdir removes only an empty directory; the
    // path string is never freed, so it can still be read here.
    std::atexit([] {
      unlink(FixedWeightsPath().c_str());
      rmdir(FixedWeightsPath().substr(0, FixedWeightsPath().rfind('/')).c_str());
    });
    return file;
  }();
  return *path;
}

// Ends the previous tree, so node pointers kept from before this call are dead afterwards.
Workspace LoadFixedTree() {
  ResetLoadedData();
  ResetValuesFileState();
  Workspace files;
  files.WeightsFileName = FixedWeightsPath();
  LoadWeightsFile(files);
  return files;
}

std::size_t LeafCount() {
  std::size_t count = 0;
  for (const FeatureNode* node = Loaded.TreeRoot; node != nullptr; node = NextInPreorder(node)) {
    if (IsLeaf(node)) ++count;
  }
  return count;
}

void Expect(bool condition, const std::string& fault, InputResult& result) {
  if (!condition) result.Faults.push_back(fault);
}

}  // namespace

InputResult ReadSheetInput(const std::uint8_t* data, std::size_t size) {
  InputResult result;
  // No values file is read for a sheet, so the outcome stays "not read".
  result.Values.Code = -1;
  const Workspace files = LoadFixedTree();
  const std::string input(reinterpret_cast<const char*>(data), size);
  const SheetReading reading = ReadSheet(input, files.OptionNames);

  if (!reading.Faults.empty()) {
    Expect(reading.Values.empty(), "a refused sheet gives values", result);
    Expect(reading.Faults.size() <= MaxSheetFaults, "more faults than the reader names", result);
    for (const SheetFault& fault : reading.Faults) {
      Expect(fault.Row >= 1 && fault.Column >= 1 && !fault.Message.empty(),
             "a fault at " + std::to_string(fault.Row) + ":" + std::to_string(fault.Column) + ": " + fault.Message,
             result);
    }
    return result;
  }
  Expect(reading.Values.size() == LeafCount() * Loaded.OptionCount,
         std::to_string(reading.Values.size()) + " values for an accepted sheet", result);
  for (std::int16_t value : reading.Values) {
    Expect(value >= 0 && value <= 100, "the value " + std::to_string(value) + " was accepted", result);
  }
  // Values of a wrong count or range stop here and never reach the tree.
  if (!result.Faults.empty()) return result;

  CreateTreeValues(Loaded.TreeRoot);
  PutSheetValues(reading.Values);
  const std::string exported = SheetText(files.OptionNames, true);
  const SheetReading again = ReadSheet(exported, files.OptionNames);
  // The message is built even when the check holds, so the first fault may be looked up only when
  // there is one.
  Expect(again.Faults.empty(), "the exported sheet is refused: " +
                                   (again.Faults.empty() ? std::string() : again.Faults[0].Message),
         result);
  Expect(again.Values == reading.Values, "the exported sheet reads back to other values", result);
  return result;
}

// With no values the flag is false and the cells come out empty.
std::string FixedTreeSheet(const std::vector<std::int16_t>& values) {
  const Workspace files = LoadFixedTree();
  CreateTreeValues(Loaded.TreeRoot);
  PutSheetValues(values);
  return SheetText(files.OptionNames, !values.empty());
}
