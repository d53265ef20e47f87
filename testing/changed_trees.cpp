/*
 * Makes test cases for carrying values from an old outline to a changed one, together with the
 * expected answer. A random tree is numbered and written as the old outline, changed in place one
 * to six times, judged by Keeps and Expect, and written again as the new outline. Each node
 * remembers which old feature it was, so the answer comes from the changes themselves and not from
 * comparing outlines. All draws share one engine, so adding or reordering a draw changes the case
 * a seed gives.
 */
#include "testing/changed_trees.h"
#include "testing/portable_random.h"

#include <algorithm>
#include <random>

namespace {

struct Node {
  std::string Name;  // UTF-8, as the outline gives it
  int Weight = 0;
  int Old = -1;  // the old feature it was, or -1 for a new one
  // Empty without a `was`; the old name alone when WasPath is false, the full old path when it is
  // true.
  std::vector<std::string> Was;
  bool WasPath = false;
  std::vector<Node> Children;
};

// A feature as it stood before the changes. Nodes and Parent refer to it by its index in
// Generator::Old, which is not altered once the changes begin.
struct OldFeature {
  std::string Name;
  int Parent;  // -1 at the top
  // From the top down, its own name included.
  std::vector<std::string> Path;
  int Leaf;  // its place among the leaves, or -1 for an inner feature
};

// The editor's comparison folds a to z only.
std::string Folded(std::string name) {
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return name;
}

struct Generator {
  std::mt19937 Random;
  int Names = 0;
  std::vector<OldFeature> Old;
  std::string Changes;

  // From 0 to count - 1, so count must be at least 1.
  int Below(int count) { return DrawBetween<int>(Random, 0, count - 1); }
  bool Chance(int percent) { return Below(100) < percent; }

  // Names are never used twice, in either tree, so that only the changes
  // decide which values a leaf takes; every fourth is outside ASCII.
  std::string FreshName() {
    ++Names;
    return (Names % 4 == 0 ? "Qualité " : "Feature ") + std::to_string(Names);
  }

  std::vector<Node> Features(int depth, int deepest) {
    // One to four features at the top, one to three below; a list made here is not empty.
    std::vector<Node> list(static_cast<std::size_t>(1 + Below(depth == 1 ? 4 : 3)));
    for (Node& node : list) {
      node.Name = FreshName();
      node.Weight = Below(101);
      if (depth < deepest && Chance(40)) node.Children = Features(depth + 1, deepest);
    }
    return list;
  }

  // Numbers parents before their children, so a parent's index is known when its children are
  // recorded. For A with children B and C, followed by D, the indices are 0 to 3 and the leaf
  // places are B 0, C 1, D 2, with -1 for A.
  void NumberOld(std::vector<Node>& list, int parent, const std::vector<std::string>& path, int& leaves) {
    for (Node& node : list) {
      node.Old = static_cast<int>(Old.size());
      std::vector<std::string> own = path;
      own.push_back(node.Name);
      Old.push_back({node.Name, parent, own, node.Children.empty() ? leaves++ : -1});
      NumberOld(node.Children, node.Old, own, leaves);
    }
  }
};

// A place in the new tree: a list and, for the slots of a list, an index.
struct Slot {
  std::vector<Node>* List;
  std::size_t Index;
};

// Gathers every node and every list, including the empty child lists of leaves, so that a leaf can
// gain children. The pointers hold only until the tree is next changed.
void CollectSlots(std::vector<Node>& list, std::vector<Slot>& slots, std::vector<std::vector<Node>*>& lists) {
  lists.push_back(&list);
  for (std::size_t i = 0; i < list.size(); ++i) {
    slots.push_back({&list, i});
    CollectSlots(list[i].Children, slots, lists);
  }
}

void ChangeOnce(Generator& g, std::vector<Node>& top) {
  std::vector<Slot> slots;
  std::vector<std::vector<Node>*> lists;
  CollectSlots(top, slots, lists);
  const int kind = g.Below(9);
  // An emptied tree has no node to change, so whatever kind was drawn becomes an insertion.
  if (kind == 0 || slots.empty()) {  // a new leaf, perhaps below a leaf, which then has children
    std::vector<Node>* list = lists[g.Below(static_cast<int>(lists.size()))];
    Node leaf;
    leaf.Name = g.FreshName();
    leaf.Weight = g.Below(101);
    list->insert(list->begin() + g.Below(static_cast<int>(list->size()) + 1), leaf);
    g.Changes += "insert " + leaf.Name + "; ";
    return;
  }
  const Slot slot = slots[g.Below(static_cast<int>(slots.size()))];
  Node& node = (*slot.List)[slot.Index];
  const OldFeature* old = node.Old >= 0 ? &g.Old[node.Old] : nullptr;
  switch (kind) {
    case 1:
      g.Changes += "remove " + node.Name + "; ";
      slot.List->erase(slot.List->begin() + slot.Index);
      return;
    case 2: {  // within its list
      Node moved = std::move(node);
      slot.List->erase(slot.List->begin() + slot.Index);
      // The size is taken after the erase: from a list of three, two remain and places 0 to 2 are
      // possible, the old one among them.
      slot.List->insert(slot.List->begin() + g.Below(static_cast<int>(slot.List->size()) + 1), std::move(moved));
      g.Changes += "reorder; ";
      return;
    }
    case 3: {  // to another parent or level; `moved` is out of the tree while a place is chosen
      Node moved = std::move(node);
      slot.List->erase(slot.List->begin() + slot.Index);
      const bool carried = old != nullptr && g.Chance(50);
      // A move without the old path also drops a `was` left by an earlier rename.
      moved.Was = carried ? old->Path : std::vector<std::string>{};
      moved.WasPath = carried;
      std::vector<Slot> others;
      std::vector<std::vector<Node>*> targets;
      // Collected again because the erase shifted nodes. The moved subtree is not among the
      // targets, so it cannot land inside itself.
      CollectSlots(top, others, targets);
      std::vector<Node>* list = targets[g.Below(static_cast<int>(targets.size()))];
      g.Changes += "move " + moved.Name + (carried ? " with its old path; " : "; ");
      list->insert(list->begin() + g.Below(static_cast<int>(list->size()) + 1), std::move(moved));
      return;
    }
    case 4: {
      const bool carried = old != nullptr && g.Chance(50);
      g.Changes += "rename " + node.Name + (carried ? " with was; " : "; ");
      node.Name = g.FreshName();
      if (!carried) {
        node.Was.clear();
        node.WasPath = false;
      } else if (!node.WasPath) {
        node.Was = {old->Name};
      }
      return;
    }
    case 5:  // another case: the same name to the editor
      for (char& c : node.Name) {
        if (c >= 'a' && c <= 'z' && g.Chance(50)) c = static_cast<char>(c - 32);
        else if (c >= 'A' && c <= 'Z' && g.Chance(50)) c = static_cast<char>(c + 32);
      }
      g.Changes += "case " + node.Name + "; ";
      return;
    case 6:  // a `was` that does not count, since the feature keeps its name
      // Left out where the `was` could matter: on a new feature, on one that has a `was` already,
      // and on one whose name has changed.
      if (old == nullptr || !node.Was.empty() || Folded(node.Name) != Folded(old->Name)) return;
      node.Was = {g.Chance(50) ? g.Old[g.Below(static_cast<int>(g.Old.size()))].Name : "Nothing so named"};
      g.Changes += "stale was on " + node.Name + "; ";
      return;
    case 7:
      g.Changes += "empty " + node.Name + "; ";
      node.Children.clear();
      return;
    default:
      // From -50 to 150, so also weights outside the 0 to 100 of the first tree.
      node.Weight = g.Below(201) - 50;
      return;
  }
}

// Whether a feature of the new tree takes the values of the old one it was.
bool Keeps(const Generator& g, const Node& node, const Node* parent, bool parentKeeps) {
  if (node.Old < 0) return false;
  const OldFeature& old = g.Old[node.Old];
  if (node.WasPath) {
    std::vector<std::string> was, path;
    for (const std::string& name : node.Was) was.push_back(Folded(name));
    for (const std::string& name : old.Path) path.push_back(Folded(name));
    // A matching full path is enough by itself, wherever the feature now stands.
    if (was == path) return true;
  }
  // Without a path the feature must stand under the same old parent, and that parent must keep its
  // values too. If a parent is renamed without a `was`, its untouched children lose theirs as
  // well.
  const bool anchored = parent == nullptr ? old.Parent == -1 : parentKeeps && parent->Old == old.Parent;
  const bool named = Folded(node.Name) == Folded(old.Name) ||
                     (!node.WasPath && node.Was.size() == 1 && Folded(node.Was[0]) == Folded(old.Name));
  return anchored && named;
}

void Expect(const Generator& g, const std::vector<Node>& list, const Node* parent, bool parentKeeps,
            std::vector<int>& sources) {
  for (const Node& node : list) {
    const bool keeps = Keeps(g, node, parent, parentKeeps);
    // One entry for each new leaf, in outline order. A leaf that was an inner feature gets -1 even
    // when it is recognised, as it had no values of its own; an old leaf that gained children gets
    // no entry.
    if (node.Children.empty()) sources.push_back(keeps ? g.Old[node.Old].Leaf : -1);
    Expect(g, node.Children, &node, keeps, sources);
  }
}

void WriteNested(const std::vector<Node>& list, const std::string& indent, std::string& yaml) {
  for (const Node& node : list) {
    yaml += indent + "- name: " + node.Name + "\n" + indent + "  weight: " + std::to_string(node.Weight) + "\n";
    if (node.WasPath) {
      yaml += indent + "  was:\n";
      for (const std::string& name : node.Was) yaml += indent + "    - " + name + "\n";
    } else if (!node.Was.empty()) {
      yaml += indent + "  was: " + node.Was[0] + "\n";
    }
    if (!node.Children.empty()) {
      yaml += indent + "  features:\n";
      // Four more spaces: two to reach the "features" key and two for the list below it.
      WriteNested(node.Children, indent + "    ", yaml);
    }
  }
}

// Here depth is told by the level number alone, so children must follow directly after their
// parent.
void WriteFlat(const std::vector<Node>& list, int level, std::string& yaml) {
  for (const Node& node : list) {
    yaml += "  - {name: " + node.Name + ", level: " + std::to_string(level) + ", weight: " +
            std::to_string(node.Weight);
    if (node.WasPath) {
      yaml += ", was: [";
      for (std::size_t i = 0; i < node.Was.size(); ++i) yaml += (i == 0 ? "" : ", ") + node.Was[i];
      yaml += "]";
    } else if (!node.Was.empty()) {
      yaml += ", was: " + node.Was[0];
    }
    yaml += "}\n";
    WriteFlat(node.Children, level + 1, yaml);
  }
}

std::string Outline(const std::vector<std::string>& options, const std::vector<Node>& top, bool flat) {
  std::string yaml = "options: [";
  for (std::size_t i = 0; i < options.size(); ++i) yaml += (i == 0 ? "" : ", ") + options[i];
  // An empty list is written out as [], because a bare "features:" would be null in YAML.
  yaml += top.empty() ? "]\nfeatures: []\n" : "]\nfeatures:\n";
  if (flat) {
    WriteFlat(top, 1, yaml);
  } else {
    WriteNested(top, "  ", yaml);
  }
  return yaml;
}

}  // namespace

ChangedTree RandomChangedTree(unsigned seed) {
  Generator g{std::mt19937(seed), 0, {}, {}};
  ChangedTree change;
  std::vector<Node> top = g.Features(1, 1 + g.Below(4));
  int leaves = 0;
  g.NumberOld(top, -1, {}, leaves);
  change.OldLeaves = leaves;

  std::vector<std::string> options;
  change.OldOptions = g.Chance(5) ? 0 : 1 + g.Below(5);
  for (int i = 0; i < change.OldOptions; ++i) options.push_back("Car " + std::to_string(i + 1));
  // Written before the changes, which edit this same tree.
  change.OldOutline = Outline(options, top, false);

  for (int changes = 1 + g.Below(6); changes > 0; --changes) ChangeOnce(g, top);
  Expect(g, top, nullptr, false, change.LeafSource);

  // The options: some kept (perhaps in another case), in a new order, and new ones.
  std::vector<int> order;
  for (int i = 0; i < change.OldOptions; ++i) {
    if (!g.Chance(25)) order.push_back(i);
  }
  for (int added = g.Below(3); added > 0 && order.size() < 9; --added) order.push_back(-1);
  std::shuffle(order.begin(), order.end(), g.Random);
  std::vector<std::string> newOptions;
  // New names count on from the old ones, so with three old options the first new one is "Car 4",
  // even if an old one was dropped.
  int fresh = change.OldOptions;
  for (const int source : order) {
    std::string name = source >= 0 ? options[source] : "Car " + std::to_string(++fresh);
    // Folding gives capitals, "CAR 2" for "Car 2"; the source stays the same.
    if (source >= 0 && g.Chance(30)) name = Folded(name);
    newOptions.push_back(name);
    change.OptionSource.push_back(source);
  }
  change.NewOptions = static_cast<int>(order.size());
  change.NewOutline = Outline(newOptions, top, g.Chance(20));
  change.Changes = g.Changes;
  return change;
}

std::vector<std::int16_t> RandomValues(const ChangedTree& change, unsigned seed) {
  std::mt19937 random(seed);
  // One row for each old leaf, one column for each old option.
  std::vector<std::int16_t> values(static_cast<std::size_t>(change.OldLeaves * change.OldOptions));
  for (std::int16_t& v : values) v = static_cast<std::int16_t>(DrawBetween(random, -5, 110));
  return values;
}

std::vector<std::int16_t> MovedByHand(const ChangedTree& change, const std::vector<std::int16_t>& values) {
  std::vector<std::int16_t> moved;
  for (const int leaf : change.LeafSource) {
    for (const int option : change.OptionSource) {
      // With three old options, leaf 2 and option 1 read index 7. A new leaf or a new option gives
      // 0.
      moved.push_back(leaf >= 0 && option >= 0 ? values[static_cast<std::size_t>(leaf * change.OldOptions + option)] : 0);
    }
  }
  return moved;
}
