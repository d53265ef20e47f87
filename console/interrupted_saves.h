// The first thing a screen run does in its directory: undo the saves in
// place that a killed process left half done (platform/save_journal.h),
// telling of each on the status line.
#pragma once

// Undoes them for the values and weights files of the current directory
// (and the files its links lead to); each file restored, or that could not
// be, is named with the press-any-key hint. The key that dismisses such a
// message is in LastKey, the quit key among them.
void UndoInterruptedSaves();

// Rolls forward the migrations that a killed vornwgt left in the current
// directory (platform/migration_record.h). Each one met is told of on the
// cleared screen, with the press-any-key hint below. False, with the quit
// key set, when one is unfinished: the run must not read a values file, and
// the screen has said which command finishes the move.
bool FinishMigrationsOnScreen();
