// The weights file (.WGT) and the reader that builds the feature tree from
// it. Neither program writes it; console/weights_search.h selects it.
#pragma once

#include "model/feature_tree.h"
#include "platform/byte_file.h"

struct Workspace {
  Text WeightsFileName;
  Text ValuesFileName;
  OptionList OptionNames;
};

extern const Text WeightsFileBanner;  // 43 characters, "VORNWGT data file." first
constexpr std::uint8_t HeaderSeparator = 0x1A;

// Reads the file named by WeightsFileName (opened for reading only).
void LoadWeightsFile(Workspace& workspace);

// Reads the file as LoadWeightsFile does, byte for byte and failure for
// failure, into the option names and OptionCount, but keeps of the features
// only their shapes, in file order (pre-order): no tree is built, and
// TreeRoot and MaxLevel stay as they are. For a run that scores the values
// files and shows no feature: the tree's nodes are most of the memory, and
// of the time, that a load takes. Where `names` is given, the features'
// names go there too, packed in the same order, as ReadNode would read them.
void LoadWeightsShapes(Workspace& workspace, FeatureShapes& shapes, FeatureNames* names = nullptr);

// Reads one node record with its children and following siblings; `length` is
// the name length the caller has already read. A loop, not a recursion.
void ReadNode(ByteFile& file, std::uint8_t length, FeatureNode* node);

// Reads one option list into `list` and sets OptionCount. A count above 9
// ends the program with run-time error 201.
void ReadOptionList(ByteFile& file, OptionList& list);
