#include "platform/file_name_text.h"

#include <random>

#include <gtest/gtest.h>

#include "platform/codepage.h"
#include "testing/portable_random.h"

namespace {

// Every name typed in code page 437 goes to disk as plain UTF-8 and reads
// back as the very bytes typed; printable ASCII stays as it is.
TEST(FileNameTextTest, TypedNamesRoundTripThroughTheDisk) {
  EXPECT_EQ(DiskName("JOS\x82.VAL"), "JOS\xC3\xA9.VAL");
  EXPECT_EQ(DiskName("A-1 B.VAL"), "A-1 B.VAL");
  EXPECT_EQ(DiskName("\x01\x7F"), "\xE2\x98\xBA\xE2\x8C\x82");  // ☺⌂: no control reaches the disk
  std::mt19937 random(437);
  for (int round = 0; round < 2000; ++round) {
    Text typed;
    for (int i = 0; i < 12; ++i) typed += static_cast<char>(DrawBetween(random, 1, 255));
    const Text disk = DiskName(typed);
    Text back;
    ASSERT_TRUE(IsPlainUtf8(disk)) << typed;
    ASSERT_TRUE(NameInCodePage437(disk, back)) << typed;
    ASSERT_EQ(back, typed);
  }
}

TEST(FileNameTextTest, NamesFoundOnDiskInCodePage437AndInUtf8) {
  const struct {
    Text Name;
    bool InCodePage437;
    Text Cp437;  // when it has a code page 437 text
    std::string Utf8;
  } cases[] = {
      {"JURY1.VAL", true, "JURY1.VAL", "JURY1.VAL"},
      {"JOS\xC3\xA9.VAL", true, "JOS\x82.VAL", "JOS\xC3\xA9.VAL"},      // JOSé.VAL
      {"JOS\x82.VAL", true, "JOS\x82.VAL", "JOS\xC3\xA9.VAL"},          // as the PC wrote it
      {"A\x01.VAL", true, "A\x01.VAL", "A\xE2\x98\xBA.VAL"},            // a control byte shows as ☺
      {"\xC5\xBD""AN.VAL", false, "", "\xC5\xBD""AN.VAL"},              // ŽAN.VAL
      {"\xE6\x97\xA5\xE6\x9C\xAC.VAL", false, "", "\xE6\x97\xA5\xE6\x9C\xAC.VAL"},  // 日本.VAL
  };
  for (const auto& c : cases) {
    Text cp437 = "unchanged";
    EXPECT_EQ(NameInCodePage437(c.Name, cp437), c.InCodePage437) << c.Name;
    EXPECT_EQ(cp437, c.InCodePage437 ? c.Cp437 : Text("unchanged")) << c.Name;
    EXPECT_EQ(NameInUtf8(c.Name), c.Utf8) << c.Name;
  }
}

// The cells of a name: the bytes ScreenRowText shows, and what each cell
// shows instead of its byte (0 for its byte's glyph).
struct Cells {
  Text Bytes;
  std::vector<char32_t> Bases;
  std::vector<char32_t> FirstMarks;
};

Cells CellsOf(const ScreenText& text) {
  Cells cells{text.Bytes, {}, {}};
  for (const ForeignGlyph& glyph : text.Foreign) {
    cells.Bases.push_back(glyph.Base);
    cells.FirstMarks.push_back(glyph.Marks[0]);
  }
  return cells;
}

TEST(FileNameTextTest, ANameCodePage437LacksCharactersForShowsThemInItsCells) {
  // A name code page 437 holds has plain cells.
  EXPECT_EQ(NameOnScreen("JOS\xC3\xA9.VAL").Bytes, "JOS\x82.VAL");
  EXPECT_TRUE(NameOnScreen("JOS\xC3\xA9.VAL").Foreign.empty());

  const Cells zan = CellsOf(NameOnScreen("\xC5\xBD""A\xC3\xA9"));  // Žaé
  EXPECT_EQ(zan.Bytes, "?A\x82");
  EXPECT_EQ(zan.Bases, (std::vector<char32_t>{U'Ž', 0, 0}));

  const Cells wide = CellsOf(NameOnScreen("\xE6\x97\xA5" "1"));  // 日1: two columns, then one
  EXPECT_EQ(wide.Bytes, "??1");
  EXPECT_EQ(wide.Bases, (std::vector<char32_t>{U'日', WideTail, 0}));

  // Decomposed, as some systems write names: the mark joins its letter's
  // cell, which keeps its byte.
  const Cells marked = CellsOf(NameOnScreen("Jose\xCC\x81\xC5\xBD"));  // José (e + U+0301) Ž
  EXPECT_EQ(marked.Bytes, "Jose?");
  EXPECT_EQ(marked.Bases, (std::vector<char32_t>{0, 0, 0, U'e', U'Ž'}));
  EXPECT_EQ(marked.FirstMarks[3], U'\u0301');

  // A character that would steer the terminal's direction shows as U+FFFD.
  const Cells steered = CellsOf(NameOnScreen("A\xE2\x80\xAE" "B\xC5\xBD"));  // A, U+202E, B, Ž
  EXPECT_EQ(steered.Bytes, "A?B?");
  EXPECT_EQ(steered.Bases, (std::vector<char32_t>{0, 0xFFFD, 0, U'Ž'}));
}

}  // namespace
