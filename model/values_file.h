// The values file (.VAL): one evaluator's values for every leaf and option.
#pragma once

#include "model/feature_tree.h"
#include "model/weights_file.h"
#include "platform/byte_file.h"
#include "platform/file_replace.h"

extern Text OwnerText;                // stored in the header of every file written
extern const Text DefaultOwnerText;   // what OwnerText holds at program start
extern const Text ValuesFileBanner;   // 43 characters, "VORNVAL data file." first

void ResetValuesFileState();  // OwnerText back to DefaultOwnerText

ValueArray* InitValueArray(ValueArray* array);  // entries 1..OptionCount := 0

// The walks over every leaf reached from `node` (its subtree and following
// siblings, in pre-order), ignoring VisibleDepth. Loops, not recursions.
// WriteTreeValues answers 0, or WriteFaultCode at the first failed write.
int WriteTreeValues(ByteFile& file, FeatureNode* node);
void ReadTreeValues(ByteFile& file, FeatureNode* node);  // reuses a leaf's array
void CreateTreeValues(FeatureNode* node);

// What a save came to (platform/file_replace.h).
using SaveResult = ReplaceResult;

// Writes the whole file named by ValuesFileName through ReplaceFile: under a
// temporary name in the same directory, flushed to disk and then renamed
// over the old one (keeping its permission bits, owner and group, and a
// symbolic link as a link), so that a save that fails part-way leaves the
// previous contents whole. A file that cannot be replaced so (other hard
// links, a directory the user may not write) is written in place, its old
// bytes put back when that fails. Modified := false on success; a failure
// leaves Modified and the old file as they were.
SaveResult SaveValuesFile(Workspace& workspace);

// Reads the whole file named by ValuesFileName. The editor opens its own
// file for reading and writing, so that a file it could not save is refused
// at once; the calculator reads only.
void LoadValuesFile(Workspace& workspace, FileAccess access = FileAccess::ReadWrite);

// Reads only the header of that file: OwnerText := its owner text. The
// values, which need not fit the loaded tree, are not read.
void LoadValuesOwner(Workspace& workspace, FileAccess access = FileAccess::ReadWrite);
