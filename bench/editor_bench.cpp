// The cost of a key in the values editor, on a tree of 100 leaves and on one
// of 1,000,000 top-level leaves: the same scripted session of 10,000 keys
// (arrows, PgUp, PgDn, Tab, Enter and values typed) runs in-process on each,
// and the time per key of both is printed with their ratio. Loading and
// saving the 1,000,000-leaf values file are timed too, and its values as a
// sheet (vornval --export and the reading of --import).
//
//   editor_bench [DIR]   (DIR: a scratch directory for the files, made anew)

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "console/keys.h"
#include "console/text_field.h"
#include "console/weights_search.h"
#include "model/values_file.h"
#include "platform/bios.h"
#include "platform/keyboard.h"
#include "platform/run_error.h"
#include "platform/screen.h"
#include "testing/program_state.h"
#include "testing/weights_writer.h"
#include "valedit/editor_run.h"
#include "valedit/values_sheet.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int SessionKeys = 10000;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void ResetRun() {
  ResetSharedState();
  ResetEditorState();
}

// Three Dels empty any field before a value is typed, so every entry is in
// range whatever the field held.
void QueueSession() {
  const std::uint8_t del = Key::Del;
  struct Step {
    bool Extended;
    std::uint8_t Code;
  };
  const Step cycle[] = {
      {true, Key::Down}, {true, Key::Down}, {false, Key::Tab},  {true, del},
      {true, del},       {true, del},       {false, '4'},       {false, '2'},
      {false, Key::Tab}, {true, Key::PgDn}, {true, Key::Down},  {true, Key::PgUp},
      {true, Key::Up},   {false, Key::Tab}, {true, del},        {true, del},
      {true, del},       {false, '9'},      {false, Key::Enter}, {true, Key::PgDn},
  };
  constexpr int CycleLength = sizeof cycle / sizeof cycle[0];
  static_assert(SessionKeys % CycleLength == 0);
  for (int i = 0; i < SessionKeys; ++i) {
    const Step& step = cycle[i % CycleLength];
    if (step.Extended) {
      QueueExtendedKey(step.Code);
    } else {
      QueueCharacterKey(step.Code);
    }
  }
  QueueExtendedKey(Key::AltQ);
}

struct SessionFigures {
  double LoadWeights, LoadValues, Session, Save, SaveInPlace, Export, Import;
  std::size_t SheetBytes;
  int ValuesEntered;  // leaves given a value, to show the session did its work
  Text LastFeature;   // where the cursor ended
};

int LeavesWithValues() {
  int count = 0;
  for (FeatureNode* node = Loaded.TreeRoot; node != nullptr; node = NextInPreorder(node)) {
    if (IsLeaf(node) && (*node->Values)[1] != 0) ++count;
  }
  return count;
}

SessionFigures RunSession(int leaves) {
  WriteFileBytes("BENCH.WGT", WideWeightsFileBytes(leaves, {"A", "B"}));
  WriteFileBytes("BENCH.VAL", ValuesFileBytes("bench", std::vector<std::int16_t>(2 * leaves, 0)));
  ResetRun();
  SessionFigures figures{};

  // The editor's start-up, step by step, to time the two loads.
  SetEditorTerminators();
  View.DisplayKind = 1;
  auto start = Clock::now();
  FindWeightsFile(View.Files);
  figures.LoadWeights = SecondsSince(start);
  View.Files.ValuesFileName = "BENCH.VAL";
  start = Clock::now();
  LoadValuesFile(View.Files);
  figures.LoadValues = SecondsSince(start);
  Loaded.CurrentOption = 1;
  View.Mode = UpdateMode;

  QueueSession();
  start = Clock::now();
  EditLoop();
  figures.Session = SecondsSince(start);
  if (QueuedCodes() != 0) std::fprintf(stderr, "editor_bench: keys left over\n");
  figures.ValuesEntered = LeavesWithValues();
  figures.LastFeature = View.CurrentNode->Name;

  start = Clock::now();
  const SaveResult saved = SaveValuesFile(View.Files);
  figures.Save = SecondsSince(start);
  if (saved.Code != 0) RunError(saved.Code, "SaveValuesFile in BENCH.VAL");
  // With a second name the file is written in place, behind its journal.
  std::filesystem::create_hard_link("BENCH.VAL", "BENCH.LNK");
  start = Clock::now();
  const SaveResult inPlace = SaveValuesFile(View.Files);
  figures.SaveInPlace = SecondsSince(start);
  if (inPlace.Code != 0) RunError(inPlace.Code, "SaveValuesFile in BENCH.VAL");
  std::filesystem::remove("BENCH.LNK");

  start = Clock::now();
  const std::string sheet = SheetText(View.Files.OptionNames, true);
  figures.Export = SecondsSince(start);
  figures.SheetBytes = sheet.size();
  start = Clock::now();
  const SheetReading reading = ReadSheet(sheet, View.Files.OptionNames);
  figures.Import = SecondsSince(start);
  if (!reading.Faults.empty() || reading.Values.size() != 2u * leaves) {
    std::fprintf(stderr, "editor_bench: the sheet does not read back\n");
  }
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  InstallMemoryGuard();
  const std::filesystem::path directory = argc > 1 ? argv[1] : "bench-editor";
  std::filesystem::remove_all(directory);
  std::filesystem::create_directories(directory);
  std::filesystem::current_path(directory);

  const SessionFigures small = RunSession(100);
  const SessionFigures large = RunSession(1000000);
  const double smallKey = small.Session / (SessionKeys + 1) * 1e6;
  const double largeKey = large.Session / (SessionKeys + 1) * 1e6;

  std::printf("values editor, %d keys in-process (arrows, PgUp, PgDn, Tab, Enter, values):\n",
              SessionKeys + 1);
  std::printf("  %9d leaves: %8.2f us per key (%d values entered, ended on %s)\n", 100,
              smallKey, small.ValuesEntered, small.LastFeature.c_str());
  std::printf("  %9d leaves: %8.2f us per key (%d values entered, ended on %s)\n", 1000000,
              largeKey, large.ValuesEntered, large.LastFeature.c_str());
  std::printf("  ratio large / small: %.2f (should stay under 2)\n", largeKey / smallKey);
  std::printf("1,000,000-leaf files:\n");
  std::printf("  load weights file: %.3f s\n", large.LoadWeights);
  std::printf("  load values file:  %.3f s (should stay under 1 s)\n", large.LoadValues);
  std::printf("  save values file:  %.3f s (should stay under 1 s)\n", large.Save);
  std::printf("  save it in place:  %.3f s (a second name: its old bytes to a journal first)\n",
              large.SaveInPlace);
  std::printf("  export as a sheet: %.3f s (%.1f MB of CSV)\n", large.Export, large.SheetBytes / 1e6);
  std::printf("  read the sheet:    %.3f s\n", large.Import);
  std::filesystem::current_path("..");
  std::filesystem::remove_all(directory);
  return 0;
}
