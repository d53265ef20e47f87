/*
 * Turns indented lines into linked nodes in Loaded, and finds nodes there by name. While building,
 * the path from the top to the latest node decides whether a line becomes a sibling, a child or
 * the root.
 */
#include "testing/tree_builder.h"

#include <gtest/gtest.h>

FeatureNode* BuildTree(const std::vector<std::string>& outline) {
  std::vector<FeatureNode*> path;  // path[k]: the latest node at level k + 1
  for (const std::string& line : outline) {
    const std::size_t blanks = line.find_first_not_of(' ');
    const int level = static_cast<int>(blanks / 2) + 1;
    // A line may go deeper by one level at most, so its parent is already on the path.
    if (blanks == std::string::npos || blanks % 2 != 0 ||
        level > static_cast<int>(path.size()) + 1) {
      ADD_FAILURE() << "bad outline line \"" << line << "\"";
      return Loaded.TreeRoot;
    }
    const Text name = line.substr(blanks);
    FeatureNode* previous = static_cast<int>(path.size()) >= level ? path[level - 1] : nullptr;
    FeatureNode* node;
    if (previous != nullptr) {
      node = AddSibling(previous, name);
    } else if (level > 1) {
      node = AddChild(path[level - 2], name);
    } else {
      node = Loaded.TreeRoot = InitNode(NewNode(), name);
    }
    // Drops the deeper nodes of the finished branch, so later children go below this node.
    path.resize(level - 1);
    path.push_back(node);
  }
  return Loaded.TreeRoot;
}

FeatureNode* NodeNamed(const std::string& name) {
  for (FeatureNode* node = Loaded.TreeRoot; node != nullptr; node = NextInPreorder(node)) {
    if (node->Name == name) return node;
  }
  ADD_FAILURE() << "no node named \"" << name << "\"";
  return nullptr;
}
