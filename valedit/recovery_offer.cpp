/*
 * Looks up a recovery file, checks it against the loaded tree, and loads its values into the
 * shared state only after a yes; the view's own file names stay as they were.
 */
#include "valedit/recovery_offer.h"

#include "console/notice_screen.h"
#include "console/status_line.h"
#include "model/recovery_files.h"
#include "model/values_file.h"
#include "platform/file_paths.h"
#include "platform/screen.h"

void OfferRecoveryFile(OutlineView& view) {
  const Text& valuesFile = view.Files.ValuesFileName;
  const Text recovery = NewerRecoveryFile(valuesFile);
  if (recovery.empty()) return;
  const Text& weightsFile = view.Files.WeightsFileName;
  // This check must come before the load: values are read by position, so those of another tree
  // would land on the wrong leaves.
  if (CheckValuesFile(recovery).Fit != ValuesFileFit::Fits) {
    ShowNotice({recovery + " holds values that were not saved, but it does not fit " + weightsFile +
                    ": it was kept for the tree they were entered for.",
                "'vornwgt migrate OLD.WGT " + weightsFile + " " + recovery +
                    "', OLD.WGT being that tree, carries them over; the next start then offers them."},
               "Recovery file left as it is");
    return;
  }
  const bool exists = IdentityOf(valuesFile).Exists;
  WriteNotice({recovery + " holds values that were not saved: it was written " +
                   (exists ? "after " + valuesFile + " was last saved." : "for " + valuesFile + ", which was never saved."),
               "Taken, its values become the unsaved changes of this session, and a save writes them to " +
                   valuesFile + ". Not taken, both files stay as they are."});
  const bool take = AskYesNo(1, 25, "Take the values of " + recovery);
  ClearScreen();
  if (!take) return;
  // The recovery name goes into a copy, so that view.Files still names the values file and a later
  // save writes there.
  Workspace kept = view.Files;
  kept.ValuesFileName = recovery;
  LoadValuesFile(kept, FileAccess::ReadOnly);
  // Marks the values as unsaved though no key changed them; without it WriteRecoveryFile would
  // return 0 and keep nothing when a signal ends the session.
  Loaded.Modified = true;
}
