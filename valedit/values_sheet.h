// One evaluator's values as a spreadsheet (CSV): a header "feature" and the
// option names, then one row per leaf in outline order, its path from the
// top ("Cost > Price") and one whole number per option. Names are written
// as the UTF-8 glyphs the screen shows for their bytes. Both directions
// work on the loaded tree and its OptionCount.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/feature_tree.h"

// The leaves in outline order, each with its path from the top: the names
// of its features joined by " > ", in UTF-8. Built as the walk goes, so a
// row costs the length of its path, however deep the tree.
struct LeafPathWalk {
  FeatureNode* Leaf = nullptr;  // null after the last leaf
  std::string Path;
  std::vector<std::size_t> Lengths;  // Lengths[level]: the path's length up to that level
};

void FirstLeaf(LeafPathWalk& walk);  // the first leaf of the loaded tree
void NextLeaf(LeafPathWalk& walk);

// The sheet of the loaded tree. With `values`, each leaf's ValueArray gives
// its cells; without, every value cell is empty (a sheet to fill in).
std::string SheetText(const OptionList& optionNames, bool values);

// A fault of a sheet: row and column count from 1, the header being row 1,
// as a spreadsheet numbers them.
struct SheetFault {
  std::int64_t Row;
  std::int64_t Column;
  std::string Message;
};

// What reading a sheet gave: the values of every leaf in outline order,
// OptionCount of them per leaf (only when there is no fault), or the faults
// found. Reading stops at the first fault that makes the rows after it
// meaningless (the header, a missing, extra or renamed row, broken CSV)
// and after MaxSheetFaults faults.
struct SheetReading {
  std::vector<std::int16_t> Values;
  std::vector<SheetFault> Faults;
  bool ReadAsWindows1252 = false;  // the sheet is not UTF-8 and was read as Windows-1252
  // The rows whose notes or option texts (the "# notes" and "# text:"
  // columns) differ from the leaf's: import reads values only, so those
  // edits do not reach the files.
  std::vector<std::int64_t> IgnoredTextRows;
};

constexpr std::size_t MaxSheetFaults = 20;

// Reads a sheet against the loaded tree: the header must name the options
// in order, every row the next leaf, and each value cell must hold a whole
// number from 0 to 100 or nothing (0). Empty rows at the end are ignored;
// a UTF-8 byte-order mark at the start is skipped.
SheetReading ReadSheet(const std::string& csv, const OptionList& optionNames);

// The values that ReadSheet gave put on the leaves of the loaded tree, each
// leaf getting a ValueArray when it has none.
void PutSheetValues(const std::vector<std::int16_t>& values);
