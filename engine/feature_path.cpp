#include "engine/feature_path.h"

#include <algorithm>

// The links are made as mutable objects, so that the destructor may take
// the link above out of one it frees.
FeaturePath ChildPath(const FeaturePath& above, const Text& name) {
  FeaturePath path;
  path.Last = std::make_shared<PathLink>(PathLink{name, above, above.size() + 1});
  return path;
}

PathLink::~PathLink() {
  std::shared_ptr<const PathLink> next = std::move(Above.Last);
  while (next != nullptr && next.use_count() == 1) {
    std::shared_ptr<const PathLink> after = std::move(const_cast<PathLink&>(*next).Above.Last);
    next = std::move(after);  // frees the link, which no longer holds the one above
  }
}

FeaturePath::FeaturePath(const std::vector<Text>& names) {
  for (const Text& name : names) *this = ChildPath(*this, name);
}

FeaturePath::FeaturePath(std::initializer_list<Text> names)
    : FeaturePath(std::vector<Text>(names)) {}

std::size_t FeaturePath::size() const { return Last == nullptr ? 0 : Last->Length; }

const Text& FeaturePath::back() const { return Last->Name; }

std::vector<Text> FeaturePath::Names() const {
  std::vector<Text> names(size());
  std::size_t k = names.size();
  for (const PathLink* link = Last.get(); link != nullptr; link = link->Above.Last.get()) {
    names[--k] = link->Name;
  }
  return names;
}

Text PathText(const FeaturePath& path) {
  Text text;
  for (const Text& name : path.Names()) text += (text.empty() ? "" : " > ") + name;
  return text;
}

// Two paths of one tree share their links, so equal paths mostly meet at
// the same link; otherwise the names decide, from the last up.
bool operator==(const FeaturePath& a, const FeaturePath& b) {
  if (a.size() != b.size()) return false;
  const PathLink* x = a.Last.get();
  const PathLink* y = b.Last.get();
  for (; x != y; x = x->Above.Last.get(), y = y->Above.Last.get()) {
    if (x->Name != y->Name) return false;
  }
  return true;
}

bool operator!=(const FeaturePath& a, const FeaturePath& b) { return !(a == b); }

bool operator<(const FeaturePath& a, const FeaturePath& b) {
  const std::vector<Text> x = a.Names(), y = b.Names();
  return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
}
