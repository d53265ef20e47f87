/*
 * Checks the text functions through two tables, one for padding and repeating, the other for
 * trimming and upper-casing. Each row calls its function while the table is being built; the loop
 * after it compares the results and names the row that fails.
 */
#include "model/text.h"

#include <gtest/gtest.h>

namespace {

// The cut drops the end of the padded text. At width 300 the fill alone reaches 255, so PadLeft
// loses its "x" while PadRight keeps it in front.
TEST(TextTest, PadAndRepeatCases) {
  const std::string x255(255, 'x');
  struct Case {
    const char* What;
    Text Result;
    Text Expected;
  };
  const Case cases[] = {
      {"pad right with dots", PadRight("Price", 8, '.'), "Price..."},
      {"pad left with dots", PadLeft("42", 4, '.'), "..42"},
      {"pad right never shortens", PadRight(Text(30, 'n'), 24, '.'), Text(30, 'n')},
      {"pad left never shortens", PadLeft("abcdef", 3, '.'), "abcdef"},
      {"pad left of empty", PadLeft("", 3, '*'), "***"},
      {"pad left past 255 cuts the text away", PadLeft("x", 300, '.'), Text(255, '.')},
      {"pad right past 255 keeps the text", PadRight("x", 300, '.'), "x" + Text(254, '.')},
      {"pad negative width", PadRight("ab", -4, '.'), "ab"},
      {"repeat cut to 255", RepeatText("abc", 100), [] {
         // 85 copies of three characters make exactly 255, so the cut falls between two copies.
         Text t;
         for (int i = 0; i < 85; ++i) t += "abc";
         return t;
       }()},
      {"repeat cut mid-copy", RepeatText("ab", 200), [] {
         // 127 copies make 254 characters, which leaves room for only the first letter of the next
         // copy.
         Text t;
         for (int i = 0; i < 127; ++i) t += "ab";
         return t + "a";
       }()},
      {"repeat zero", RepeatText("abc", 0), ""},
      {"repeat negative", RepeatText("abc", -3), ""},
      {"repeat empty", RepeatText("", 5), ""},
      {"spaces 300", Spaces(300), Text(255, ' ')},
      {"spaces 0", Spaces(0), ""},
      {"spaces -5", Spaces(-5), ""},
      {"dots 3", Dots(3), "..."},
  };
  for (const Case& c : cases) EXPECT_EQ(c.Result, c.Expected) << c.What;
}

// Only the space is a blank, so a tab at either end stops the trimming.
TEST(TextTest, TrimAndUpperCaseCases) {
  struct Case {
    const char* What;
    Text Result;
    Text Expected;
  };
  const Case cases[] = {
      {"trim blanks only", Trim("   "), ""},
      {"trim both ends", Trim("  a b  "), "a b"},
      {"trim left keeps trailing blanks", TrimLeft("  a  "), "a  "},
      {"trim left keeps a leading tab", TrimLeft("\t a"), "\t a"},
      {"trim right keeps leading blanks", TrimRight("  a  "), "  a"},
      {"trim right keeps a trailing tab", TrimRight("a\t"), "a\t"},
      {"trim right of empty", TrimRight(""), ""},
      {"upper case", UpperCase("price-2b"), "PRICE-2B"},
      {"upper case leaves bytes above 127", UpperCase("\x82t\xA0"), "\x82T\xA0"},
      {"upper case leaves neighbours of a..z", UpperCase("`{@["), "`{@["},
  };
  for (const Case& c : cases) EXPECT_EQ(c.Result, c.Expected) << c.What;
}

}  // namespace
