// The outline of the bytes of a weights file, for `vornwgt show`. It takes
// exactly what the programs' reader takes (model/weights_file.h) and keeps,
// besides the tree, the two things of the bytes that the tree does not hold:
// the count of every feature's text list and the byte that marks it.
#pragma once

#include <string>

#include "weights/outline.h"

// False, with `problem` set, for bytes the reader refuses: a file that ends
// too soon, or an option list of more than 9. The banner and the separator
// are not examined; bytes after the top-level list are not read.
bool OutlineOfWeightsFile(const std::string& bytes, Outline& outline, std::string& problem);
