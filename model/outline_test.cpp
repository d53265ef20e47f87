#include "model/outline.h"

#include <gtest/gtest.h>

#include "testing/program_state.h"
#include "testing/tree_builder.h"
#include "testing/weights_writer.h"

namespace {

// Levels 1 to 4; "Beta" has a level-2 child whose last child (level 3) has
// children of its own.
const std::vector<std::string> Outline = {
    "Alpha",
    "  A1",
    "  A2",
    "    A2x",
    "Beta",
    "  B1",
    "    B1x",
    "    B1y",
    "      B1y-deep",
    "  B2",
    "Gamma",
};

class OutlineTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetSharedState();
    BuildTree(Outline);
  }

  // The outline from TreeRoot on, by NextVisible.
  static std::string Forward() {
    std::string names;
    for (FeatureNode* node = Loaded.TreeRoot; node != nullptr; node = NextVisible(node)) {
      names += node->Name + " ";
    }
    return names;
  }
};

TEST_F(OutlineTest, NextVisibleShowsTheLevelsUpToVisibleDepth) {
  const std::pair<int, std::string> cases[] = {
      {1, "Alpha Beta Gamma "},
      {2, "Alpha A1 A2 Beta B1 B2 Gamma "},
      {3, "Alpha A1 A2 A2x Beta B1 B1x B1y B2 Gamma "},
      {4, "Alpha A1 A2 A2x Beta B1 B1x B1y B1y-deep B2 Gamma "},
  };
  for (const auto& [depth, expected] : cases) {
    Loaded.VisibleDepth = depth;
    EXPECT_EQ(Forward(), expected) << "VisibleDepth " << depth;
  }
}

TEST_F(OutlineTest, PreviousVisibleUndoesNextVisibleOnVisibleNodes) {
  for (int depth = 1; depth <= 4; ++depth) {
    Loaded.VisibleDepth = depth;
    EXPECT_EQ(PreviousVisible(Loaded.TreeRoot), nullptr);
    FeatureNode* last = nullptr;
    for (FeatureNode* node = Loaded.TreeRoot; node != nullptr; node = NextVisible(node)) {
      if (FeatureNode* next = NextVisible(node)) {
        EXPECT_EQ(PreviousVisible(next), node) << next->Name << " at depth " << depth;
      }
      last = node;
    }
    EXPECT_EQ(last, LastVisible(Loaded.TreeRoot)) << "depth " << depth;
  }
}

TEST_F(OutlineTest, WalkCases) {
  struct Case {
    int Depth;
    const char* Node;
    const char* Next;      // "" for null
    const char* Previous;  // "" for null
  };
  const Case cases[] = {
      // The level-3 child's children stay hidden at depth 3.
      {3, "B2", "Gamma", "B1y"},
      {3, "Gamma", "", "B2"},
      {4, "Gamma", "", "B2"},
      {4, "B2", "Gamma", "B1y-deep"},
      {2, "Beta", "B1", "A2"},
      {3, "Beta", "B1", "A2x"},
      {3, "A1", "A2", "Alpha"},  // a first child's predecessor is its parent
      {3, "A2x", "Beta", "A2"},  // last of a deep subtree: the ancestor's next sibling
      {1, "Beta", "Gamma", "Alpha"},
      // Hidden nodes (search can put the cursor there) step like visible ones
      // at VisibleDepth: along their list or up, never into children.
      {1, "A2", "Beta", "A1"},
      {1, "B1", "B2", "Beta"},
      {2, "B1y", "B2", "B1x"},
      {1, "B1y-deep", "B2", "B1y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Node) + " at depth " + std::to_string(c.Depth));
    Loaded.VisibleDepth = c.Depth;
    FeatureNode* node = NodeNamed(c.Node);
    const FeatureNode* next = NextVisible(node);
    const FeatureNode* previous = PreviousVisible(node);
    EXPECT_EQ(next == nullptr ? "" : next->Name, c.Next);
    EXPECT_EQ(previous == nullptr ? "" : previous->Name, c.Previous);
  }
}

// LastChild lets LastVisible jump to the end of a child list. Whether it is
// kept (the weights reader), missing (lists linked by hand) or lagging behind
// the true end, the results are the same.
TEST_F(OutlineTest, LastVisibleIsTheSameWhateverLastChildHolds) {
  std::vector<FeatureNode*> firsts;  // the first node of every list
  for (FeatureNode* node = Loaded.TreeRoot; node != nullptr; node = NextInPreorder(node)) {
    if (node->PrevSibling == nullptr) firsts.push_back(node);
  }
  auto results = [&] {
    std::string names;
    for (int depth = 1; depth <= 4; ++depth) {
      Loaded.VisibleDepth = depth;
      for (FeatureNode* first : firsts) names += LastVisible(first)->Name + " ";
      names += "| ";
    }
    return names;
  };
  const std::string unlinked = results();
  EXPECT_EQ(unlinked,
            "Gamma A2 A2x B2 B1y B1y-deep | Gamma A2 A2x B2 B1y B1y-deep | "
            "Gamma A2x A2x B2 B1y B1y-deep | Gamma A2x A2x B2 B1y-deep B1y-deep | ");
  auto setLastChild = [&](bool trueEnd) {
    for (FeatureNode* first : firsts) {
      if (first->Parent == nullptr) continue;
      FeatureNode* last = first;
      while (trueEnd && last->NextSibling != nullptr) last = last->NextSibling;
      first->Parent->LastChild = last;
    }
  };
  setLastChild(true);
  EXPECT_EQ(results(), unlinked);
  setLastChild(false);  // lagging: the first child
  EXPECT_EQ(results(), unlinked);
}

TEST_F(OutlineTest, TopLevelOnlyTree) {
  ResetSharedState();
  BuildTree({"One", "Two", "Three"});
  Loaded.VisibleDepth = Loaded.MaxLevel;  // 0, as the view sets it for such a tree
  EXPECT_EQ(Forward(), "One Two Three ");
  EXPECT_EQ(PreviousVisible(Loaded.TreeRoot), nullptr);
  EXPECT_EQ(PreviousVisible(NodeNamed("Three"))->Name, "Two");
  EXPECT_EQ(LastVisible(Loaded.TreeRoot)->Name, "Three");
}

TEST_F(OutlineTest, FindByNameCases) {
  ResetSharedState();
  BuildTree({"Cost", "  Price", "  Upkeep", "    PRICE", "Quality", "  price", "Price ",
             "\x82t\x82", "Twin", "  Twin"});
  Loaded.VisibleDepth = 1;  // the search ignores it
  struct Case {
    const char* Name;
    const char* FoundParent;  // "" for top level, nullptr when nothing is found
    const char* FoundName;
  };
  const Case cases[] = {
      {"price", "Cost", "Price"},          // case folded, the first in pre-order
      {"PRICE", "Cost", "Price"},
      {"upkeep", "Cost", "Upkeep"},        // hidden at depth 1, found all the same
      {"Price ", "", "Price "},            // blanks count
      {" Price", nullptr, nullptr},
      {"\x82T\x82", "", "\x82t\x82"},      // bytes above z fold to nothing
      {"\x90T\x90", nullptr, nullptr},
      {"twin", "", "Twin"},                // a parent before its child
      {"", nullptr, nullptr},
      {"Absent", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const FeatureNode* found = FindByName(Loaded.TreeRoot, c.Name);
    if (c.FoundName == nullptr) {
      EXPECT_EQ(found, nullptr);
      continue;
    }
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Name, c.FoundName);
    EXPECT_EQ(found->Parent == nullptr ? "" : found->Parent->Name, c.FoundParent);
  }
  // From a node on: its subtree and following siblings, not what came before.
  FeatureNode* upkeep = NodeNamed("Upkeep");
  EXPECT_EQ(FindByName(upkeep, "price")->Parent, upkeep);
  EXPECT_EQ(FindByName(NodeNamed("Quality"), "cost"), nullptr);
  EXPECT_EQ(FindByName(NodeNamed("PRICE"), "quality"), nullptr);  // above its own lists
}

TEST_F(OutlineTest, MillionTopLevelFeaturesAreWalkedAndSearched) {
  ResetSharedState();
  constexpr int Count = 1000000;
  FeatureNode* previous = nullptr;
  for (int i = 1; i <= Count; ++i) {
    FeatureNode* node = InitNode(NewNode(), "F" + std::to_string(i));
    node->PrevSibling = previous;
    if (previous == nullptr) {
      Loaded.TreeRoot = node;
    } else {
      previous->NextSibling = node;
    }
    previous = node;
  }
  EXPECT_EQ(FindByName(Loaded.TreeRoot, "f1000000"), previous);
  EXPECT_EQ(FindByName(Loaded.TreeRoot, "missing"), nullptr);
  EXPECT_EQ(LastVisible(Loaded.TreeRoot), previous);
  EXPECT_EQ(NextVisible(previous), nullptr);
}

}  // namespace
