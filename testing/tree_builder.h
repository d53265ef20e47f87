// Test support: feature trees built in code, linked as the weights reader
// links them.
#pragma once

#include <string>
#include <vector>

#include "model/feature_tree.h"

// Builds the tree from an outline, one node a line, two leading blanks per
// level below the top: {"Cost", "  Price", "  Upkeep", "Quality"}. Sets
// TreeRoot and raises MaxLevel as AddChild does; returns TreeRoot.
FeatureNode* BuildTree(const std::vector<std::string>& outline);

// The first node in pre-order with exactly this name; fails the test and
// answers null when there is none.
FeatureNode* NodeNamed(const std::string& name);
