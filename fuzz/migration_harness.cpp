/*
 * Works out twice where values go when one tree becomes another, and reports differences as
 * faults. The first outline is written as weights-file bytes and read back from them before the
 * plan is made. MapLeaves and MapOptions fill a Mapping that must agree with the plan first on
 * conflicts, then on sources. Values that fit the old tree are then moved, compared word by word,
 * and read again through ReadValuesInput, which leaves the new tree in Loaded for the last walk.
 */
#include "fuzz/migration_harness.h"

#include <map>
#include <optional>
#include <set>
#include <vector>

#include "model/feature_tree.h"
#include "model/stored_text.h"
#include "weights/outline_reader.h"
#include "weights/values_fit.h"
#include "weights/values_migration.h"
#include "weights/weights_file_outline.h"
#include "weights/weights_file_writer.h"

namespace {

using Path = std::vector<std::string>;  // folded names from the top

// Changes only the ASCII letters a to z; other bytes must be equal as they stand to match.
std::string Fold(std::string name) {
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return name;
}

// What the plan should come to, worked out with whole paths.
struct Mapping {
  // Set when a source is ambiguous or wanted twice; the fields below are then not compared with
  // the plan.
  bool Conflict = false;
  // One entry per new leaf in outline order: the number of the old leaf it takes from, counted
  // among leaves from 0, or -1 for none.
  std::vector<std::int64_t> LeafSource;
  std::vector<int> OptionSource;
  std::vector<std::int64_t> Removed;
};

// Each feature's index of its parent, -1 at the top.
std::vector<std::int64_t> Parents(const Outline& outline) {
  std::vector<std::int64_t> parents;
  std::vector<std::int64_t> above;
  for (std::size_t i = 0; i < FeatureCount(outline); ++i) {
    // Cuts the chain of open ancestors to those above this feature. Levels 1, 2, 2, 1 give parents
    // -1, 0, 0, -1: at the third feature the chain {0, 1} shrinks to {0}. A level more than one
    // deeper than the last would make resize fill the gap with zeros.
    above.resize(static_cast<std::size_t>(LevelAt(outline, i) - 1));
    parents.push_back(above.empty() ? -1 : above.back());
    above.push_back(static_cast<std::int64_t>(i));
  }
  return parents;
}

void MapLeaves(const Outline& old, const Outline& now, Mapping& mapping) {
  const std::vector<std::int64_t> oldParents = Parents(old);
  std::vector<Path> oldPaths;
  std::set<Path> places;
  std::map<Path, std::vector<std::int64_t>> leavesAt;
  std::vector<Path> oldLeaves;
  for (std::size_t i = 0; i < FeatureCount(old); ++i) {
    Path path = oldParents[i] < 0 ? Path{} : oldPaths[oldParents[i]];
    path.push_back(Fold(FeatureAt(old, i).Name));
    oldPaths.push_back(path);
    places.insert(path);
    if (OutlineIsLeaf(old, i)) {
      // The number stored counts leaves, not features, and is taken before the push below. Equal
      // paths share one list, which is how duplicates are noticed later.
      leavesAt[path].push_back(static_cast<std::int64_t>(oldLeaves.size()));
      oldLeaves.push_back(path);
    }
  }
  const std::vector<std::int64_t> newParents = Parents(now);
  std::vector<std::optional<Path>> resolved;
  std::vector<std::optional<Path>> newLeaves;
  std::map<std::size_t, const FormerPlace*> formers;
  for (const FormerPlace& former : now.Formers) formers[former.Feature] = &former;
  for (std::size_t i = 0; i < FeatureCount(now); ++i) {
    const OutlineFeature feature = FeatureAt(now, i);
    const FormerPlace* former = formers.count(i) > 0 ? formers[i] : nullptr;
    // An empty path means the top, which has a place; no value means that the parent matched
    // nothing in the old tree.
    const std::optional<Path> parent = newParents[i] < 0 ? Path{} : resolved[newParents[i]];
    std::optional<Path> place;
    Path candidate;
    // The present name goes before a former one. If A with child B becomes X with child B, and X
    // gives A as its former name, X resolves to {A} and B then to {A, B} without an entry of its
    // own.
    if (parent) {
      candidate = *parent;
      candidate.push_back(Fold(feature.Name));
      if (places.count(candidate) > 0) place = candidate;
    }
    // A whole former path does not need the parent to have a place; a single former name is looked
    // up under the parent's old place.
    if (!place && former != nullptr && former->WholePath) {
      candidate.clear();
      for (const std::string& name : former->Names) candidate.push_back(Fold(name));
      if (places.count(candidate) > 0) place = candidate;
    } else if (!place && former != nullptr && parent) {
      candidate = *parent;
      candidate.push_back(Fold(former->Names[0]));
      if (places.count(candidate) > 0) place = candidate;
    }
    resolved.push_back(place);
    if (OutlineIsLeaf(now, i)) newLeaves.push_back(place);
  }
  // When both trees list the same leaf paths in the same order, leaves are paired by position. Two
  // leaves that share a path then take 0 and 1 instead of counting as a conflict.
  bool same = newLeaves.size() == oldLeaves.size();
  for (std::size_t leaf = 0; same && leaf < newLeaves.size(); ++leaf) {
    same = newLeaves[leaf].has_value() && *newLeaves[leaf] == oldLeaves[leaf];
  }
  std::vector<bool> taken(oldLeaves.size(), false);
  for (std::size_t leaf = 0; leaf < newLeaves.size(); ++leaf) {
    std::int64_t source = -1;
    if (same) {
      source = static_cast<std::int64_t>(leaf);
    } else if (newLeaves[leaf] && leavesAt.count(*newLeaves[leaf]) > 0) {
      const std::vector<std::int64_t>& there = leavesAt[*newLeaves[leaf]];
      // Tested before taken is marked below, or a leaf would conflict with itself.
      mapping.Conflict = mapping.Conflict || there.size() > 1 || taken[there[0]];
      source = there[0];
    }
    if (source >= 0) taken[source] = true;
    mapping.LeafSource.push_back(source);
  }
  for (std::size_t leaf = 0; leaf < oldLeaves.size(); ++leaf) {
    if (!taken[leaf]) mapping.Removed.push_back(static_cast<std::int64_t>(leaf));
  }
}

void MapOptions(const Outline& old, const Outline& now, Mapping& mapping) {
  const int before = FinalOptionCount(old);
  const int after = FinalOptionCount(now);
  // An option beyond the names is known by its place, shown as "#N".
  auto name = [](const Outline& outline, int option) {
    // The prefix keeps names and places apart: an option named "#2" has the key "=#2", an unnamed
    // one at index 2 the key "#2".
    std::string key(1, option < static_cast<int>(outline.Options.size()) ? '=' : '#');
    key += key[0] == '=' ? Fold(outline.Options[option]) : std::to_string(option);
    return key;
  };
  bool same = before == after;
  for (int option = 0; same && option < after; ++option) same = name(old, option) == name(now, option);
  std::vector<bool> taken(before, false);
  for (int option = 0; option < after; ++option) {
    std::vector<int> matches;
    for (int candidate = 0; candidate < before; ++candidate) {
      if (same ? candidate == option : name(old, candidate) == name(now, option)) matches.push_back(candidate);
    }
    const int source = matches.empty() ? -1 : matches[0];
    mapping.Conflict = mapping.Conflict || matches.size() > 1 || (source >= 0 && taken[source]);
    if (source >= 0) taken[source] = true;
    mapping.OptionSource.push_back(source);
  }
}

void Expect(bool condition, const std::string& fault, InputResult& result) {
  if (!condition) result.Faults.push_back(fault);
}

bool ReadsWithoutErrors(const std::string& yaml, Outline& outline) {
  OutlineReport report;
  ReadOutline(yaml, outline, report);
  return report.Errors.empty();
}

// Does not check bounds: two bytes must exist at the byte offset given.
std::int16_t Word(const std::string& bytes, std::size_t at) {
  return DecodeWord(reinterpret_cast<const std::uint8_t*>(bytes.data() + at));
}

// The moved file, value by value, and as the programs read it for the new tree.
void CheckMovedFile(const MigrationPlan& plan, const Outline& now, const std::string& values, InputResult& result) {
  const std::string moved = MigratedValues(plan, values);
  // The byte at offset 45 holds the owner length, and the values follow that text: a length of 5
  // puts them at offset 52.
  const std::size_t header = 47 + static_cast<std::uint8_t>(values[45]);
  Expect(moved.compare(0, header, values, 0, header) == 0, "the moved file has another header", result);
  Expect(FitsTree(moved, plan.NewOptions, plan.NewLeaves), "the moved file does not fit the new tree", result);
  Expect(!MovesNothing(plan) || moved == values, "a plan that moves nothing changed the file", result);
  Expect(!MigrationSummary(plan, values).empty(), "no summary", result);
  if (!result.Faults.empty()) return;
  std::vector<std::int16_t> expected;
  for (const std::int64_t leaf : plan.LeafSource) {
    for (const int option : plan.OptionSource) {
      // Values lie leaf by leaf. With 3 old options, leaf 2 and option 1 give word 2 * 3 + 1 = 7,
      // so 14 bytes after the header; a leaf or option without a source expects 0.
      expected.push_back(leaf >= 0 && option >= 0 ? Word(values, header + 2 * (leaf * plan.OldOptions + option)) : 0);
    }
  }
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (Word(moved, header + 2 * i) != expected[i]) {
      result.Faults.push_back("value " + std::to_string(i + 1) + " of the moved file is not the one it takes");
      return;
    }
  }
  const std::string input = ValuesInput(WeightsFileBytesOf(now), moved);
  const InputResult read = ReadValuesInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
  for (const std::string& fault : read.Faults) result.Faults.push_back("reading the moved file: " + fault);
  // Both codes are asked for because a reading that was never tried carries -1 and no fault.
  Expect(read.Weights.Code == 0 && read.Values.Code == 0, "the programs do not read the moved file whole", result);
  if (!result.Faults.empty()) return;
  std::size_t at = 0;
  for (const FeatureNode* node = Loaded.TreeRoot; node != nullptr; node = NextInPreorder(node)) {
    if (!IsLeaf(node)) continue;
    for (int option = 1; option <= Loaded.OptionCount && at < expected.size(); ++option, ++at) {
      if ((*node->Values)[option] != expected[at]) {
        result.Faults.push_back("the editor reads value " + std::to_string(at + 1) + " of the moved file otherwise");
        return;
      }
    }
  }
  Expect(at == expected.size(), "the editor reads fewer values than the moved file holds", result);
}

}  // namespace

InputResult ReadMigrationInput(const std::uint8_t* data, std::size_t size) {
  InputResult result;
  // Both codes stay -1 to the end: CheckMovedFile keeps its readings in a result of its own and
  // passes on faults alone.
  result.Weights.Code = -1;
  result.Values.Code = -1;
  std::string parts[2];
  std::size_t at = 0;
  for (std::string& part : parts) {
    if (size - at < 2) return result;
    // A length beyond the input is cut to what is left: with 5 announced and 3 bytes there, the
    // part has 3.
    const std::size_t length = std::min<std::size_t>(data[at] | (data[at + 1] << 8), size - at - 2);
    part.assign(reinterpret_cast<const char*>(data + at + 2), length);
    at += 2 + length;
  }
  const std::string values(reinterpret_cast<const char*>(data + at), size - at);
  Outline before;
  Outline now;
  if (!ReadsWithoutErrors(parts[0], before) || !ReadsWithoutErrors(parts[1], now)) return result;
  Outline old;
  std::string problem;
  Expect(OutlineOfWeightsFile(WeightsFileBytesOf(before), old, problem), "the old weights file is refused: " + problem,
         result);
  if (!result.Faults.empty()) return result;

  const MigrationPlan self = PlanMigration(old, before);
  Expect(self.Conflicts.empty() && MovesNothing(self), "a tree moved to itself moves values", result);
  const MigrationPlan plan = PlanMigration(old, now);
  Mapping mapping;
  MapLeaves(old, now, mapping);
  MapOptions(old, now, mapping);
  // Equal flags mean disagreement: one side finds no conflict where the other finds one.
  if (plan.Conflicts.empty() == mapping.Conflict) {
    result.Faults.push_back(mapping.Conflict ? "the plan misses a conflict"
                                             : "the plan finds a conflict: " + plan.Conflicts[0].Message);
  }
  if (!result.Faults.empty() || mapping.Conflict) return result;
  Expect(plan.LeafSource == mapping.LeafSource, "a leaf takes the values of another leaf than its path's", result);
  Expect(plan.OptionSource == mapping.OptionSource, "an option takes the values of another option", result);
  Expect(plan.RemovedLeaves == mapping.Removed, "the removed leaves are not those that nothing takes", result);
  if (result.Faults.empty() && FitsTree(values, plan.OldOptions, plan.OldLeaves)) {
    CheckMovedFile(plan, now, values, result);
  }
  return result;
}

// An outline must stay below 65536 bytes to fit its length field; 300 is written as 44, 1.
std::string MigrationInput(const std::string& before, const std::string& after, const std::string& values) {
  std::string input;
  for (const std::string* part : {&before, &after}) {
    input += static_cast<char>(part->size() & 0xFF);
    input += static_cast<char>(part->size() >> 8);
    input += *part;
  }
  return input + values;
}
