/*
 * Checks that paths compare, sort and print by their names however they were built, and that a
 * million shared links are freed without overflowing the stack.
 */
#include "engine/feature_path.h"

#include <map>

#include <gtest/gtest.h>

namespace {

TEST(FeaturePathTest, NamesEqualityAndOrderFollowTheNames) {
  const FeaturePath cost{"Cost"};
  const FeaturePath price = ChildPath(cost, "Price");
  EXPECT_EQ(price.size(), 2u);
  EXPECT_EQ(price.back(), "Price");
  EXPECT_EQ(price.Names(), (std::vector<Text>{"Cost", "Price"}));
  EXPECT_EQ(PathText(price), "Cost > Price");
  EXPECT_TRUE(price == (FeaturePath{"Cost", "Price"}));  // built apart, the same names
  EXPECT_TRUE(price != ChildPath(cost, "Upkeep"));
  EXPECT_TRUE(price != cost);
  EXPECT_TRUE(FeaturePath().empty());
  EXPECT_EQ(PathText(FeaturePath()), "");
  // The map sorts by operator<: Alpha > Zulu comes first although longer, and Cost precedes Cost >
  // Price as its prefix.
  std::map<FeaturePath, int> order{{price, 2}, {cost, 1}, {FeaturePath{"Alpha", "Zulu"}, 0}};
  int expected = 0;
  for (const auto& [path, rank] : order) EXPECT_EQ(rank, expected++);
}

// A million names, each path sharing its parent's: made and freed without
// a call per level.
TEST(FeaturePathTest, AVeryLongPathIsFreedWithoutDeepCalls) {
  FeaturePath path;
  for (int level = 0; level < 1000000; ++level) path = ChildPath(path, "L");
  const FeaturePath half = path;
  EXPECT_EQ(half.size(), 1000000u);
  // Frees no link, since half still holds the whole chain; the links go when half leaves scope.
  path = FeaturePath();
  EXPECT_EQ(half.Names().size(), 1000000u);
}

}  // namespace
