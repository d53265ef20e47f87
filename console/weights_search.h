// Start-up of both programs: the first weights file of the directory.
#pragma once

#include "model/weights_file.h"

// Selects the first "*.WGT" entry of the current directory and loads it.
// With none, shows "No .WGT file found." with the press-any-key hint, waits
// for a key and sets the quit key; nothing is loaded.
void FindWeightsFile(Workspace& workspace);
