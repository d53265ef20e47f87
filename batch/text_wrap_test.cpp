#include "batch/text_wrap.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(WrapTextTest, BreaksAtBlanksAndCutsLongWords) {
  struct Case {
    std::string Text;
    int Width, Indent;
    std::vector<std::string> Lines;
  };
  const Case cases[] = {
      {"short", 10, 2, {"short"}},
      {"one two three", 8, 2, {"one two", "  three"}},
      {"abcdefghij", 4, 1, {"abcd", " efg", " hij"}},
      {"  indented text here", 12, 4, {"  indented", "    text", "    here"}},
      {"", 10, 0, {""}},
      // Columns, not bytes: é takes one, 日 two, and a cut falls between
      // characters.
      {"\xC3\xA9\xC3\xA9\xC3\xA9 \xC3\xA9\xC3\xA9", 5, 1, {"\xC3\xA9\xC3\xA9\xC3\xA9", " \xC3\xA9\xC3\xA9"}},
      {"\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5", 5, 0, {"\xE6\x97\xA5\xE6\x97\xA5", "\xE6\x97\xA5"}},
  };
  for (const Case& c : cases) EXPECT_EQ(WrapText(c.Text, c.Width, c.Indent), c.Lines) << c.Text;
}

// ASCII text is wrapped without counting characters; the same text with
// each "a" written as the one-column "\xC3\xA9" is wrapped character by
// character. Both must break and cut in the same places.
TEST(WrapTextTest, AsciiTextBreaksWhereTheSameColumnsOfOtherTextBreak) {
  struct Case {
    std::string Text;
    int Width, Indent;
  };
  const Case cases[] = {
      {"a banana and a papaya", 7, 2},
      {"   leading blanks, then   several   blanks between words  ", 10, 3},
      {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", 9, 4},
      {"short aaaaaaaaaaaaaaaaaaaaaaaaa tail", 12, 2},
      {"a", 1, 0},
      {"  ", 5, 1},
      {"trailing blanks   ", 8, 0},
      {"L1 > L2 > L3 > L4 > L5 > L6 > L7 > L8 > L9 > L10 > L11 > L12 > L13, A: 60 -> 84", 20, 6},
  };
  auto widened = [](const std::string& text) {
    std::string out;
    for (char c : text) out += c == 'a' ? std::string("\xC3\xA9") : std::string(1, c);
    return out;
  };
  for (const Case& c : cases) {
    std::vector<std::string> other;
    for (const std::string& line : WrapText(widened(c.Text), c.Width, c.Indent)) {
      std::string back;
      for (std::size_t k = 0; k < line.size(); ++k) {
        if (line.compare(k, 2, "\xC3\xA9") == 0) {
          back += 'a';
          ++k;
        } else {
          back += line[k];
        }
      }
      other.push_back(back);
    }
    EXPECT_EQ(WrapText(c.Text, c.Width, c.Indent), other) << c.Text;
    // A page appends the same lines without their trailing blanks.
    std::string page = "before\n", expected = page;
    AppendWrapped(page, c.Text, c.Width, c.Indent);
    for (const std::string& line : other) expected += line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
    EXPECT_EQ(page, expected) << c.Text;
  }
}

}  // namespace
