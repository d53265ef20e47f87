/*
 * Builds one group per parent by a counting sort: number the groups, count their members, turn the
 * counts into offsets into Members, then fill the places and add up the weights.
 */
#include "engine/sibling_groups.h"

SiblingGroups GroupSiblings(const std::vector<Feature>& features) {
  SiblingGroups groups;
  const std::size_t count = features.size();
  groups.GroupOf.assign(count, -1);
  groups.Children.assign(count, -1);
  if (count == 0) return groups;
  // Parents in pre-order: the top level, then each inner feature.
  groups.Groups.push_back({});
  for (std::size_t f = 0; f < count; ++f) {
    if (features[f].Leaf >= 0) continue;
    // Read before the push, so the size is the new group's index; 0 is taken by the top level.
    groups.Children[f] = static_cast<std::int32_t>(groups.Groups.size());
    SiblingGroup group;
    group.Parent = static_cast<std::int32_t>(f);
    groups.Groups.push_back(group);
  }
  for (std::size_t f = 0; f < count; ++f) {
    const std::int32_t parent = features[f].Parent;
    const std::int32_t g = parent < 0 ? 0 : groups.Children[static_cast<std::size_t>(parent)];
    groups.GroupOf[f] = g;
    ++groups.Groups[static_cast<std::size_t>(g)].Count;
  }
  std::int32_t next = 0;
  for (SiblingGroup& group : groups.Groups) {
    group.First = next;
    next += group.Count;
    // Serves as the fill position below, which brings it back to the full count.
    group.Count = 0;
  }
  groups.Members.resize(count);
  std::vector<bool> negative(groups.Groups.size(), false);
  for (std::size_t f = 0; f < count; ++f) {
    SiblingGroup& group = groups.Groups[static_cast<std::size_t>(groups.GroupOf[f])];
    groups.Members[static_cast<std::size_t>(group.First + group.Count++)] = static_cast<std::int32_t>(f);
    group.Sum += features[f].Weight;
    // Noted apart because the sum can hide it: 5 and -2 still add up to 3.
    if (features[f].Weight < 0) negative[static_cast<std::size_t>(groups.GroupOf[f])] = true;
  }
  for (std::size_t g = 0; g < groups.Groups.size(); ++g) {
    SiblingGroup& group = groups.Groups[g];
    group.Rescalable = !negative[g] && group.Count >= 2 && group.Sum > 0;
  }
  return groups;
}
