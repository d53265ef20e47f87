// The recovery files beside the values files: "JURY1.VAL.save", or
// "JURY1.VAL.save.1" to ".save.9" where an earlier one stood, each a whole
// values file that the editor wrote when its session ended before a save (a
// signal, the loss of the terminal, or a weights file changed under it).
// Their names do not end in ".VAL", so no search for values files meets
// them; they are found here.
#pragma once

#include <vector>

#include "platform/text_type.h"

struct RecoveryFile {
  Text Name;        // "JURY1.VAL.save"
  Text ValuesFile;  // "JURY1.VAL"
  bool Newer = false;  // written after its values file was last written, or that file is gone
};

// The recovery files of the current directory (regular files only), in
// byte order of their names.
std::vector<RecoveryFile> RecoveryFilesHere();
// The same in `directory` (a descriptor, or AT_FDCWD).
std::vector<RecoveryFile> RecoveryFilesIn(int directory);

// The most recently written recovery file of `valuesFile` that is newer
// than it; empty when there is none.
Text NewerRecoveryFile(const Text& valuesFile);
