/*
 * Tests node set-up, child links, leaf tests and tree walks on small trees, linked by hand or
 * built from indented outlines. The loaded state is shared between tests, so the fixture resets it
 * before each one and values such as MaxLevel start out known. Expected walks are written as
 * strings of names, so that one comparison catches a wrong order, a missing node and a repeated
 * one.
 */
#include "model/feature_tree.h"

#include <gtest/gtest.h>

#include "testing/program_state.h"
#include "testing/tree_builder.h"

namespace {

class FeatureTreeTest : public testing::Test {
 protected:
  // Adding children only ever raises MaxLevel, so a value left by an earlier test would spoil the
  // exact levels expected below.
  void SetUp() override { ResetSharedState(); }
};

TEST_F(FeatureTreeTest, FreshRunHasNoTree) {
  EXPECT_FALSE(TreePresent());
  EXPECT_EQ(Loaded.OptionCount, 0);
  EXPECT_EQ(Loaded.CurrentOption, 0);
  EXPECT_EQ(Loaded.MaxLevel, 0);
  EXPECT_EQ(Loaded.VisibleDepth, 1);
  EXPECT_FALSE(Loaded.Modified);
}

TEST_F(FeatureTreeTest, InitNodeClearsWhateverTheNodeHeld) {
  FeatureNode other{};
  ValueArray values{};
  // The texts, the numbers and most links start out different from what is expected afterwards, so
  // a member that InitNode skipped would fail its check.
  FeatureNode node{"old", "notes", 7, &values, nullptr, nullptr, &other, &other, &other, &other, 5, &other};
  EXPECT_EQ(InitNode(&node, "New"), &node);
  EXPECT_EQ(node.Name, "New");
  EXPECT_EQ(node.Notes, "");
  EXPECT_EQ(node.Weight, 100);
  EXPECT_EQ(node.Level, 1);
  for (const void* link : {static_cast<const void*>(node.Values), static_cast<const void*>(node.Scores),
                           static_cast<const void*>(node.OptionTexts),
                           static_cast<const void*>(node.FirstChild),
                           static_cast<const void*>(node.Parent),
                           static_cast<const void*>(node.PrevSibling),
                           static_cast<const void*>(node.NextSibling),
                           static_cast<const void*>(node.LastChild)}) {
    EXPECT_EQ(link, nullptr);
  }
  // A name of 300 characters is cut, not refused.
  InitNode(&node, Text(300, 'n'));
  EXPECT_EQ(node.Name.size(), MaxTextLength);
}

TEST_F(FeatureTreeTest, AddChildLinksTheChildAndRaisesMaxLevel) {
  FeatureNode* root = InitNode(NewNode(), "Root");
  FeatureNode* deep = root;
  // Each pass hangs a child under the one before: the root is level 1, L2 level 2 and L3 level 3.
  for (int level = 2; level <= 3; ++level) deep = AddChild(deep, "L" + std::to_string(level));
  EXPECT_EQ(deep->Level, 3);
  EXPECT_EQ(Loaded.MaxLevel, 3);

  FeatureNode* child = AddChild(deep, "Four");
  EXPECT_EQ(child->Level, 4);
  EXPECT_EQ(child->Parent, deep);
  EXPECT_EQ(deep->FirstChild, child);
  EXPECT_EQ(child->PrevSibling, nullptr);
  EXPECT_EQ(child->NextSibling, nullptr);
  EXPECT_EQ(Loaded.MaxLevel, 4);

  // A shallower child leaves MaxLevel alone; nothing lowers it.
  EXPECT_EQ(AddChild(InitNode(NewNode(), "Other"), "x")->Level, 2);
  EXPECT_EQ(Loaded.MaxLevel, 4);
}

TEST_F(FeatureTreeTest, AddChildGoesToTheFrontOfTheList) {
  FeatureNode* root = InitNode(NewNode(), "Root");
  FeatureNode* second = AddChild(root, "Second");
  FeatureNode* first = AddChild(root, "First");
  EXPECT_EQ(root->FirstChild, first);
  EXPECT_EQ(first->NextSibling, second);
  EXPECT_EQ(second->PrevSibling, first);
  EXPECT_EQ(root->LastChild, second);  // the first child added stays the last
}

TEST_F(FeatureTreeTest, LeafTestsAreEachOthersNegation) {
  BuildTree({"Cost", "  Price", "  Upkeep", "Quality"});
  int nodes = 0;
  for (FeatureNode* node = Loaded.TreeRoot; node != nullptr; node = NextInPreorder(node), ++nodes) {
    EXPECT_NE(IsLeaf(node), HasChildren(node)) << node->Name;
    EXPECT_EQ(IsLeaf(node), node->Name != "Cost") << node->Name;
  }
  // A walk that ended early would still pass the checks inside the loop; the count shows that it
  // reached all four nodes.
  EXPECT_EQ(nodes, 4);
}

TEST_F(FeatureTreeTest, WalksGoInPreOrderAndNextInWalkStaysInItsLists) {
  BuildTree({"A", "  A1", "    A1a", "  A2", "B", "  B1", "C"});
  std::string order;
  for (FeatureNode* node = Loaded.TreeRoot; node != nullptr; node = NextInPreorder(node)) {
    order += node->Name + " ";
  }
  EXPECT_EQ(order, "A A1 A1a A2 B B1 C ");

  struct Case {
    const char* Start;
    const char* Walk;
  };
  // From A1 the walk takes A1a, then the sibling A2, and ends there instead of climbing to A and
  // on to B. A1a has no child and no later sibling, so it stands alone.
  const Case cases[] = {{"A1", "A1 A1a A2 "}, {"A2", "A2 "}, {"B", "B B1 C "}, {"A1a", "A1a "}};
  for (const Case& c : cases) {
    FeatureNode* start = NodeNamed(c.Start);
    std::string walk;
    for (FeatureNode* node = start; node != nullptr; node = NextInWalk(node, start)) {
      walk += node->Name + " ";
    }
    EXPECT_EQ(walk, c.Walk) << c.Start;
  }
}

}  // namespace
