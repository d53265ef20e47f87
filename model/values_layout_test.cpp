#include "model/values_layout.h"

#include <string>

#include <gtest/gtest.h>

#include "testing/weights_writer.h"

namespace {

const std::uint8_t* Bytes(const std::string& text) { return reinterpret_cast<const std::uint8_t*>(text.data()); }

// The two owner-text length bytes and what a reader makes of them: the
// values begin after the first one's count of characters, and the owner
// text is the shorter of the two counts.
TEST(ValuesLayoutTest, TheFirstLengthByteSaysWhereTheValuesBegin) {
  const struct {
    std::uint8_t First, Second;
    const char* Owner;
  } cases[] = {
      {5, 5, "Panel"}, {5, 2, "Pa"}, {2, 5, "Pa"}, {0, 9, ""}, {5, 0, ""}, {255, 255, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.First) + " " + std::to_string(c.Second));
    std::string file = ValuesFileBytes(c.Owner == nullptr ? std::string(255, 'o') : "Panel", {80, 60});
    file[OwnerLengthAt] = static_cast<char>(c.First);
    file[OwnerLengthAt + 1] = static_cast<char>(c.Second);
    ValuesHeader header;
    ASSERT_TRUE(ParseValuesHeader(Bytes(file), file.size(), header));
    EXPECT_EQ(header.ValuesStart, 47u + c.First);
    EXPECT_EQ(header.Owner, c.Owner == nullptr ? std::string(255, 'o') : std::string(c.Owner));
    // Too few bytes for the owner's characters: no header.
    EXPECT_FALSE(ParseValuesHeader(Bytes(file), 47u + c.First - 1, header) && c.First > 0);
  }
  ValuesHeader header;
  EXPECT_FALSE(ParseValuesHeader(Bytes(std::string(46, '\0')), 46, header));
  EXPECT_TRUE(ParseValuesHeader(Bytes(std::string(47, '\0')), 47, header));
  EXPECT_EQ(header.ValuesStart, 47u);
}

// The writer's header is the worked example's, an owner longer than 255
// characters cut to 255, and it parses back.
TEST(ValuesLayoutTest, TheHeaderIsWrittenAsTheFormatGivesIt) {
  std::uint8_t out[MaxValuesHeaderBytes];
  const std::size_t length = EncodeValuesHeader(Text("Panel"), out);
  ASSERT_EQ(length, 52u);
  const std::string header(reinterpret_cast<const char*>(out), length);
  EXPECT_EQ(header.substr(0, 19), "\x2B" "VORNVAL data file.");
  EXPECT_EQ(header.substr(44), HexBytes("1A 05 05 50 61 6E 65 6C"));
  EXPECT_EQ(ValuesFileBanner.size(), 43u);

  ASSERT_EQ(EncodeValuesHeader(Text(300, 'o'), out), MaxValuesHeaderBytes);
  ValuesHeader parsed;
  ASSERT_TRUE(ParseValuesHeader(out, MaxValuesHeaderBytes, parsed));
  EXPECT_EQ(parsed.Owner, Text(255, 'o'));
  EXPECT_EQ(parsed.ValuesStart, MaxValuesHeaderBytes);

  const std::int16_t values[] = {80, -1, 32767, -32768};
  std::uint8_t encoded[8];
  EncodeValues(values, 4, encoded);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(encoded), 8), HexBytes("50 00 FF FF FF 7F 00 80"));
  std::int16_t decoded[4] = {};
  DecodeValues(encoded, 4, decoded);
  EXPECT_TRUE(std::equal(values, values + 4, decoded));
}

}  // namespace
