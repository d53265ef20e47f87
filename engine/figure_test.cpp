#include "engine/figure.h"

#include <gtest/gtest.h>

namespace {

// A figure's digits are its fraction's, half away from zero; a figure
// without one shows its real as held. Arithmetic keeps the fraction only
// where both have one.
TEST(FigureTest, ShowsTheFractionAndKeepsItThroughSumsAndDifferences) {
  const Figure lead(11.724999999999998, {true, 469, 40});
  const Figure rest(0.27500000000000036, {true, 11, 40});
  EXPECT_EQ(FigureText(lead), "11.73");
  EXPECT_EQ(FigureText(Figure(lead.Real)), "11.72");
  EXPECT_EQ(FigureText(lead + rest), "12.00");
  EXPECT_EQ(FractionText(lead + rest), "12");
  EXPECT_EQ(FractionText(lead - rest), "229/20");
  EXPECT_EQ(FigureText(-lead), "-11.73");
  EXPECT_EQ(FractionText(lead + Figure(1)), "");
  EXPECT_DOUBLE_EQ((lead + Figure(1)).Real, 12.724999999999998);
  EXPECT_TRUE(Below(rest, lead));
  // Equal reals, different fractions: the fractions decide.
  EXPECT_TRUE(Below(Figure(1, {true, 1, 3}), Figure(1, {true, 1, 2})));
  EXPECT_FALSE(Below(Figure(1, {true, 1, 2}), Figure(1, {true, 1, 3})));
  EXPECT_FALSE(Below(Figure(1, {true, 1, 3}), Figure(1)));
}

TEST(FigureTest, AStandardDeviationIsTheRootOfItsExactVariance) {
  Figure sd(0.0049999999999999992, {true, 1, 40000});
  sd.Root = true;
  EXPECT_EQ(FigureText(sd), "0.01");
  EXPECT_EQ(FractionText(sd), "1/40000");
  sd.Exact.Known = false;
  EXPECT_EQ(FigureText(sd), "0.00");  // the real as held
  const Figure sum = sd + Figure(1, {true, 1, 1});
  EXPECT_FALSE(sum.Exact.Known);
}

}  // namespace
