// The journal of a write in place: before a file is written over where it
// stands, its old bytes are put in a journal beside it and flushed to disk,
// and the journal goes once the file is whole again. A process killed in
// between leaves the journal, and the next run puts the old bytes back, so
// that the file is again whole as it was before that save.
//
// The journal of "d/JURY1.VAL" is "d/.JURY1.VAL.journal": which file it
// belongs to (device, inode and owner), the kind of file ("VAL", from its
// name), the file's old length and bytes, a checksum of all that, and
// whether the save is done. It is written under a temporary name and
// appears under its own only when it is complete on disk. The process that
// writes the file holds a lock on its journal, so that nobody else takes a
// journal of a running save for a left-over one. Once the new bytes are on
// disk the journal is marked done before it is removed, so that a journal
// whose removal failed never undoes a save that succeeded.
//
// A journal is applied only when it is the program's own: a regular file,
// not reached through a link, that belongs to the user who runs the
// program or to root, for a file of the kind it records, with the device,
// inode and owner it records. Any other is set aside: left where it
// stands, named in the notice, and never in the way of a save.
#pragma once

#include <vector>

#include "platform/text_type.h"

struct SaveJournal {
  int Descriptor = -1;  // the journal, locked while the file is written
  Text Name;
};

// Puts the bytes of the open file `file` (the target, no link) into a
// journal beside `target`. Answers 0, EBUSY when a journal of the file
// already stands there that another save is writing, EEXIST when one that
// is not applied (set aside) holds the journal's name, or the errno that
// stopped it; then no journal is left behind.
int BeginJournal(SaveJournal& journal, const Text& target, int file);

// Writes the old bytes from the journal back into `file` and cuts it to
// their length: 0, or the errno of the failure.
int PutBackFromJournal(const SaveJournal& journal, int file);

// Marks the journal done once the new bytes are on disk: from then on it is
// never applied, even where its removal fails. 0, or the errno.
int CommitJournal(const SaveJournal& journal);

// Removes the journal: the file is whole, new or old.
void EndJournal(SaveJournal& journal);

// True when a save of the program's own is writing `target` in place right
// now: its journal stands there, locked.
bool AnotherSaveRuns(const Text& target);

enum class RollBackOutcome : unsigned char {
  NothingToDo,  // no journal, or one of a save still running, or of a file since replaced
  Restored,     // a torn file was put back as it was before its save
  Failed,       // a left-over journal could not be applied (Error says why)
  SetAside,     // a journal that is not the program's own, or not of this file: left alone
};

struct RolledBackSave {
  Text File;  // the file the journal belongs to
  RollBackOutcome Outcome = RollBackOutcome::NothingToDo;
  int Error = 0;  // for Failed: errno, or EBADMSG for a damaged journal
  Text Journal;   // for SetAside: the journal, and why it is not applied
  Text Problem;
};

// Undoes the interrupted save of `target` (no link) whose journal a process
// that no longer runs left beside it. A journal of a file that has since
// been replaced by another is removed. Busy is true when a running process
// is writing the file in place right now.
RolledBackSave RollBackInterruptedSave(const Text& target, bool* busy = nullptr);

// The same for every journal in `directory`; the files restored or failed.
std::vector<RolledBackSave> RollBackJournalsIn(const Text& directory);

// "JURY1.VAL: an interrupted save was undone." or "JURY1.VAL may be half
// written by an interrupted save: REASON", for a message; the same after
// the file's name, for a message that shows the name in its own way.
Text RollBackNotice(const RolledBackSave& save);
Text RollBackNoticeAfterName(const RolledBackSave& save);
