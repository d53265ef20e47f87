/*
 * Builds the feature tree and walks it in loops, so a very deep chain costs no stack. Nodes and
 * their attached arrays come from one process-wide store and are linked by pointers that own
 * nothing; ResetLoadedData releases them together, which kills every pointer into the old tree.
 * The walks climb back from a finished subtree through Parent, so whoever links nodes must keep it
 * right. The flattened shapes and names are copies and outlive a reset.
 */
#include "model/feature_tree.h"

#include <algorithm>
#include <deque>
#include <new>
#include <vector>

#include "platform/large_block.h"

LoadedData Loaded;

namespace {

// Nodes in large blocks, since a weights file may hold a great many (a
// deque's small blocks cost an allocation per few nodes). Each node is made
// when it is handed out and ended with its block.
class NodeBlocks {
 public:
  NodeBlocks() = default;
  NodeBlocks(const NodeBlocks&) = delete;
  NodeBlocks& operator=(const NodeBlocks&) = delete;
  ~NodeBlocks() { Clear(); }

  // The test for no blocks is needed because UsedInLast is 0 before the first block and after
  // Clear. The parentheses in FeatureNode() zero the numbers and links.
  FeatureNode* Next() {
    if (Blocks.empty() || UsedInLast == BlockNodes) {
      Blocks.push_back(static_cast<FeatureNode*>(AllocateLargeBlock(BlockBytes)));
      UsedInLast = 0;
    }
    return new (Blocks.back() + UsedInLast++) FeatureNode();
  }

  void Clear() {
    for (std::size_t b = 0; b < Blocks.size(); ++b) {
      // Only the last block may be partly used: with three blocks and UsedInLast 5, two full
      // blocks and five nodes are destroyed. Later slots were never constructed.
      const std::size_t used = b + 1 == Blocks.size() ? UsedInLast : BlockNodes;
      for (std::size_t k = 0; k < used; ++k) Blocks[b][k].~FeatureNode();
      ReleaseLargeBlock(Blocks[b], BlockBytes);
    }
    Blocks.clear();
    UsedInLast = 0;
  }

 private:
  static constexpr std::size_t BlockBytes = std::size_t{2} << 20;
  static constexpr std::size_t BlockNodes = BlockBytes / sizeof(FeatureNode);
  std::vector<FeatureNode*> Blocks;
  std::size_t UsedInLast = 0;
};

// Chunked storage: addresses stay valid while it grows.
struct TreeStorage {
  NodeBlocks Nodes;
  std::deque<ValueArray> ValueArrays;
  std::deque<ScoreArray> ScoreArrays;
  std::deque<OptionList> OptionLists;
};

TreeStorage& Storage() {
  static TreeStorage* storage = new TreeStorage;  // lives until the program ends
  return *storage;
}

}  // namespace

void ResetLoadedData() {
  Loaded = LoadedData{};
  Loaded.VisibleDepth = 1;
  TreeStorage& storage = Storage();
  storage.Nodes.Clear();
  storage.ValueArrays.clear();
  storage.ScoreArrays.clear();
  storage.OptionLists.clear();
}

FeatureNode* NewNode() { return Storage().Nodes.Next(); }
ValueArray* NewValueArray() { return &Storage().ValueArrays.emplace_back(); }
ScoreArray* NewScoreArray() { return &Storage().ScoreArrays.emplace_back(); }
OptionList* NewOptionList() { return &Storage().OptionLists.emplace_back(); }

FeatureNode* InitNode(FeatureNode* node, const Text& name) {
  node->Name = CutText(name);
  node->Notes.clear();
  node->Weight = 100;
  node->Values = nullptr;
  node->Scores = nullptr;
  node->OptionTexts = nullptr;
  node->FirstChild = nullptr;
  node->Parent = nullptr;
  node->PrevSibling = nullptr;
  node->NextSibling = nullptr;
  node->Level = 1;
  node->LastChild = nullptr;
  return node;
}

// Adds in front: adding A, B and C lists them as C, B, A. LastChild is therefore set only for the
// first child added.
FeatureNode* AddChild(FeatureNode* node, const Text& name) {
  FeatureNode* child = InitNode(NewNode(), name);
  child->NextSibling = node->FirstChild;
  if (node->FirstChild != nullptr) {
    node->FirstChild->PrevSibling = child;
  } else {
    node->LastChild = child;
  }
  node->FirstChild = child;
  child->Parent = node;
  child->Level = node->Level + 1;
  if (Loaded.MaxLevel < child->Level) Loaded.MaxLevel = child->Level;
  return child;
}

// Overwrites NextSibling, so calling this on a node inside a list would cut off the rest. MaxLevel
// can't grow, as the level is the same.
FeatureNode* AddSibling(FeatureNode* node, const Text& name) {
  FeatureNode* sibling = InitNode(NewNode(), name);
  node->NextSibling = sibling;
  sibling->PrevSibling = node;
  sibling->Parent = node->Parent;
  sibling->Level = node->Level;
  if (sibling->Parent != nullptr) sibling->Parent->LastChild = sibling;
  return sibling;
}

FeatureNode* NextInPreorder(const FeatureNode* node) {
  if (node->FirstChild != nullptr) return node->FirstChild;
  while (node != nullptr) {
    if (node->NextSibling != nullptr) return node->NextSibling;
    node = node->Parent;
  }
  return nullptr;
}

FeatureNode* NextInWalk(const FeatureNode* node, const FeatureNode* start) {
  if (node->FirstChild != nullptr) return node->FirstChild;
  // Stopping at the parent keeps the walk out of that parent's own siblings; for a top-level start
  // this is null.
  const FeatureNode* const boundary = start->Parent;
  while (node != boundary) {
    if (node->NextSibling != nullptr) return node->NextSibling;
    node = node->Parent;
  }
  return nullptr;
}

const FeatureNode* NextInPreorder(const FeatureNode* node, std::int32_t& depth) {
  if (node->FirstChild != nullptr) {
    ++depth;
    return node->FirstChild;
  }
  // Each step up lowers depth: from depth 3 to the grandparent's sibling gives 1. After the last
  // node it is -1.
  while (node != nullptr && node->NextSibling == nullptr) {
    node = node->Parent;
    --depth;
  }
  return node != nullptr ? node->NextSibling : nullptr;
}

FeatureShapes TreeShapes(const FeatureNode* root) {
  FeatureShapes shapes;
  std::int32_t depth = 0;
  for (const FeatureNode* node = root; node != nullptr; node = NextInPreorder(node, depth)) {
    // For A with children B and C, then D, the depths are 0, 1, 1, 0 and Last holds for C and D.
    shapes.push_back({depth, node->Weight, IsLeaf(node), node->NextSibling == nullptr});
  }
  return shapes;
}

FeatureNames TreeNames(const FeatureNode* root) {
  FeatureNames names;
  for (const FeatureNode* node = root; node != nullptr; node = NextInPreorder(node)) {
    const std::size_t length = std::min(node->Name.size(), MaxTextLength);
    // A length of 200 turns negative where char is signed; PackedName reads it as unsigned and
    // gets 200 back.
    names.push_back(static_cast<char>(length));
    names.insert(names.end(), node->Name.begin(), node->Name.begin() + static_cast<std::ptrdiff_t>(length));
  }
  return names;
}
