// Why vornval does not take a file as the values file of the weights file
// it loaded: the file is no regular file (never written), or it is not a
// values file, or not one of this tree (taken only with --force).
#pragma once

#include "model/values_file.h"

// The line to show, without the program's name; empty when the file is
// taken. `forceDoes` tells what --force would do ("replaces it"); null for
// a command that only reads the file and has no --force.
Text ValuesFileRefusal(const Text& name, const ValuesFileCheck& check, const Text& weightsFile, bool force,
                       const char* forceDoes);
