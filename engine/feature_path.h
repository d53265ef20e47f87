// A feature named by its path from the top: the names of its ancestors,
// then its own. A path shares the names above its last with the path of
// the feature's parent, so that the paths of every feature of a tree
// 100,000 levels deep take one name each, and the names are written out
// only where a face shows them.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <vector>

#include "platform/text_type.h"

struct PathLink;

struct FeaturePath {
  std::shared_ptr<const PathLink> Last;  // null for the empty path

  FeaturePath() = default;
  FeaturePath(std::initializer_list<Text> names);  // a path written out, from the top
  explicit FeaturePath(const std::vector<Text>& names);

  bool empty() const { return Last == nullptr; }
  std::size_t size() const;
  const Text& back() const;            // the feature's own name; the path is not empty
  std::vector<Text> Names() const;     // from the top down
};

struct PathLink {
  Text Name;
  FeaturePath Above;
  std::size_t Length;
  // Lets go of the links above one after another: a path 100,000 names
  // long would otherwise be freed in as many nested calls.
  ~PathLink();
};

// The path of a child named `name` of the feature at `above`.
FeaturePath ChildPath(const FeaturePath& above, const Text& name);

// The names one after another: "Cost > Price".
Text PathText(const FeaturePath& path);

bool operator==(const FeaturePath& a, const FeaturePath& b);
bool operator!=(const FeaturePath& a, const FeaturePath& b);
bool operator<(const FeaturePath& a, const FeaturePath& b);  // by the names, from the top
