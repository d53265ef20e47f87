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
  };
  for (const Case& c : cases) EXPECT_EQ(WrapText(c.Text, c.Width, c.Indent), c.Lines) << c.Text;
}

}  // namespace
