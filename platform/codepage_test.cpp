/*
 * Checks the code page 437 conversions byte by byte and then over whole texts. The loops over the
 * byte values test that the two directions agree and that no control character comes out, while
 * the tables of cases fix particular glyphs, so an error shared by both directions would still
 * show. Broken UTF-8 is given to the strict, the lossy and the checking function, each of which
 * answers it differently.
 */
#include "platform/codepage.h"

#include <gtest/gtest.h>

namespace {

TEST(CodepageTest, EveryGlyphLeadsBackToItsByte) {
  // Starts at 1 because 0x00 has no glyph and Cp437ByteOf refuses U+0000.
  for (int code = 1; code < 256; ++code) {
    const auto byte = static_cast<std::uint8_t>(code);
    std::uint8_t back = 0;
    ASSERT_TRUE(Cp437ByteOf(Cp437Character(byte), back)) << "byte " << code;
    EXPECT_EQ(back, byte) << "byte " << code;
    EXPECT_EQ(GlyphOf(byte), Cp437Character(byte));
  }
}

TEST(CodepageTest, NoByteShowsAsAControlCharacter) {
  for (int code = 0; code < 256; ++code) {
    const char32_t glyph = GlyphOf(static_cast<std::uint8_t>(code));
    EXPECT_TRUE(glyph >= 0x20 && glyph != 0x7F && !(glyph >= 0x80 && glyph < 0xA0)) << "byte " << code;
  }
}

TEST(CodepageTest, KnownGlyphs) {
  struct Case {
    std::uint8_t Byte;
    char32_t Glyph;
  };
  const Case cases[] = {
      {0x00, U' '}, {0x01, U'☺'}, {0x07, U'•'}, {0x0D, U'♪'}, {0x1B, U'←'}, {0x41, U'A'},
      {0x7F, U'⌂'}, {0x82, U'é'}, {0x9E, U'₧'}, {0xA4, U'ñ'}, {0xC9, U'╔'}, {0xDB, U'█'},
      {0xE1, U'ß'}, {0xE6, U'µ'}, {0xFA, U'·'}, {0xFF, U'\u00A0'},
  };
  for (const Case& c : cases) EXPECT_EQ(GlyphOf(c.Byte), c.Glyph) << "byte " << int(c.Byte);
}

TEST(CodepageTest, CharactersTheCodePageLacks) {
  for (char32_t character : {U'\0', U'€', U'õ', U'Ž', U'\u0085', U'\u00AD', U'中', U'😀'}) {
    // A marker value, to show that a refused character leaves the output byte untouched.
    std::uint8_t byte = 0x55;
    EXPECT_FALSE(Cp437ByteOf(character, byte)) << "U+" << std::hex << static_cast<unsigned>(character);
    EXPECT_EQ(byte, 0x55);
  }
}

}  // namespace

TEST(CodepageTest, Utf8RoundTripsEveryByteWithAGlyph) {
  std::string all;
  // 0x00 is left out: it is written as a blank and would come back as 0x20.
  for (int byte = 1; byte < 256; ++byte) all += static_cast<char>(byte);
  std::string back;
  char32_t unknown = 0;
  ASSERT_TRUE(Utf8ToCodePage437(CodePage437ToUtf8(all), back, unknown));
  EXPECT_EQ(back, all);
  // A fixed result beside the round trip: 0x82 is U+00E9, which is 0xC3 0xA9 in UTF-8.
  EXPECT_EQ(CodePage437ToUtf8("Caf\x82"), "Caf\xC3\xA9");
}

TEST(CodepageTest, Utf8WithoutAByteIsRefusedNamingTheCharacter) {
  struct Case {
    std::string Utf8;
    char32_t Unknown;
    std::string Before;
  };
  const Case cases[] = {
      {"ab\xE2\x82\xAC", 0x20AC, "ab"},  // the euro sign
      {"x\xC3", 0xFFFD, "x"},            // cut off
      {"\xC0\xAF", 0xFFFD, ""},          // overlong
      {"\xED\xA0\x80", 0xFFFD, ""},      // a surrogate
  };
  for (const Case& c : cases) {
    std::string bytes;
    char32_t unknown = 0;
    EXPECT_FALSE(Utf8ToCodePage437(c.Utf8, bytes, unknown)) << c.Utf8;
    EXPECT_EQ(unknown, c.Unknown) << c.Utf8;
    EXPECT_EQ(bytes, c.Before) << c.Utf8;
  }
}

// In the Latin-1 case 0xE9 looks like the lead of a three-byte sequence, but the text ends there,
// so it gives a single '?'. The tab becomes '?' because U+0009 is not the glyph of a byte, not
// even of byte 0x09.
TEST(CodepageTest, LossyConversionPutsAQuestionMarkForWhatTheCodePageLacks) {
  const struct {
    std::string Utf8;
    std::string Bytes;
  } cases[] = {
      {"Jos\xC3\xA9 N\xC3\xBA\xC3\xB1""ez", "Jos\x82 N\xA3\xA4""ez"},  // José Núñez
      {"\xC5\x81ukasz \xE2\x82\xAC", "?ukasz ?"},                      // Łukasz €
      {"Jos\xE9", "Jos?"},                                             // Latin-1, not UTF-8
      {"tab\there", "tab?here"},                                       // no glyph is a control
      {std::string(300, 'x'), std::string(255, 'x')},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToCodePage437Lossy(c.Utf8), c.Bytes) << c.Utf8;
}

// A lone 0x82 is a continuation byte without a lead, so a name in code page 437 bytes fails as
// broken UTF-8, whereas the encoded U+FFFD is well formed and passes.
TEST(CodepageTest, PlainUtf8IsWellFormedAndFreeOfControls) {
  const struct {
    std::string Text;
    bool Plain;
  } cases[] = {
      {"", true},           {"JURY1.VAL", true},    {"JOS\xC3\xA9.VAL", true},
      {"\xEF\xBF\xBD", true},  // U+FFFD as such
      {"JOS\x82.VAL", false},  {"A\x01.VAL", false}, {"A\x7F", false},
      {"\xC2\x85", false},     // U+0085, a C1 control
      {"\xC0\xAF", false},     {"x\xC3", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsPlainUtf8(c.Text), c.Plain) << c.Text;
}
