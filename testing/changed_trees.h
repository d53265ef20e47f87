// Test support: random pairs of outlines, before and after a panel changed
// the tree once values were entered. Leaves are inserted, removed, moved in
// their list and to other parents and levels, renamed, written in another
// case; inner features are renamed, moved, emptied or given children;
// options are added, removed, reordered and renamed in case. A rename or a
// move to another parent says `was:` (the old name, or the whole old path)
// half of the time.
//
// What each new leaf and option should take is worked out by following
// every feature through the changes made to it, not from paths: a feature
// keeps its values when it still stands below what its parent was (or at
// the top as before) under its old name or a `was` of it, or when a `was`
// lists its whole old path.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ChangedTree {
  std::string OldOutline;  // YAML
  std::string NewOutline;  // YAML, now and then in the flat form
  int OldOptions = 0;
  int NewOptions = 0;
  int OldLeaves = 0;
  std::vector<int> LeafSource;    // per new leaf: the old leaf whose values it takes, or -1
  std::vector<int> OptionSource;  // per new option: the old option, or -1
  std::string Changes;            // what was done, for failure messages
};

ChangedTree RandomChangedTree(unsigned seed);

// Values for the old tree, leaf by leaf and option by option, in random
// whole numbers (now and then outside 0 to 100, as files may hold them).
std::vector<std::int16_t> RandomValues(const ChangedTree& change, unsigned seed);

// Those values moved by hand to the new tree: 0 for a new leaf or option.
std::vector<std::int16_t> MovedByHand(const ChangedTree& change, const std::vector<std::int16_t>& values);
