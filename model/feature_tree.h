// The feature tree in memory and the program-wide settings of the loaded data.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/large_block.h"
#include "platform/text_type.h"

constexpr int MaxOptions = 9;

// Nine 16-bit values, one per option; option i is [i], i from 1 to 9.
struct ValueArray {
  std::int16_t Entries[MaxOptions];
  std::int16_t& operator[](int option) { return Entries[option - 1]; }
  std::int16_t operator[](int option) const { return Entries[option - 1]; }
};

// Nine reals, one per option; option i is [i].
struct ScoreArray {
  double Entries[MaxOptions];
  double& operator[](int option) { return Entries[option - 1]; }
  double operator[](int option) const { return Entries[option - 1]; }
};

// Nine texts, one per option; option i is [i]. Only 1 to OptionCount are used.
struct OptionList {
  Text Entries[MaxOptions];
  Text& operator[](int option) { return Entries[option - 1]; }
  const Text& operator[](int option) const { return Entries[option - 1]; }
};

struct FeatureNode {
  Text Name;
  Text Notes;
  std::int16_t Weight;
  ValueArray* Values;       // leaves only
  ScoreArray* Scores;       // calculator only
  OptionList* OptionTexts;  // null when the weights file gives none
  FeatureNode* FirstChild;
  FeatureNode* Parent;
  FeatureNode* PrevSibling;
  FeatureNode* NextSibling;
  // Depth from 1. Wider than the 16 bits of the original so that chains
  // deeper than 32767 levels keep their levels.
  std::int32_t Level;
  // The last node of the child list, so that the outline reaches the end of
  // a long list at once. AddChild and the weights reader keep it; it may
  // lag behind (or be null) where siblings are linked by hand, and readers
  // then walk on from it to the end of the list.
  FeatureNode* LastChild;
};

// The program-wide settings of the loaded data; one instance per run.
struct LoadedData {
  std::uint8_t OptionCount;
  std::int16_t CurrentOption;
  std::int32_t MaxLevel;
  std::int32_t VisibleDepth;
  FeatureNode* TreeRoot;
  bool Modified;
};

extern LoadedData Loaded;

// The state of a fresh run: no tree, no options, VisibleDepth 1. Releases the
// nodes and attached blocks of an earlier tree.
void ResetLoadedData();

// Storage that lives until the program ends (or ResetLoadedData): nodes and
// the blocks attached to them are never freed one by one.
FeatureNode* NewNode();
ValueArray* NewValueArray();
ScoreArray* NewScoreArray();
OptionList* NewOptionList();

FeatureNode* InitNode(FeatureNode* node, const Text& name);
FeatureNode* AddChild(FeatureNode* node, const Text& name);
// Links a new node with the given name after `node`, the last of its list.
FeatureNode* AddSibling(FeatureNode* node, const Text& name);
inline bool IsLeaf(const FeatureNode* node) { return node->FirstChild == nullptr; }
inline bool HasChildren(const FeatureNode* node) { return node->FirstChild != nullptr; }
inline bool TreePresent() { return Loaded.TreeRoot != nullptr; }

// The node after `node` in pre-order (node, its subtree, its next sibling),
// over the whole tree; null after the last node. A loop, not a recursion.
FeatureNode* NextInPreorder(const FeatureNode* node);

// The node after `node` in the walk that begins at `start`: `start`, its
// subtree, then each following sibling of `start` with its subtree; null
// after the last. `node` must lie in that walk. A loop, not a recursion.
FeatureNode* NextInWalk(const FeatureNode* node, const FeatureNode* start);

// The node after `node` in a pre-order walk of the whole tree (its first
// child, else the next sibling of it or of its nearest ancestor that has
// one), with `depth` (0 for the top level) following the links; null after
// the last node.
const FeatureNode* NextInPreorder(const FeatureNode* node, std::int32_t& depth);

// A feature as the scoring sees it, the features taken in pre-order: its
// depth (0 for the top level), its weight, whether it is a leaf and whether
// it is the last of its sibling list.
struct FeatureShape {
  std::int32_t Depth;
  std::int16_t Weight;
  bool Leaf;
  bool Last;
  bool operator==(const FeatureShape&) const = default;
};
using FeatureShapes = std::vector<FeatureShape, LargeBlockAllocator<FeatureShape>>;

// The shapes of the whole tree from `root` (TreeRoot, or null), in pre-order.
FeatureShapes TreeShapes(const FeatureNode* root);

// The features' names in pre-order, packed one after another: each a length
// byte, then that many bytes of code page 437. What a run that names
// features but needs no tree keeps of them: a few bytes a feature, where a
// node takes some 150.
using FeatureNames = std::vector<char, LargeBlockAllocator<char>>;

// The names of the whole tree from `root` (TreeRoot, or null), in pre-order;
// a name is cut to its first 255 characters, as a file stores it.
FeatureNames TreeNames(const FeatureNode* root);

// The name packed at `at` (a length byte) in FeatureNames.
inline Text PackedName(const char* at) {
  return Text(at + 1, static_cast<unsigned char>(*at));
}
