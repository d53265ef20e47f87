#include "weights/outline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

void ExpectSame(const OutlineFeature& got, const OutlineFeature& want, const std::string& what) {
  EXPECT_EQ(got.Name, want.Name) << what;
  EXPECT_EQ(got.Notes, want.Notes) << what;
  EXPECT_EQ(got.Weight, want.Weight) << what;
  EXPECT_EQ(got.Level, want.Level) << what;
  EXPECT_EQ(got.HasTexts, want.HasTexts) << what;
  EXPECT_EQ(got.TextsFlag, want.TextsFlag) << what;
  EXPECT_EQ(got.DeclaredTextCount, want.DeclaredTextCount) << what;
  EXPECT_EQ(got.Texts, want.Texts) << what;
  EXPECT_EQ(got.Record, want.Record) << what;
  EXPECT_EQ(got.Position.Line, want.Position.Line) << what;
  EXPECT_EQ(got.Position.Column, want.Position.Column) << what;
  EXPECT_EQ(got.TextsPosition.Line, want.TextsPosition.Line) << what;
  EXPECT_EQ(got.TextsPosition.Column, want.TextsPosition.Column) << what;
}

// Every field comes back as it went in, whatever the texts hold: none at
// all, bytes 0 and 255, a text of 255 bytes and longer (a record of hex
// that the checks refuse later is kept whole), and many texts.
TEST(OutlineTest, AFeatureKeepsEveryField) {
  std::vector<OutlineFeature> table(5);
  table[0].Level = 3;  // no texts at all
  table[0].Weight = -32768;
  table[1] = {"Cost", "per year", 32767, 2, true, 7, 2, {"x", ""}, "", {4, 5}, {6, 7}};
  table[2].Name = std::string("\0\xff", 2);
  table[2].Notes = std::string(255, 'n');
  table[2].HasTexts = true;  // an empty list still marks texts
  table[3].Name = std::string(254, 'a');
  table[3].Record = std::string(100'000, '\x05');
  table[3].Texts = {std::string(256, 't'), "u"};
  for (int text = 0; text < 300; ++text) table[4].Texts.push_back(std::to_string(text));
  Outline outline;
  for (const OutlineFeature& feature : table) AddFeature(outline, feature);
  ASSERT_EQ(FeatureCount(outline), table.size());
  for (std::size_t i = 0; i < table.size(); ++i) {
    ExpectSame(FeatureAt(outline, i), table[i], "feature " + std::to_string(i));
    EXPECT_EQ(FeatureName(outline, i), table[i].Name);
    EXPECT_EQ(LevelAt(outline, i), table[i].Level);
  }
  // A feature given new fields shows them, and only it changes.
  SetFeature(outline, 0, table[1]);
  ExpectSame(FeatureAt(outline, 0), table[1], "feature 0 set anew");
  ExpectSame(FeatureAt(outline, 1), table[1], "feature 1 after 0 was set");
  SetFeature(outline, 1, OutlineFeature{});
  ExpectSame(FeatureAt(outline, 1), OutlineFeature{}, "feature 1 emptied");
}

// Enough features to fill the growing chunks and many of the last size,
// and text blocks of every size: each reads back as its own, and a name's
// view taken early still reads right once the list has grown.
TEST(OutlineTest, TwoHundredThousandFeaturesReadBackAcrossChunksAndBlocks) {
  constexpr int Count = 200'000;
  const auto made = [](int i) {
    OutlineFeature feature;
    feature.Name = "Feature " + std::to_string(i);
    feature.Level = 1 + i % 7;
    feature.Weight = static_cast<std::int16_t>(i % 30000);
    if (i % 3 == 0) feature.Notes = std::string(static_cast<std::size_t>(i % 256), 'n');
    if (i % 5 == 0) feature.Texts = {"a" + std::to_string(i), "b"};
    feature.HasTexts = i % 5 == 0;
    feature.Position = {i + 1, i % 80 + 1};
    return feature;
  };
  Outline outline;
  std::vector<std::string_view> earlyNames;
  for (int i = 0; i < Count; ++i) {
    EXPECT_EQ(AddFeature(outline, made(i)), static_cast<std::size_t>(i));
    if (i < 100) earlyNames.push_back(FeatureName(outline, static_cast<std::size_t>(i)));
  }
  ASSERT_EQ(FeatureCount(outline), static_cast<std::size_t>(Count));
  for (int i = 0; i < Count; ++i) {
    const OutlineFeature got = FeatureAt(outline, static_cast<std::size_t>(i));
    const OutlineFeature want = made(i);
    ASSERT_TRUE(got.Name == want.Name && got.Notes == want.Notes && got.Level == want.Level &&
                got.Weight == want.Weight && got.Texts == want.Texts && got.HasTexts == want.HasTexts &&
                got.Position.Line == want.Position.Line)
        << "feature " << i << " reads back as '" << got.Name << "'";
  }
  for (int i = 0; i < 100; ++i) EXPECT_EQ(earlyNames[static_cast<std::size_t>(i)], made(i).Name);
  EXPECT_GT(outline.Features.Blocks.size(), 1u);
}

}  // namespace
