/*
 * Carries the values of an old tree over to a changed one. PlanMigration finds for every new leaf
 * and option the old one it takes its values from, or -1, and records removals and conflicts;
 * MigratedValues then copies the 16-bit values by that plan, and MigrationSummary describes it in
 * words. Leaves are numbered in pre-order, and the value of a leaf and option lies at index leaf *
 * option count + option, so the plan must be used with a file that fits the old tree. Conflicts do
 * not stop MigratedValues; a leaf or option without a source gets zeros.
 */
#include "weights/values_migration.h"

#include <unordered_map>

#include "model/stored_text.h"
#include "model/text.h"
#include "model/values_layout.h"
#include "weights/outline_text.h"

namespace {

// The places of the old tree: every distinct path of names, folded, gets a
// number; a path is found one name at a time from its parent's number.
constexpr std::int64_t TopPlace = -1;  // the parent of the top-level features
constexpr std::int64_t NoPlace = -2;   // not a place of the old tree

// With the top-level feature "A" as place 0, the path "A > B" is the step {0, "B"}, so a path of
// any length costs one name per step.
struct PlaceStep {
  std::int64_t Parent;
  std::string Name;  // folded
  bool operator==(const PlaceStep& other) const { return Parent == other.Parent && Name == other.Name; }
};

struct PlaceStepHash {
  std::size_t operator()(const PlaceStep& step) const {
    // Multiplying the parent's number spreads neighbouring small numbers over many bits, so the
    // same name below different parents seldom lands on the same hash.
    return std::hash<std::string>()(step.Name) ^ (std::hash<std::int64_t>()(step.Parent) * 0x9E3779B97F4A7C15ull);
  }
};

// Features whose paths are equal after folding share one place. LeavesAt and FirstLeaf grow
// together with Steps, so that a place's number is its index in both; LeafPlace is indexed by leaf
// number instead.
struct OldPlaces {
  std::unordered_map<PlaceStep, std::int64_t, PlaceStepHash> Steps;
  std::vector<std::int64_t> LeavesAt;   // per place: how many old leaves have that path
  std::vector<std::int64_t> FirstLeaf;  // per place: the first of them
  std::vector<std::int64_t> LeafPlace;  // per old leaf
};

std::int64_t Find(const OldPlaces& places, std::int64_t parent, const std::string& name) {
  // Below an unknown parent nothing can be known, so NoPlace passes down a whole path or subtree.
  if (parent == NoPlace) return NoPlace;
  const auto found = places.Steps.find({parent, UpperCase(name)});
  return found == places.Steps.end() ? NoPlace : found->second;
}

// Walks the features in pre-order with the value `Of` gives each one, kept
// per level so that each feature sees its parent's.
template <typename Value, typename Of>
void WalkWithParents(const Outline& outline, Value top, Of of) {
  std::vector<Value> above;
  for (std::size_t i = 0; i < FeatureCount(outline); ++i) {
    // Cuts the list back to the ancestors, so that its last entry is the parent's. With levels 1,
    // 2, 2 the second level-2 feature finds two entries, keeps one and sees the level-1 feature,
    // not its sibling. Levels must start at 1 and rise by at most one at a time; otherwise resize
    // would fill the gap with zeros that pass for a parent's value.
    above.resize(static_cast<std::size_t>(LevelAt(outline, i) - 1));
    above.push_back(of(i, above.empty() ? top : above.back()));
  }
}

OldPlaces PlacesOf(const Outline& old) {
  OldPlaces places;
  places.Steps.reserve(FeatureCount(old));
  WalkWithParents(old, TopPlace, [&](std::size_t i, std::int64_t parent) {
    // Offers the next free number, but try_emplace leaves an existing entry alone: siblings "Cost"
    // and "COST" both get the number of the first.
    const auto [step, added] = places.Steps.try_emplace({parent, UpperCase(std::string(FeatureName(old, i)))},
                                                        static_cast<std::int64_t>(places.LeavesAt.size()));
    if (added) {
      places.LeavesAt.push_back(0);
      places.FirstLeaf.push_back(-1);
    }
    const std::int64_t place = step->second;
    if (OutlineIsLeaf(old, i)) {
      // The size of LeafPlace is this leaf's number only until the push below, so the order of the
      // two lines matters.
      if (places.LeavesAt[place]++ == 0) places.FirstLeaf[place] = static_cast<std::int64_t>(places.LeafPlace.size());
      places.LeafPlace.push_back(place);
    }
    return place;
  });
  return places;
}

// Where a feature of the new tree stood in the old one: under its own name
// below its parent's place, else where its `was` (if any) says.
std::int64_t PlaceBefore(const OldPlaces& places, std::int64_t parent, std::string_view name,
                         const FormerPlace* former) {
  // `parent` is where the new parent stood in the old tree. Once a renamed group is found through
  // its `was`, its children are therefore found under their own names.
  const std::int64_t own = Find(places, parent, std::string(name));
  if (own != NoPlace || former == nullptr || former->Names.empty()) return own;
  // A single name means a rename below the same parent; a whole path is followed from the top,
  // which also covers a feature that moved to another group.
  if (!former->WholePath) return Find(places, parent, former->Names[0]);
  std::int64_t place = TopPlace;
  for (const std::string& name : former->Names) place = Find(places, place, name);
  return place;
}

// For messages: the features' parents, and a feature's path of names.
std::vector<std::int64_t> ParentsOf(const Outline& outline) {
  std::vector<std::int64_t> parents(FeatureCount(outline));
  // Each feature hands its own index down as the value, so its children receive it as their
  // parent; top-level features receive -1.
  WalkWithParents(outline, std::int64_t{-1}, [&](std::size_t i, std::int64_t parent) {
    parents[i] = parent;
    return static_cast<std::int64_t>(i);
  });
  return parents;
}

std::string PathOf(const Outline& outline, const std::vector<std::int64_t>& parents, std::int64_t feature) {
  constexpr int ShownNames = 10;  // of a deeper path, the last ones
  std::string path;
  for (int shown = 0; feature >= 0; feature = parents[feature], ++shown) {
    // Names are gathered from the feature upwards. A path of exactly ten names ends the loop
    // before this test; with twelve, the last ten are shown after "... > ".
    if (shown == ShownNames) return "'... > " + path + "'";
    path = OutlineTextOf(std::string(FeatureName(outline, static_cast<std::size_t>(feature)))) + (path.empty() ? "" : " > " + path);
  }
  return "'" + path + "'";
}

std::vector<std::int64_t> LeafFeatures(const Outline& outline) {
  std::vector<std::int64_t> leaves;
  for (std::size_t i = 0; i < FeatureCount(outline); ++i) {
    if (OutlineIsLeaf(outline, i)) leaves.push_back(static_cast<std::int64_t>(i));
  }
  return leaves;
}

// Finds the old place of each new leaf, then gives each old leaf to at most one new leaf. The
// paths and parents are built only when the leaves differ, as they serve the messages alone.
void PlanLeaves(const Outline& old, const Outline& now, MigrationPlan& plan) {
  const OldPlaces places = PlacesOf(old);
  std::vector<std::int64_t> newPlaces;
  std::size_t formers = 0;  // the next of now.Formers, which are in feature order
  WalkWithParents(now, TopPlace, [&](std::size_t i, std::int64_t parent) {
    const FormerPlace* former = nullptr;
    // Moves past the entries of all features up to i, so the list is read once alongside the walk.
    // This relies on its being in feature order.
    while (formers < now.Formers.size() && now.Formers[formers].Feature <= i) {
      if (now.Formers[formers++].Feature == i) former = &now.Formers[formers - 1];
    }
    const std::int64_t place = PlaceBefore(places, parent, FeatureName(now, i), former);
    if (OutlineIsLeaf(now, i)) newPlaces.push_back(place);
    // Groups return their place too, because their children are looked up below it.
    return place;
  });
  plan.OldLeaves = static_cast<std::int64_t>(places.LeafPlace.size());
  plan.NewLeaves = static_cast<std::int64_t>(newPlaces.size());
  plan.LeafSource.assign(newPlaces.size(), -1);
  // The same places in the same order mean that each leaf keeps its number. This must come before
  // the conflict checks: two old leaves with the same path, unchanged in the new tree, would
  // otherwise be reported as ambiguous.
  if (newPlaces == places.LeafPlace) {
    for (std::int64_t leaf = 0; leaf < plan.NewLeaves; ++leaf) plan.LeafSource[leaf] = leaf;
    return;
  }
  const std::vector<std::int64_t> oldParents = ParentsOf(old);
  const std::vector<std::int64_t> newParents = ParentsOf(now);
  const std::vector<std::int64_t> oldLeaves = LeafFeatures(old);
  const std::vector<std::int64_t> newLeaves = LeafFeatures(now);
  // Per old leaf, the new leaf that takes its values, or -1.
  std::vector<std::int64_t> takenBy(places.LeafPlace.size(), -1);
  for (std::int64_t leaf = 0; leaf < plan.NewLeaves; ++leaf) {
    const std::int64_t place = newPlaces[leaf];
    // The place can be known and still hold no old leaf, when a former group has become a leaf;
    // there are no values to take then.
    if (place == NoPlace || places.LeavesAt[place] == 0) continue;
    const StoredFeature& feature = StoredFeatureAt(now, static_cast<std::size_t>(newLeaves[leaf]));
    const std::string path = PathOf(now, newParents, newLeaves[leaf]);
    const std::int64_t source = places.FirstLeaf[place];
    const std::string oldPath = PathOf(old, oldParents, oldLeaves[source]);
    if (places.LeavesAt[place] > 1) {
      plan.Conflicts.push_back({feature.Position, path + " could take the values of any of the " +
                                                      std::to_string(places.LeavesAt[place]) + " old leaves " +
                                                      oldPath});
    } else if (takenBy[source] >= 0) {
      // The earlier new leaf keeps the values. The later one is left without a source, and the
      // conflict is reported at its position.
      const StoredFeature& first = StoredFeatureAt(now, static_cast<std::size_t>(newLeaves[takenBy[source]]));
      plan.Conflicts.push_back({feature.Position, path + " and " + PathOf(now, newParents, newLeaves[takenBy[source]]) +
                                                      " (line " + std::to_string(first.Position.Line) +
                                                      ") would both take the values of the old leaf " + oldPath});
    } else {
      takenBy[source] = leaf;
      plan.LeafSource[leaf] = source;
    }
  }
  for (std::int64_t leaf = 0; leaf < plan.NewLeaves; ++leaf) {
    // Leaves left out because of a conflict are listed here as well, since they have no source
    // either.
    if (plan.LeafSource[leaf] < 0 && plan.NewLeafPaths.size() < ListedLeaves) {
      plan.NewLeafPaths.push_back(PathOf(now, newParents, newLeaves[leaf]));
    }
  }
  for (std::int64_t leaf = 0; leaf < plan.OldLeaves; ++leaf) {
    if (takenBy[leaf] >= 0) continue;
    // RemovedLeaves is complete while the paths stop at ListedLeaves, but both grow in the same
    // order, so path i belongs to removed leaf i. MigrationSummary depends on that.
    plan.RemovedLeaves.push_back(leaf);
    if (plan.RemovedLeafPaths.size() < ListedLeaves) plan.RemovedLeafPaths.push_back(PathOf(old, oldParents, oldLeaves[leaf]));
  }
}

// The options whose values a file holds: the names of the option list, as
// far as they go; an option beyond them (where texts raise the count) has
// no name and is known by its place alone.
struct OptionSide {
  int Count;
  std::vector<std::string> Folded;  // per named option
};

OptionSide OptionsOf(const Outline& outline) {
  OptionSide side{FinalOptionCount(outline), {}};
  // Both limits are needed: texts can raise the count above the number of names, and the list is
  // never read past its end.
  for (int option = 0; option < side.Count && option < static_cast<int>(outline.Options.size()); ++option) {
    side.Folded.push_back(UpperCase(outline.Options[option]));
  }
  return side;
}

// A quoted name, or "#N" for an option without one.
std::string OptionName(const Outline& outline, int option) {
  if (option < static_cast<int>(outline.Options.size())) return QuotedText(outline.Options[option]);
  std::string name(1, '#');  // appended: GCC 12 warns falsely about "#" + std::string
  name += std::to_string(option + 1);
  return name;
}

// The old options a new one could take the values of: those of its name, or
// for an option without a name the one in its place if that has none either.
std::vector<int> Candidates(const OptionSide& before, const OptionSide& after, int option) {
  // Named options match by folded name alone, wherever they stand. With two names and a count of 3
  // on both sides, option index 2 has no name and matches old index 2; had the old list named it,
  // there would be no candidate.
  std::vector<int> candidates;
  if (option < static_cast<int>(after.Folded.size())) {
    for (int candidate = 0; candidate < static_cast<int>(before.Folded.size()); ++candidate) {
      if (before.Folded[candidate] == after.Folded[option]) candidates.push_back(candidate);
    }
  } else if (option >= static_cast<int>(before.Folded.size()) && option < before.Count) {
    candidates.push_back(option);
  }
  return candidates;
}

void PlanOptions(const Outline& old, const Outline& now, MigrationPlan& plan) {
  const OptionSide before = OptionsOf(old);
  const OptionSide after = OptionsOf(now);
  plan.OldOptions = before.Count;
  plan.NewOptions = after.Count;
  plan.OptionSource.assign(after.Count, -1);
  // As with the leaves, an unchanged list is settled first, so that two options of the same name
  // do not conflict when nothing about them changed.
  if (before.Count == after.Count && before.Folded == after.Folded) {
    for (int option = 0; option < after.Count; ++option) plan.OptionSource[option] = option;
    return;
  }
  std::vector<int> takenBy(before.Count, -1);
  for (int option = 0; option < after.Count; ++option) {
    const std::vector<int> candidates = Candidates(before, after, option);
    if (candidates.empty()) {
      plan.NewOptionNames.push_back(OptionName(now, option));
      continue;
    }
    const int source = candidates[0];
    if (candidates.size() > 1) {
      // Options carry no position of their own, so the conflict gets an empty one.
      plan.Conflicts.push_back({{}, "option " + OptionName(now, option) + " could take the values of any of the " +
                                        std::to_string(candidates.size()) + " old options " + OptionName(old, source)});
    } else if (takenBy[source] >= 0) {
      plan.Conflicts.push_back({{}, "options " + OptionName(now, takenBy[source]) + " and " + OptionName(now, option) +
                                        " would both take the values of the old option " + OptionName(old, source)});
    } else {
      takenBy[source] = option;
      // Reached only with exactly one candidate that no earlier option has taken, so an old option
      // has at most one new owner.
      plan.OptionSource[option] = source;
    }
  }
  for (int option = 0; option < before.Count; ++option) {
    if (takenBy[option] >= 0) continue;
    plan.RemovedOptions.push_back(option);
    plan.RemovedOptionNames.push_back(OptionName(old, option));
  }
}

// `bytes` must reach beyond OwnerLengthAt, a condition FitsTree also tests. The cast keeps lengths
// above 127 from turning negative.
std::size_t HeaderSize(const std::string& bytes) {
  return ValuesStartFor(static_cast<std::uint8_t>(bytes[OwnerLengthAt]));
}

std::int16_t ValueAt(const std::string& bytes, std::size_t header, std::int64_t index) {
  // Each value takes two bytes: index 5 starts 10 bytes after the header.
  return DecodeWord(reinterpret_cast<const std::uint8_t*>(bytes.data() + header + 2 * index));
}

// "'A', 'B' and 3 more" for the first of `total` items.
std::string Listed(const std::vector<std::string>& items, std::size_t total) {
  std::string list;
  for (const std::string& item : items) list += (list.empty() ? "" : ", ") + item;
  // `items` may hold only the first few: two items of a total of 5 end in "and 3 more".
  if (total > items.size()) list += " and " + std::to_string(total - items.size()) + " more";
  return list;
}

}  // namespace

MigrationPlan PlanMigration(const Outline& old, const Outline& now) {
  MigrationPlan plan;
  PlanLeaves(old, now, plan);
  PlanOptions(old, now, plan);
  SortByPosition(plan.Conflicts);
  return plan;
}

// True only when every leaf and option keeps its number. A leaf renamed in place through its `was`
// still counts as unmoved, because the file stores values by position and holds no names.
bool MovesNothing(const MigrationPlan& plan) {
  if (plan.OldLeaves != plan.NewLeaves || plan.OldOptions != plan.NewOptions) return false;
  for (std::int64_t leaf = 0; leaf < plan.NewLeaves; ++leaf) {
    if (plan.LeafSource[leaf] != leaf) return false;
  }
  for (int option = 0; option < plan.NewOptions; ++option) {
    if (plan.OptionSource[option] != option) return false;
  }
  return true;
}

// The header, owner text included, is copied unchanged; the values follow leaf by leaf, each with
// all new options.
std::string MigratedValues(const MigrationPlan& plan, const std::string& bytes) {
  const std::size_t header = HeaderSize(bytes);
  std::string migrated = bytes.substr(0, header);
  migrated.reserve(header + 2 * static_cast<std::size_t>(plan.NewLeaves) * plan.NewOptions);
  for (const std::int64_t source : plan.LeafSource) {
    for (const int option : plan.OptionSource) {
      std::uint8_t value[2] = {0, 0};
      // The old option count is the step between old leaves. With 2 old options, leaf source 3 and
      // option sources 1 and -1, the new leaf gets old value 3 * 2 + 1 = 7 and then 0.
      if (source >= 0 && option >= 0) EncodeWord(ValueAt(bytes, header, source * plan.OldOptions + option), value);
      migrated.append(reinterpret_cast<const char*>(value), 2);
    }
  }
  return migrated;
}

std::string MigrationSummary(const MigrationPlan& plan, const std::string& bytes) {
  const std::size_t header = HeaderSize(bytes);
  std::int64_t kept = 0;
  for (const std::int64_t source : plan.LeafSource) kept += source >= 0 ? 1 : 0;
  // Counts conflicting leaves as new too, matching NewLeafPaths, which may list only the first of
  // them.
  const std::int64_t added = plan.NewLeaves - kept;
  std::string summary = std::to_string(kept) + (kept == 1 ? " leaf keeps its values" : " leaves keep their values");
  if (added > 0) summary += "; new at 0: " + Listed(plan.NewLeafPaths, static_cast<std::size_t>(added));
  if (!plan.RemovedLeaves.empty()) {
    std::vector<std::string> removed;
    // Goes by the listed paths, not by all removed leaves, so old values are read only for what is
    // shown, as in "'A > B' [5, 0]".
    for (std::size_t i = 0; i < plan.RemovedLeafPaths.size(); ++i) {
      std::string values;
      for (int option = 0; option < plan.OldOptions; ++option) {
        values += (option == 0 ? "" : ", ") +
                  std::to_string(ValueAt(bytes, header, plan.RemovedLeaves[i] * plan.OldOptions + option));
      }
      removed.push_back(plan.RemovedLeafPaths[i] + " [" + values + "]");
    }
    summary += "; removed: " + Listed(removed, plan.RemovedLeaves.size());
  }
  // Option names are not cut off at a limit, so the list's own size is the total and no "more" is
  // added.
  if (!plan.NewOptionNames.empty()) {
    summary += "; new option" + std::string(plan.NewOptionNames.size() == 1 ? "" : "s") + " at 0: " +
               Listed(plan.NewOptionNames, plan.NewOptionNames.size());
  }
  if (!plan.RemovedOptionNames.empty()) {
    summary += "; removed option" + std::string(plan.RemovedOptionNames.size() == 1 ? "" : "s") + ": " +
               Listed(plan.RemovedOptionNames, plan.RemovedOptionNames.size());
  }
  return summary;
}
