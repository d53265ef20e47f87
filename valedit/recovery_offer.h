// The way back for values kept in a recovery file (valedit/recovery_file.h):
// when the editor starts on a values file that has a recovery file written
// after it (or when the file is new), it says so on the screen and offers
// to take it. A yes makes the recovery file's values the session's unsaved
// changes, which the next save writes; a no leaves both files as they are,
// and the offer comes again at the next start, until a save makes the
// values file the newer one. A recovery file that does not fit the loaded
// tree (one kept for a tree that has changed since) is never taken: the
// screen names the command that carries its values over.
#pragma once

#include "valedit/outline_view.h"

// Offers the newest such recovery file of the view's values file, once the
// values file is loaded or created.
void OfferRecoveryFile(OutlineView& view);
