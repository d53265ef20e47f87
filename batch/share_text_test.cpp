/*
 * Checks the formatters of share_text.h against literal strings, among them the points where
 * rounding would blur a difference: half a tenth, just above none, just below all, and no samples
 * at all. The ShareText rows run through one table; the other functions are checked call by call.
 */
#include "batch/share_text.h"

#include <gtest/gtest.h>

namespace {

TEST(ShareTextTest, SharesInTenthsOfAPercentWithNeverAndAlwaysKeptApart) {
  struct Case {
    double Share;
    std::int64_t Samples;
    const char* Text;
  };
  const Case cases[] = {
      {0.8815, 10000, "88.2 %"},  {0.0, 10000, "0.0 %"},      {1.0, 10000, "100.0 %"},
      {1.0 / 2000, 2000, "0.1 %"},  // exactly half a tenth: away from zero
      {1.0 / 3000, 3000, "<0.1 %"}, {2999.0 / 3000, 3000, ">99.9 %"}, {0.5, 10, "50.0 %"},
      {999999999.0 / 1000000000, 1000000000, ">99.9 %"}, {0.3, 0, "-"},
  };
  for (const Case& c : cases) EXPECT_EQ(ShareText(c.Share, c.Samples), c.Text) << c.Share;
  EXPECT_EQ(ShareErrorText(0.0032), "0.3");
  EXPECT_EQ(ShareErrorText(0.0001), "<0.1");
  EXPECT_EQ(ShareErrorText(0), "0.0");
  // Shares of 0 and 1 have no error to give; others keep theirs, however small.
  EXPECT_EQ(ShareWithErrorText(0, 0, 10000), "in no sample");
  EXPECT_EQ(ShareWithErrorText(1, 0, 10000), "in every sample");
  // One sample in 10000 is 0.01 %, which rounds to no tenth at all, so both halves take their
  // "<0.1" form.
  EXPECT_EQ(ShareWithErrorText(0.0001, 0.0001, 10000), "<0.1 % \u00b1 <0.1");
  EXPECT_EQ(ShareWithErrorText(0.482, 0.015, 10000), "48.2 % \u00b1 1.5");
  EXPECT_EQ(CountText(10000), "10,000");
  EXPECT_EQ(CountText(999), "999");
  EXPECT_EQ(CountText(1000000000), "1,000,000,000");
  EXPECT_EQ(CountText(0), "0");
}

}  // namespace
