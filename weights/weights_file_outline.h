// The outline of the bytes of a weights file, for `vornwgt show`. It takes
// exactly what the programs' reader takes (model/weights_file.h) and keeps,
// besides the tree, what of the bytes the tree does not hold: the count of
// every feature's text list and the byte that marks it, and, where a file
// holds them, records whose bytes the fields do not give (Record), the byte
// after the banner and bytes after the top-level list.
#pragma once

#include <string>

#include "weights/outline.h"

// False, with `problem` set, for bytes the reader refuses: a file that ends
// too soon, or an option list of more than 9. The banner and the separator
// are not examined; bytes after the top-level list are not read.
bool OutlineOfWeightsFile(const std::string& bytes, Outline& outline, std::string& problem);

// One feature record alone, from its name's first length byte to the end of
// its option texts, as the reader takes it; false unless `bytes` are exactly
// one record. Sets the fields, not Record or Level.
bool FeatureOfRecord(const std::string& bytes, OutlineFeature& feature, std::string& problem);

// One option list alone, its count first; false unless `bytes` are exactly one.
bool OptionsOfList(const std::string& bytes, std::vector<std::string>& options, std::string& problem);
