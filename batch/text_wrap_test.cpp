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

}  // namespace
