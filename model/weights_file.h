// The weights file (.WGT) and the reader that builds the feature tree from
// it. Neither program writes it; console/weights_search.h selects it.
#pragma once

#include "model/feature_tree.h"
#include "platform/byte_file.h"
#include "platform/run_status.h"

struct Workspace {
  Text WeightsFileName;
  Text ValuesFileName;
  OptionList OptionNames;
};

extern const Text WeightsFileBanner;  // 43 characters, "VORNWGT data file." first
constexpr std::uint8_t HeaderSeparator = 0x1A;

// The readers answer 0 or the failure at which they stopped, with the code
// and place of the run-time error report ("ReadNode in PANEL.WGT"; 201 at
// "ReadOptionList" for more than 9 options), and change nothing of the
// program-wide records. `directory` is the directory the name is looked up
// in (AT_FDCWD: the current one). OptionCount is that of the last option
// list read, which for a file whose features carry option texts is theirs.

// The tree, built from the nodes of the program's storage: `root` is set
// to its top-level chain, and stays as it was for a file without features.
RunStatus ReadWeightsTree(int directory, const Text& name, OptionList& optionNames, std::uint8_t& optionCount,
                          FeatureNode*& root);

// What a run that scores or names features needs of the file, and no tree:
// the tree's nodes are most of the memory, and of the time, that a load
// takes.
struct WeightsShapes {
  std::uint8_t OptionCount = 0;
  OptionList OptionNames;
  FeatureShapes Shapes;  // in file order (pre-order)
  FeatureNames Names;    // packed in the same order, where asked for
};
RunStatus ReadWeightsShapes(int directory, const Text& name, bool withNames, WeightsShapes& weights);

// Reads the file named by WeightsFileName (opened for reading only) into
// the loaded tree; a failure ends the program with the run-time error
// report.
void LoadWeightsFile(Workspace& workspace);

// Reads the file as LoadWeightsFile does, byte for byte and failure for
// failure, into the option names and OptionCount, but keeps of the features
// only their shapes, in file order (pre-order): no tree is built, and
// TreeRoot and MaxLevel stay as they are. For a run that scores the values
// files and shows no feature: the tree's nodes are most of the memory, and
// of the time, that a load takes. Where `names` is given, the features'
// names go there too, packed in the same order, as ReadNode would read them.
void LoadWeightsShapes(Workspace& workspace, FeatureShapes& shapes, FeatureNames* names = nullptr);

