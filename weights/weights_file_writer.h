// The bytes of a weights file for an outline: the program's banner, the
// separator, the option names, then the features in pre-order, each record
// followed by its children and its next sibling, every list ended by a 0.
#pragma once

#include <string>

#include "platform/byte_file.h"
#include "weights/outline.h"

// The outline must have passed ReadOutline without errors: non-empty names,
// texts of at most 255 bytes, at most 9 options and texts, levels that go at
// most one deeper from feature to feature, starting at 1.
std::string WeightsFileBytesOf(const Outline& outline);

// The same bytes written to `file` as they are made, for ReplaceFile
// (platform/file_replace.h). Answers 0 or the error of the first write that
// failed.
int WriteWeightsFile(ByteFile& file, const Outline& outline);

// The bytes the fields of a feature give (its Record aside): the name with
// both length bytes, the notes, the weight and the option texts.
std::string RecordBytesOf(const OutlineFeature& feature);
std::string OptionListBytesOf(const std::vector<std::string>& texts);
