// The values file (.VAL): one evaluator's values for every leaf and option.
#pragma once

#include "model/feature_tree.h"
#include "model/values_layout.h"
#include "model/weights_file.h"
#include "platform/byte_file.h"
#include "platform/file_replace.h"

extern Text OwnerText;                // stored in the header of every file written
extern const Text DefaultOwnerText;   // what OwnerText holds at program start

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
// over the old one (keeping its permission bits, owner, group and extended
// attributes, and a symbolic link as a link), so that a save that fails
// part-way leaves the previous contents whole. A file that cannot be
// replaced so (other hard links, a directory the user may not write) is
// written in place behind a journal, its old bytes put back when that
// fails. Modified := false on success; a failure leaves Modified and the
// old file as they were. The signals that end a program wait until both
// the file and Modified tell the same.
SaveResult SaveValuesFile(Workspace& workspace);

// The whole values file, header and values, written straight to an open
// file with write(2): it takes no memory and no lock, so that a signal
// handler may call it. Answers 0 or the errno of the failed write.
int WriteValuesFileTo(int descriptor);

// Reads the whole file named by ValuesFileName, opened with `access`.
void LoadValuesFile(Workspace& workspace, FileAccess access = FileAccess::ReadWrite);

// Reads only the header of that file: OwnerText := its owner text. The
// values, which need not fit the loaded tree, are not read.
void LoadValuesOwner(Workspace& workspace, FileAccess access = FileAccess::ReadWrite);

// What stands under a values file's name, measured against the loaded tree
// and OptionCount. Nothing but the header is read, and nothing is opened
// that could block.
enum class ValuesFileFit : unsigned char {
  Missing,        // no file: none, or a link that leads nowhere yet
  Fits,           // a values file of exactly the size the tree needs
  NotRegular,     // a directory, FIFO, device or socket (Kind says which)
  NotValuesFile,  // shorter than 47 bytes, or without the banner's length and separator
  OtherTree,      // a whole header, but not the size the tree needs
  Unreadable,     // it cannot be opened to read (Error says why)
};

struct ValuesFileCheck {
  ValuesFileFit Fit = ValuesFileFit::Missing;
  Text Kind;                 // NotRegular: "it is a FIFO"
  std::uint64_t Size = 0;    // the file's length
  std::uint64_t Needed = 0;  // OtherTree: what the tree needs with the file's owner text
  int Error = 0;             // Unreadable: errno
};

ValuesFileCheck CheckValuesFile(const Text& name);

// The length of a values file of the loaded tree whose first owner-text
// length byte is `ownerLength`: 47 + L + 2 x OptionCount x leaves.
std::uint64_t ValuesFileSizeFor(std::size_t ownerLength);
