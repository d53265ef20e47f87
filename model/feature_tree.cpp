#include "model/feature_tree.h"

#include <deque>

LoadedData Loaded;

namespace {

// Chunked storage: addresses stay valid while it grows.
struct TreeStorage {
  std::deque<FeatureNode> Nodes;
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
  storage = TreeStorage{};
}

FeatureNode* NewNode() { return &Storage().Nodes.emplace_back(); }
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
  const FeatureNode* const boundary = start->Parent;
  while (node != boundary) {
    if (node->NextSibling != nullptr) return node->NextSibling;
    node = node->Parent;
  }
  return nullptr;
}
