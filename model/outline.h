// The outline of the feature tree as VisibleDepth limits it, and the search
// by name. The walks follow only the links and levels; they change nothing.
#pragma once

#include "model/feature_tree.h"
#include "platform/text_type.h"

// The node after / before `node` in the outline; null when there is none.
// The children of a node are entered only when its Level is below
// VisibleDepth.
FeatureNode* NextVisible(FeatureNode* node);
FeatureNode* PreviousVisible(FeatureNode* node);

// The last node the outline shows inside the subtree of the parent of the
// sibling list that `node` begins.
FeatureNode* LastVisible(FeatureNode* node);

// The first node in pre-order from `start` on (its subtree, then its
// following siblings with theirs) whose name equals `name` once both are
// upper-cased; hidden nodes count, blanks count. Null when none matches or
// `name` is empty.
FeatureNode* FindByName(FeatureNode* start, const Text& name);
