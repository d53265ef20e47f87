#include "valedit/editor_run.h"

#include <cstdio>

#include "console/interrupted_saves.h"
#include "console/keys.h"
#include "console/status_line.h"
#include "console/text_field.h"
#include "console/title_screen.h"
#include "console/weights_search.h"
#include "model/file_names.h"
#include "model/text.h"
#include "model/values_file.h"
#include "platform/directory.h"
#include "platform/file_name_text.h"
#include "platform/screen.h"
#include "platform/terminal.h"
#include "valedit/editor_save.h"
#include "valedit/file_refusal.h"
#include "valedit/key_help.h"
#include "valedit/navigation.h"
#include "valedit/recovery_file.h"
#include "valedit/recovery_offer.h"
#include "valedit/review.h"

namespace {

// Asks until a usable name is typed or the field ends with Alt-Q. The name
// always gets ".VAL", so a refused name comes back with it. The field holds
// code page 437; the file system gets the name in UTF-8.
void AskNewValuesFileName(OutlineView& view) {
  const TerminatorSets terminators{MakeCodeSet({Key::Enter}), MakeCodeSet({Key::AltQ})};
  Text typed;
  for (;;) {
    const bool modified = Loaded.Modified;
    EditText(25, 10, "VORN .VAL Filename: ", typed, 8, terminators);
    Loaded.Modified = modified;
    typed = CutText(UpperCase(typed) + ".VAL");
    view.Files.ValuesFileName = DiskName(typed);
    if (IsQuitKey() || FileNameUsable(view.Files.ValuesFileName)) return;
  }
}

// The owner text asked for in place of the loaded file's: a change that the
// next save writes, announced as such.
void ChangeOwnerText(const Text& owner) {
  const Text previous = OwnerText;
  OwnerText = owner;
  Loaded.Modified = true;
  ShowPressAnyKey("Owner text \"" + previous + "\" becomes \"" + owner + "\"");
}

}  // namespace

Text OpenValuesFile(OutlineView& view, const Text& valuesFile, const std::optional<Text>& owner, bool force) {
  view.DisplayKind = 1;
  Loaded.TreeRoot = nullptr;
  view.Files.WeightsFileName.clear();
  view.Files.ValuesFileName.clear();
  UndoInterruptedSaves();
  if (IsQuitKey() || !FinishMigrationsOnScreen() || IsQuitKey()) return Text();
  FindWeightsFile(view.Files);
  if (IsQuitKey()) return Text();
  RememberWeightsFile(view);
  DirectorySearch search;
  Text found;
  bool exists = false;
  if (!valuesFile.empty()) {
    exists = FindEntryByName(valuesFile, found);
    view.Files.ValuesFileName = exists ? found : valuesFile;
  } else if (FindFirst(search, "*.VAL", found)) {
    view.Files.ValuesFileName = found;
    exists = true;
  } else {
    AskNewValuesFileName(view);
    if (IsQuitKey()) return Text();
  }
  const ValuesFileCheck check = exists ? CheckValuesFile(view.Files.ValuesFileName) : ValuesFileCheck{};
  // A link that leads nowhere yet stands for a new file: the save makes it.
  if (check.Fit == ValuesFileFit::Missing) exists = false;
  if (!valuesFile.empty()) {
    const Text refusal =
        ValuesFileRefusal(view.Files.ValuesFileName, check, view.Files.WeightsFileName, force, "opens it all the same");
    if (!refusal.empty()) {
      SetQuitKey();
      return refusal;
    }
  }
  RememberValuesFileOnDisk(view);
  if (exists) {
    LoadValuesFile(view.Files, FileAccess::ReadOnly);
    OfferRecoveryFile(view);
    if (owner && *owner != OwnerText) ChangeOwnerText(*owner);
  } else {
    if (owner) OwnerText = *owner;
    ShowPressAnyKey("Creating " + NameOnScreen(view.Files.ValuesFileName));
    if (TreePresent()) CreateTreeValues(Loaded.TreeRoot);
    if (!IsQuitKey()) OfferRecoveryFile(view);
    if (owner) OwnerText = *owner;
  }
  Loaded.CurrentOption = 1;
  view.Mode = UpdateMode;
  return Text();
}

Text StartEditor(const Text& valuesFile, const std::optional<Text>& owner, bool force) {
  SetEditorTerminators();
  RescueUnsavedValuesOnSignals();
  return OpenValuesFile(View, valuesFile, owner, force);
}

void EditLoop() {
  InitView(View);
  do {
    ViewStep(View);
    if (LastKey.CharCode != 0) {
      OutlineCharKey(View);
    } else {
      OutlineCommandKey(View);
    }
  } while (!IsQuitKey());
  ClearScreen();
}

void AskSaveAtEnd(OutlineView& view) {
  bool askedBefore = false;
  while (Loaded.Modified) {
    if (askedBefore) ClearStatusLine();  // the failure message goes
    askedBefore = true;
    if (!AskYesNo(1, 25, "Save " + NameOnScreen(view.Files.ValuesFileName))) return;
    SaveInEditor(view);
  }
}

int RunEditor(const Text& valuesFile, const std::optional<Text>& owner, bool force) {
  ShowTitleScreen();
  if (!IsQuitKey()) ShowKeyHelp();
  if (!IsQuitKey()) {
    const Text refusal = StartEditor(valuesFile, owner, force);
    if (!refusal.empty()) {
      RestoreTerminal();
      std::fprintf(stderr, "vornval: %s\n", refusal.c_str());
      return 1;
    }
  }
  if (!IsQuitKey()) {
    EditLoop();
    if (Loaded.Modified) AskSaveAtEnd(View);
  }
  return 0;
}
