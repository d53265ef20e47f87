#include "model/outline.h"

#include "model/text.h"

namespace {
bool ChildrenShown(const FeatureNode* node) {
  return node->FirstChild != nullptr && node->Level < Loaded.VisibleDepth;
}
}  // namespace

FeatureNode* NextVisible(FeatureNode* node) {
  if (ChildrenShown(node)) return node->FirstChild;
  for (FeatureNode* climb = node; climb != nullptr; climb = climb->Parent) {
    if (climb->NextSibling != nullptr) return climb->NextSibling;
  }
  return nullptr;
}

FeatureNode* PreviousVisible(FeatureNode* node) {
  if (FeatureNode* previous = node->PrevSibling) {
    if (previous->FirstChild != nullptr && node->Level < Loaded.VisibleDepth) {
      return LastVisible(previous->FirstChild);
    }
    return previous;
  }
  return node->Parent;
}

// Each list is left from its parent's LastChild, so a long child list costs
// nothing; LastChild is at worst a node before the end, and the walk goes on
// from there. The top-level list has no parent and is walked, but
// PreviousVisible only ever asks for a child list.
FeatureNode* LastVisible(FeatureNode* node) {
  for (;;) {
    if (node->Parent != nullptr && node->Parent->LastChild != nullptr) {
      node = node->Parent->LastChild;
    }
    while (node->NextSibling != nullptr) node = node->NextSibling;
    if (!ChildrenShown(node)) return node;
    node = node->FirstChild;
  }
}

FeatureNode* FindByName(FeatureNode* start, const Text& name) {
  if (name.empty()) return nullptr;
  const Text wanted = UpperCase(name);
  for (FeatureNode* node = start; node != nullptr; node = NextInWalk(node, start)) {
    if (node->Name.size() == wanted.size() && UpperCase(node->Name) == wanted) return node;
  }
  return nullptr;
}
