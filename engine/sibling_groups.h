// The lists of siblings of the feature tree: what the sensitivity moves one
// weight within, and what the sampling of weights draws anew, each list as
// a whole with its sum kept.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/analysis.h"

struct SiblingGroup {
  std::int32_t Parent = -1;  // the feature above, -1 for the top level
  std::int32_t First = 0;    // the first member's place in SiblingGroups::Members
  std::int32_t Count = 0;
  std::int64_t Sum = 0;      // of the members' weights
  // Every weight at least 0, at least two members and a sum above 0: the
  // weights can be spread anew over the members with the sum kept.
  bool Rescalable = false;
};

struct SiblingGroups {
  // In the pre-order of their parents, the top level first, so a group comes
  // after the group that holds its parent.
  std::vector<SiblingGroup> Groups;
  std::vector<std::int32_t> Members;   // feature indices, each group's in sibling order
  std::vector<std::int32_t> GroupOf;   // per feature: the group it is a member of
  std::vector<std::int32_t> Children;  // per feature: the group of its children, -1 for a leaf
};

SiblingGroups GroupSiblings(const std::vector<Feature>& features);
