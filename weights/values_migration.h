// How the values entered for one tree follow it into a changed tree. A
// values file holds one value per leaf and option by position, so a changed
// tree would put them on other features. The plan instead gives every leaf
// of the new tree the values of the old leaf with the same path of names,
// compared as the editor's search compares names (a to z taken as A to Z),
// and every option those of the old option with the same name:
//
// - a feature's `was` says where it stood before (outline.h). It counts only
//   where the old tree has no feature of the feature's own name in that
//   place, so a `was` left in the outline after the move does no harm;
// - a leaf or an option without a match is new: its values are 0;
// - an old leaf or option that nothing takes is removed;
// - where a leaf could take the values of two old leaves, or two leaves (or
//   options) would take those of one, nothing can be moved: the plan lists
//   the conflicts. Leaves (or options) that have the same paths in the same
//   order on both sides stay where they are, even with such names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "weights/outline.h"

// How many new and removed leaves a summary names.
constexpr std::size_t ListedLeaves = 8;

struct MigrationPlan {
  int OldOptions = 0;  // values per leaf in a file for the old tree
  int NewOptions = 0;
  std::int64_t OldLeaves = 0;
  std::int64_t NewLeaves = 0;
  std::vector<std::int64_t> LeafSource;     // per new leaf: the old leaf whose values it takes, or -1
  std::vector<int> OptionSource;            // per new option: the old option (from 0), or -1
  std::vector<std::int64_t> RemovedLeaves;  // old leaves that nothing takes, in tree order
  std::vector<int> RemovedOptions;
  // For messages: the paths of the first ListedLeaves new and removed
  // leaves, and the names of every new and removed option, in UTF-8.
  std::vector<std::string> NewLeafPaths;
  std::vector<std::string> RemovedLeafPaths;
  std::vector<std::string> NewOptionNames;
  std::vector<std::string> RemovedOptionNames;
  // Why the values cannot follow; the plan must not be used when there are
  // any. A place in the new outline where there is one (Line 0: none).
  std::vector<Diagnostic> Conflicts;
};

MigrationPlan PlanMigration(const Outline& old, const Outline& now);

// True when every value stays where it is, in every file.
bool MovesNothing(const MigrationPlan& plan);

// The values file for the new tree, from one that fits the old tree
// (FitsTree, values_fit.h): its
// header as it stands (owner text and all), then the values as the plan
// moves them, 0 where a leaf or an option is new.
std::string MigratedValues(const MigrationPlan& plan, const std::string& bytes);

// What moving did, for a line about one file: the leaves that keep their
// values, the new leaves and options, and the removed ones, each removed
// leaf with the values it had in `bytes` (the file for the old tree).
std::string MigrationSummary(const MigrationPlan& plan, const std::string& bytes);
