// The outline of the feature tree on rows 1 to 24, the editor's state record
// and the one step that the editor's key loops repeat.
#pragma once

#include <cstdint>

#include "console/keys.h"
#include "model/feature_tree.h"
#include "model/weights_file.h"
#include "platform/file_paths.h"

// Where the cursor stands on the current line.
constexpr std::uint8_t NameColumn = 0;
constexpr std::uint8_t ValueColumn = 2;

// What the screen shows: the outline, or every option of one leaf.
constexpr std::uint8_t UpdateMode = 1;
constexpr std::uint8_t ValuesMode = 4;

constexpr int OutlineRows = 24;  // row 25 is the status line

// The weights file as the editor loaded it: known by its identity and the
// checksum of its bytes, and held open, so that its bytes can still be
// copied once another program has put a new file in its place.
struct LoadedWeights {
  int Descriptor = -1;
  FileIdentity Identity;
  std::uint64_t Checksum = 0;
};

struct OutlineView {
  std::uint8_t DisplayKind;       // 1: values display
  std::uint8_t Mode;              // UpdateMode or ValuesMode
  Workspace Files;                // file names and option names
  std::uint8_t Column;            // NameColumn or ValueColumn
  std::uint8_t RememberedColumn;  // the column taken again on the next leaf
  FeatureNode* TopNode;           // drawn on row 1; null only for an empty tree
  FeatureNode* CurrentNode;       // under the cursor; null for an empty tree
  std::int16_t CursorX;
  std::int16_t CursorY;
  std::int16_t LineSpacing;       // rows per outline line, 1 to 9
  FileIdentity FileOnDisk;        // the values file as the editor last read or wrote it
  LoadedWeights Tree;             // the weights file its values are entered for
};

// The editor's one view, and the keys that end its value fields and prompts.
extern OutlineView View;
extern TerminatorSets EditorTerminators;

// The state of a fresh run: an empty view, no terminators.
void ResetEditorState();
void SetEditorTerminators();

void InitView(OutlineView& view);
void DrawOutline(OutlineView& view);
void DrawValueRow(const FeatureNode* node);
void ShowViewStatus(const OutlineView& view);
void ShowNotesLine(const OutlineView& view);
void ViewStep(OutlineView& view);
void PlaceCursorX(OutlineView& view);
void SelectAtCursorRow(OutlineView& view);
void AnchorView(OutlineView& view);

// True when the outline opens a value field on the node: a leaf, and there
// are options to give values to.
bool HasValueField(const FeatureNode* node);

// The first column of a node's name, and of its value field, on any row.
// Lines deeper than the screen is wide keep both within column 80: the value
// field of a leaf whose value columns would pass column 80 takes the last
// four columns of the row.
int NameColumnOf(const FeatureNode* node);
int ValueColumnOf(const FeatureNode* node);

// The value of the current option, which the outline shows and edits.
std::int16_t& CurrentValue(FeatureNode* node);
