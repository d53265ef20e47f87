/*
 * Feeds YAML texts to ReadOutline and checks either the exact diagnostics or the outline that
 * comes back. Refused texts go through Errors, which turns the report into printed lines under the
 * label in.yaml; accepted ones go through Read, which fails the test as soon as the report holds
 * an error. Expected positions are line and column, both counted from 1, in the text as the test
 * builds it, so a change to Head or to a row's blanks moves them. Both helpers make a new outline
 * and report per call, so no test depends on another having run.
 */
#include "weights/outline_reader.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Hands back the errors in the report's own order, so callers check order as well as wording. The
// outline is dropped, and warnings are not looked at: a text that only warns would give an empty
// list here.
std::vector<std::string> Errors(const std::string& yaml) {
  Outline outline;
  OutlineReport report;
  ReadOutline(yaml, outline, report);
  std::vector<std::string> lines;
  // The file name is only a label for the front of the line; the text itself comes from memory.
  for (const Diagnostic& error : report.Errors) lines.push_back(FormatDiagnostic("in.yaml", error));
  return lines;
}

// EXPECT_TRUE does not end the test, so an outline comes back even when errors were found. Callers
// that index into it check the feature count with ASSERT_EQ first. The streamed message is
// evaluated only when the check fails, which keeps front() from being called on an empty list.
Outline Read(const std::string& yaml) {
  Outline outline;
  OutlineReport report;
  ReadOutline(yaml, outline, report);
  EXPECT_TRUE(report.Errors.empty()) << FormatDiagnostic("in.yaml", report.Errors.front());
  return outline;
}

const std::string Head = "options: [A, B]\nfeatures:\n";

// What names the row in a failure's output. Yaml is a std::string, not a C string, because some
// rows hold bytes 0 that would end a C string early. Messages is compared as a whole list, so an
// additional error fails a row just as a missing one does.
struct BrokenOutline {
  const char* What;
  std::string Yaml;
  std::vector<std::string> Messages;
};

// Every outline here is refused, with exactly these messages.
TEST(OutlineReaderTest, RefusesBrokenOutlinesWithOneMessageEach) {
  // One byte more than the 255 that fit. The letters are ASCII, so the length is the same in UTF-8
  // and in code page 437.
  const std::string longName(256, 'n');
  // The position tells what a message is about. In "  - {name: Cost, weight: 40.5}" the brace is
  // at column 5, the name's value at 12 and the weight's value at 26. A fault of the whole
  // feature, such as a missing name, is placed at 5; a bad value at the value, here 26; an unknown
  // or repeated key at the key.
  const std::vector<BrokenOutline> table = {
      {"YAML syntax", "options: [A\n", {"in.yaml:2:1: invalid YAML: end of sequence flow not found"}},
      {"bad indentation", Head + "  - name: x\n   weight: 3\n",
       {"in.yaml:4:4: invalid YAML: end of sequence not found"}},
      // A tab in an indentation is named where it stands; a tab inside a
      // text is none.
      {"a tab as indentation", Head + "  - name: x\n\tweight: 3\n",
       {"in.yaml:4:1: invalid YAML: a tab at 4:1; YAML indents with spaces"}},
      {"a tab among the blanks of an indentation", Head + "  - name: x\n    weight: 3\n  - name: y\n \t  weight: 3\n",
       {"in.yaml:6:2: invalid YAML: a tab at 6:2; YAML indents with spaces"}},
      {"a fault after a tab the reader let pass", "options: [A,\n\tB]\nfeatures:\n  - name: x\n   weight: 3\n",
       {"in.yaml:5:4: invalid YAML: end of sequence not found (a tab at 2:1; YAML indents with spaces)"}},
      {"a tab inside a text", Head + "  - name: \"a\tb\"\n   weight: 3\n",
       {"in.yaml:4:4: invalid YAML: end of sequence not found"}},
      {"typo in a key", Head + "  - name: Cost\n    wieght: 40\n    weight: 40\n",
       {"in.yaml:4:5: unknown key 'wieght' (a feature takes name, weight, notes, texts, features, was; level in the "
        "flat form)"}},
      {"unknown top key", "option: [A]\nfeatures: []\n",
       {"in.yaml:1:1: unknown key 'option' (the outline takes options and features)"}},
      {"missing name", Head + "  - weight: 40\n", {"in.yaml:3:5: a feature without a name"}},
      {"missing weight", Head + "  - name: Cost\n", {"in.yaml:3:5: 'Cost' has no weight"}},
      {"empty weight", Head + "  - name: Cost\n    weight:\n", {"in.yaml:4:5: the weight of 'Cost' has no value"}},
      {"weight with a fraction", Head + "  - {name: Cost, weight: 40.5}\n",
       {"in.yaml:3:26: the weight '40.5' is not a whole number from -32768 to 32767"}},
      {"weight too large", Head + "  - {name: Cost, weight: 32768}\n",
       {"in.yaml:3:26: the weight '32768' is not a whole number from -32768 to 32767"}},
      {"weight too small", Head + "  - {name: Cost, weight: -32769}\n",
       {"in.yaml:3:26: the weight '-32769' is not a whole number from -32768 to 32767"}},
      {"weight in words", Head + "  - {name: Cost, weight: forty}\n",
       {"in.yaml:3:26: the weight 'forty' is not a whole number from -32768 to 32767"}},
      {"weight as a list", Head + "  - {name: Cost, weight: [4]}\n",
       {"in.yaml:3:26: the weight must be a whole number from -32768 to 32767, not a list"}},
      {"empty name", Head + "  - {name: \"\", weight: 1}\n", {"in.yaml:3:12: a feature's name cannot be empty"}},
      {"name too long", Head + "  - {name: " + longName + ", weight: 1}\n",
       {"in.yaml:3:12: 256 bytes in the name; at most 255 fit"}},
      {"notes too long", Head + "  - {name: a, notes: " + longName + ", weight: 1}\n",
       {"in.yaml:3:22: 256 bytes in the notes; at most 255 fit"}},
      {"option name too long", "options: [" + longName + "]\n",
       {"in.yaml:1:11: 256 bytes in option 1; at most 255 fit"}},
      {"ten options", "options: [1, 2, 3, 4, 5, 6, 7, 8, 9, 10]\n", {"in.yaml:1:10: 10 options; at most 9 fit"}},
      {"options not a list", "options: A\n", {"in.yaml:1:10: 'options' must be a list of names, not a single value"}},
      {"too few texts", Head + "  - {name: a, weight: 1, texts: [x]}\n",
       {"in.yaml:3:33: 'a' has 1 text for 2 options"}},
      {"too many texts", Head + "  - {name: a, weight: 1, texts: [x, y, z]}\n",
       {"in.yaml:3:33: 'a' has 3 texts for 2 options"}},
      {"texts not a list", Head + "  - {name: a, weight: 1, texts: x}\n",
       {"in.yaml:3:33: 'texts' must be a list, not a single value"}},
      {"features not a list", Head + "  - name: a\n    weight: 1\n    features: b\n",
       {"in.yaml:5:15: 'features' must be a list of features, not a single value"}},
      {"top features a map", Head.substr(0, 16) + "features: {name: a}\n",
       {"in.yaml:2:11: 'features' must be a list of features, not a map"}},
      {"a feature that is a text", Head + "  - Cost\n",
       {"in.yaml:3:5: each feature must be a map with name and weight, not a single value"}},
      {"character outside code page 437", Head + "  - {name: 中, weight: 1}\n",
       {"in.yaml:3:12: character U+4E2D '中' in the name has no byte in code page 437"}},
      {"a text outside code page 437 still counts", Head + "  - {name: X, weight: 1, texts: [a, 中]}\n",
       {"in.yaml:3:37: character U+4E2D '中' in text 2 has no byte in code page 437"}},
      {"a line break in the notes", Head + "  - name: a\n    weight: 100\n    notes: |\n      two\n      lines\n",
       {"in.yaml:5:12: a line break (U+000A) in the notes has no byte in code page 437"}},
      {"not UTF-8", Head + "  - {name: caf\xE9, weight: 1}\n", {"in.yaml:3:12: the name holds bytes that are not UTF-8"}},
      {"key given twice", Head + "  - {name: a, weight: 1, name: b}\n", {"in.yaml:3:26: 'name' is given twice"}},
      {"alias", Head + "  - &f {name: a, weight: 100}\n  - *f\n",
       {"in.yaml:4:5: aliases (*name) are not taken; write the value out"}},
      {"not a map", "- a\n", {"in.yaml:1:1: the outline must be a map with options and features, not a list"}},
      {"two documents", "options: [A]\n---\noptions: [B]\n",
       {"in.yaml:2:1: a second YAML document; an outline is one document"}},
      // yaml-cpp finds an endless run of empty documents in a lone comma.
      {"a lone comma", ",", {"in.yaml:1:1: a second YAML document; an outline is one document"}},
      {"level in a nested list", Head + "  - name: a\n    weight: 1\n    features:\n      - {name: b, level: 2, weight: 1}\n",
       {"in.yaml:6:9: 'level' belongs only to features of the top-level list"}},
      {"level and features", Head + "  - {name: a, level: 1, weight: 1, features: []}\n",
       {"in.yaml:3:5: 'a' has both 'level' and 'features'; with levels, the features after it one level "
        "deeper are its children"}},
      {"level skipped", Head + "  - {name: a, level: 1, weight: 1}\n  - {name: b, level: 3, weight: 1}\n",
       {"in.yaml:4:5: 'b' has level 3 after level 1; a feature can be at most one level below the one before it"}},
      {"levels given to some", Head + "  - {name: a, level: 1, weight: 1}\n  - {name: b, weight: 1}\n",
       {"in.yaml:4:5: 'b' has no 'level', but other top-level features have one"}},
      {"option-count without texts", Head + "  - {name: a, weight: 1, option-count: 3}\n",
       {"in.yaml:3:5: 'a' has 'option-count' but no texts"}},
      {"texts against option-count", Head + "  - {name: a, weight: 1, option-count: 3, texts: [x, y]}\n",
       {"in.yaml:3:50: 'a' has 2 texts for 3 (its option-count)"}},
      {"texts-flag 0", Head + "  - {name: a, weight: 1, texts-flag: 0, texts: [x, y]}\n",
       {"in.yaml:3:38: texts-flag '0' is not a whole number from 1 to 255"}},
      {"record not in hexadecimal", Head + "  - {name: a, weight: 1, record: \"01 01 6\"}\n",
       {"in.yaml:3:34: 'record' must be bytes in hexadecimal pairs, such as \"05 05 50 72 69 63 65\""}},
      {"record cut short", Head + "  - {name: a, weight: 1, record: \"01 01 61 00 01\"}\n",
       {"in.yaml:3:5: the record of 'a' is not one feature record: it ends after 5 bytes"}},
      {"record with bytes after it", Head + "  - {name: a, weight: 1, record: \"01 01 61 00 01 00 00 00\"}\n",
       {"in.yaml:3:5: the record of 'a' is not one feature record: 1 byte after its end"}},
      {"record of another name", Head + "  - {name: b, weight: 1, record: \"01 01 61 00 01 00 00\"}\n",
       {"in.yaml:3:5: the record of 'b' does not hold its name, notes, weight and texts; delete 'record' to "
        "write the feature anew"}},
      {"options-record of other options", "options: [A]\noptions-record: \"01 01 01 42\"\n",
       {"in.yaml:1:1: 'options-record' does not hold the options; delete it to write them anew"}},
      {"separator out of range", "separator: 256\n", {"in.yaml:1:12: the separator '256' is not a whole number from 0 to 255"}},
      {"a tag of another type", Head + "  - {name: !!binary SGVsbG8=, weight: !!float 100}\n",
       {"in.yaml:3:12: the tag !!binary is not taken; an outline takes only !!str on a text and !!int on a whole "
        "number",
        "in.yaml:3:39: the tag !!float is not taken; an outline takes only !!str on a text and !!int on a whole "
        "number"}},
      {"a tag of one's own", "options: [!mine A]\n",
       {"in.yaml:1:11: the tag !mine is not taken; an outline takes only !!str on a text and !!int on a whole "
        "number"}},
      {"a tag on a list", "options: !!seq [A]\n",
       {"in.yaml:1:10: the tag !!seq on a list is not taken; an outline takes only !!str on a text and !!int on "
        "a whole number"}},
      {"a string where a number belongs", Head + "  - {name: a, weight: !!str 100}\n",
       {"in.yaml:3:23: the weight must be a whole number from -32768 to 32767, not a text (!!str)"}},
      {"an integer where a text belongs", Head + "  - {name: !!int 7, weight: 100}\n",
       {"in.yaml:3:12: the name must be a text, not a whole number (!!int)"}},
      {"a raw NUL in a plain text", Head + "  - name: a" + std::string(1, '\0') + "b\n    weight: 100\n",
       {"in.yaml:3:12: a raw NUL byte, which YAML does not allow; write the byte 0 as \"\\0\" in a double-quoted "
        "text"}},
      {"a raw NUL in a quoted text", Head + "  - {name: \"a" + std::string(1, '\0') + "\", weight: 100}\n",
       {"in.yaml:3:14: a raw NUL byte, which YAML does not allow; write the byte 0 as \"\\0\" in a double-quoted "
        "text"}},
      // Without a byte-order mark bytes 0 at the start are no UTF-16 text.
      {"bytes 0 only", std::string(20, '\0'),
       {"in.yaml:1:1: a raw NUL byte, which YAML does not allow; write the byte 0 as \"\\0\" in a double-quoted "
        "text"}},
      {"a byte 0 before the outline", std::string(1, '\0') + Head,
       {"in.yaml:1:1: a raw NUL byte, which YAML does not allow; write the byte 0 as \"\\0\" in a double-quoted "
        "text"}},
  };
  // EXPECT_EQ lets the loop go on, so one run shows all the failing rows. Two rows pin more than
  // their wording: "a tag of another type" expects two messages, so reading continues after the
  // first bad value, and "a text outside code page 437 still counts" expects one, so the text that
  // cannot be stored must not also cause a complaint about 1 text for 2 options.
  for (const BrokenOutline& broken : table) EXPECT_EQ(Errors(broken.Yaml), broken.Messages) << broken.What;
}

// The core schema's string and integer tags mean what an untagged value
// means, where a text or a number belongs.
TEST(OutlineReaderTest, TakesTheStringAndIntegerTags) {
  // The lone `!` before B is YAML's non-specific tag, which makes the value a string. The name 7
  // looks like a number, but a name is wanted there and !!str agrees with that, so it is kept as
  // the text "7".
  const Outline outline = Read("options: [!!str A, ! B]\nfeatures:\n  - {name: !!str 7, weight: !!int 100, "
                               "texts: [!!str x, \"y\"]}\n");
  EXPECT_EQ(outline.Options, (std::vector<std::string>{"A", "B"}));
  // ASSERT_EQ ends the test here if the feature is absent, before the lines below ask for index 0.
  ASSERT_EQ(FeatureCount(outline), 1u);
  EXPECT_EQ(FeatureAt(outline, 0).Name, "7");
  EXPECT_EQ(FeatureAt(outline, 0).Weight, 100);
  EXPECT_EQ(FeatureAt(outline, 0).Texts, (std::vector<std::string>{"x", "y"}));
}

// Text in UTF-16 behind its byte-order mark holds bytes 0 of its own: only
// UTF-8 text is searched for a raw NUL.
TEST(OutlineReaderTest, ReadsAnOutlineInUtf16) {
  // The loop below relies on this escape being stored as the two bytes C3 A9, which needs a
  // compiler whose narrow strings are UTF-8. All the other characters are ASCII.
  const std::string text = "options: [A]\nfeatures:\n  - {name: \u00e9, weight: 100}\n";
  for (const bool bigEndian : {false, true}) {
    // The byte-order mark, U+FEFF, written in the byte order under test: FE FF with the high byte
    // first, FF FE with the low byte first.
    std::string utf16 = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (std::size_t at = 0; at < text.size(); ++at) {
      // Where char is signed, C3 is a negative number and would widen to a huge unsigned value, so
      // the comparison with 0xC3 would never match without this cast.
      unsigned code = static_cast<unsigned char>(text[at]);
      // The lead byte C3 stands for 0xC0, and the low six bits of the next byte are added: A9 & 3F
      // is 29, and C0 + 29 is E9, the code of é. Advancing `at` here keeps A9 from being written
      // as a character of its own. This covers U+00C0 to U+00FF only, so another kind of character
      // in `text` needs a fuller conversion.
      if (code == 0xC3) code = 0xC0 + (static_cast<unsigned char>(text[++at]) & 0x3F);  // é: C3 A9 in UTF-8
      // Every code here is below 0x100, so the high byte is 0 in each pair. These are the zero
      // bytes that must not be reported as raw NULs.
      const char high = static_cast<char>(code >> 8), low = static_cast<char>(code & 0xFF);
      // The braces build a string of exactly two bytes, one of them 0; appending the pair as a C
      // string would stop at that 0.
      utf16 += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    const Outline outline = Read(utf16);
    ASSERT_EQ(FeatureCount(outline), 1u) << bigEndian;
    // Code page 437 stores é as 82, whichever encoding the YAML came in.
    EXPECT_EQ(FeatureAt(outline, 0).Name, "\x82") << bigEndian;
  }
}

// The YAML reader's nesting limit, reached inside something that is not a
// list of features, names that construct.
TEST(OutlineReaderTest, NestingTooDeepNamesWhereItIs) {
  // The brackets are balanced, so depth is the one fault in the text and no syntax error can take
  // its place.
  const std::string deep = std::string(600, '[') + std::string(600, ']');
  const struct {
    std::string Yaml;
    std::string Message;
  } cases[] = {
      {"options: " + deep + "\n", "lists or maps nested deeper than the YAML reader takes in 'options' (an option is a name)"},
      {Head + "  - {name: a, weight: 100, texts: " + deep + "}\n",
       "lists or maps nested deeper than the YAML reader takes in the texts of 'a' (a text is a single value)"},
      {Head + "  - {name: a, weight: 100, notes: " + deep + "}\n",
       "lists or maps nested deeper than the YAML reader takes in the value of 'notes' of 'a'"},
      {"trailing: " + deep + "\n", "lists or maps nested deeper than the YAML reader takes in the value of 'trailing'"},
      {Head + "  - " + deep + "\n",
       "lists or maps nested deeper than the YAML reader takes in a list of features (each feature is a map with "
       "name and weight)"},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> errors = Errors(c.Yaml);
    // One fault must give one message, with no follow-up errors from the half-read value.
    // ASSERT_EQ also guards errors[0] below.
    ASSERT_EQ(errors.size(), 1u) << c.Message;
    // Searches for the wording instead of comparing the whole line, so the position where the
    // reader gave up is left open.
    EXPECT_NE(errors[0].find(": " + c.Message), std::string::npos) << errors[0];
  }
}

TEST(OutlineReaderTest, ReportsEveryErrorOfAnOutlineInTheOrderOfTheText) {
  // A missing weight can be known only at the end of the feature's map, after `wieght` was met.
  // Its message still comes first, because it is placed at the feature's start, 3:5, ahead of the
  // key at 4:5.
  EXPECT_EQ(Errors(Head + "  - name: Cost\n    wieght: 40\n  - {name: b, weight: x}\n"),
            (std::vector<std::string>{
                "in.yaml:3:5: 'Cost' has no weight",
                "in.yaml:4:5: unknown key 'wieght' (a feature takes name, weight, notes, texts, features, was; level in "
                "the flat form)",
                "in.yaml:5:23: the weight 'x' is not a whole number from -32768 to 32767"}));
}

TEST(OutlineReaderTest, ReadsTheFeaturesInPreOrderWithTheirLevels) {
  // Two orders are turned round here. Cost lists its children before its own name, yet must come
  // out as feature 0 with Price and Upkeep after it. And `options` comes last, so Price's two
  // texts are met before the number of options is known.
  const Outline outline = Read(
      "features:\n"
      "  - features:\n"                    // keys in any order
      "      - {name: Price, weight: 70, texts: [\"21 900\", 27 400]}\n"
      "      - {name: Upkeep, weight: +30, notes: per year}\n"
      "    name: Cost\n"
      "    weight: -60\n"
      "    notes:\n"
      "  - {name: Quality, weight: 40, texts: [], option-count: 0}\n"
      "options: [A, \"\"]\n");
  // An option's name may be empty, unlike a feature's.
  EXPECT_EQ(outline.Options, (std::vector<std::string>{"A", ""}));
  ASSERT_EQ(FeatureCount(outline), 4u);
  const OutlineFeature cost = FeatureAt(outline, 0);
  EXPECT_EQ(cost.Name, "Cost");
  EXPECT_EQ(cost.Weight, -60);
  EXPECT_EQ(cost.Level, 1);
  // A key without a value is taken as empty notes, whereas a weight without one is an error.
  EXPECT_EQ(cost.Notes, "");
  EXPECT_FALSE(cost.HasTexts);
  EXPECT_EQ(FeatureAt(outline, 1).Name, "Price");
  EXPECT_EQ(LevelAt(outline, 1), 2);
  // The unquoted 27 400 is one text: a blank inside a plain value does not split it, so it reads
  // like the quoted one before it.
  EXPECT_EQ(FeatureAt(outline, 1).Texts, (std::vector<std::string>{"21 900", "27 400"}));
  EXPECT_EQ(FeatureAt(outline, 2).Notes, "per year");
  EXPECT_EQ(FeatureAt(outline, 2).Weight, 30);
  // Quality follows Cost's two children in pre-order, so it has index 3 and is back at level 1.
  EXPECT_EQ(LevelAt(outline, 3), 1);
  EXPECT_TRUE(FeatureAt(outline, 3).HasTexts);  // an empty list still marks texts
  // `option-count: 0` is what lets the empty list pass beside two options: the texts are counted
  // against 0 instead of 2.
  EXPECT_TRUE(FeatureAt(outline, 3).Texts.empty());
  EXPECT_EQ(FeatureAt(outline, 0).Position.Line, 2);
}

TEST(OutlineReaderTest, StoresTextsAsCodePage437Bytes) {
  const Outline outline = Read("options: [\"é☺⌂ \\0x\", \"\\u00a0\"]\n");
  // The length 6 is given because the fifth byte is 0, and a C string would end there. The bytes
  // are é as 82, ☺ as 01, ⌂ as 7F, a blank, the escaped \0 and x. So characters that code page 437
  // shows at control codes are stored as those codes.
  EXPECT_EQ(outline.Options[0], std::string("\x82\x01\x7F \0x", 6));
  // The no-break space U+00A0 is byte FF in code page 437.
  EXPECT_EQ(outline.Options[1], "\xFF");
  // 255 characters of two UTF-8 bytes each are 255 stored bytes, and fit.
  std::string accents;
  // This makes 510 bytes of UTF-8, so the name passes only if the limit of 255 is applied after
  // the conversion to code page 437.
  for (int i = 0; i < 255; ++i) accents += "é";
  EXPECT_EQ(Read("options: [" + accents + "]\n").Options[0], std::string(255, '\x82'));
}

TEST(OutlineReaderTest, ReadsTheFlatFormIntoTheSameOutline) {
  const Outline nested = Read(Head + "  - name: a\n    weight: 1\n    features:\n      - {name: b, weight: 2}\n"
                                     "  - {name: c, weight: 3}\n");
  // The same tree as above in flat form: b at level 2 becomes the child of a, the nearest feature
  // before it at level 1, and c at level 1 closes that branch.
  const Outline flat = Read(Head + "  - {name: a, level: 1, weight: 1}\n  - {name: b, level: 2, weight: 2}\n"
                                   "  - {name: c, level: 1, weight: 3}\n");
  ASSERT_EQ(FeatureCount(flat), 3u);
  // The nested reading supplies the expected names and levels, so the two forms are held to each
  // other and not to values written out here.
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(FeatureAt(flat, i).Name, FeatureAt(nested, i).Name);
    EXPECT_EQ(LevelAt(flat, i), LevelAt(nested, i));
  }
}

// The nested form as `vornwgt show` writes it, `levels` levels deep.
std::string NestedChain(int levels) {
  // Each level indents four columns more than the one above: level 1 by 2 blanks, level 2 by 6,
  // level 248 by 990. The size of the text therefore grows with the square of the depth, which is
  // why the very deep case below uses flow style.
  std::string yaml = "options: [A]\nfeatures:\n";
  for (int level = 1; level <= levels; ++level) {
    const std::string indent(2 + 4 * (level - 1), ' ');
    yaml += indent + "- name: L\n" + indent + "  weight: 100\n";
    // The last level gets no `features` key, which would otherwise stand there without a value.
    if (level < levels) yaml += indent + "  features:\n";
  }
  return yaml;
}

// The YAML reader's nesting limit, measured: the nested form takes
// NestedFormLevelLimit levels and refuses one more with a message.
TEST(OutlineReaderTest, TheNestedFormTakesUpToItsLimitAndRefusesDeeperWithAMessage) {
  // This and the next check hold the constant to the YAML reader's real limit from both sides: 248
  // levels must be read, 249 refused. If the reader's limit moves either way, one of the two
  // fails.
  EXPECT_EQ(FeatureCount(Read(NestedChain(NestedFormLevelLimit))), static_cast<std::size_t>(NestedFormLevelLimit));
  const std::vector<std::string> errors = Errors(NestedChain(NestedFormLevelLimit + 1));
  ASSERT_EQ(errors.size(), 1u);
  // The 248 is written out in the expected text, so changing NestedFormLevelLimit means changing
  // it here too.
  EXPECT_NE(errors[0].find(": features nested deeper than the YAML reader takes (248 levels); give every feature "
                           "its 'level' in one top-level list instead"),
            std::string::npos)
      << errors[0];
  // 100,000 levels in flow style (the block style of that depth would be
  // gigabytes of indentation): refused, not a crash.
  std::string deep = "features: ";
  // Each round opens a list and a map inside it, so 100,000 levels are 200,000 nested constructs.
  // The innermost list is empty, and the closing loop ends each map before its list, which leaves
  // the depth as the only fault.
  for (int i = 0; i < 100'000; ++i) deep += "[{name: L, weight: 100, features: ";
  deep += "[]";
  for (int i = 0; i < 100'000; ++i) deep += "}]";
  const std::vector<std::string> deepErrors = Errors(deep);
  ASSERT_EQ(deepErrors.size(), 1u);
  EXPECT_NE(deepErrors[0].find("features nested deeper than the YAML reader takes"), std::string::npos);
}

TEST(OutlineReaderTest, TheFlatFormTakesAHundredThousandLevels) {
  std::string yaml = "options: [A]\nfeatures:\n";
  // Each feature is one level below the one before, the largest step allowed, so the chain never
  // branches. In YAML terms the text stays shallow, one list of maps, and so the nesting limit
  // does not apply.
  for (int level = 1; level <= 100'000; ++level) yaml += "  - {name: L, level: " + std::to_string(level) + ", weight: 100}\n";
  const Outline outline = Read(yaml);
  ASSERT_EQ(FeatureCount(outline), 100'000u);
  // Index 99,999 is the last feature. Its level equals the length of the whole chain, so finding
  // it has to work at that depth too.
  EXPECT_EQ(LevelAt(outline, 99'999), 100'000);
}

// `was` takes the former name, or the former path as a list, in either form.
TEST(OutlineReaderTest, ReadsWhereAFeatureWasAndRefusesAnEmptyPlace) {
  // Both spellings of `was` in one text: a single value on the parent and a list on the child. The
  // flat text below must give the same places.
  const Outline nested = Read(Head + "  - name: Costs\n    was: Cost\n    weight: 1\n    features:\n"
                                     "      - {name: Price, weight: 1, was: [Cost, Pricé]}\n");
  const Outline flat = Read(Head + "  - {name: Costs, level: 1, weight: 1, was: Cost}\n"
                                   "  - {name: Price, level: 2, weight: 1, was: [Cost, Pricé]}\n");
  // A child before its parent's `was` in the map: the places stay in feature order.
  const Outline later = Read(Head + "  - name: Costs\n    weight: 1\n    features:\n"
                                    "      - {name: Price, weight: 1, was: [Cost, Pricé]}\n    was: Cost\n");
  for (const Outline* outline : {&nested, &flat, &later}) {
    // Needed before indexing: the checks below read places 0 and 1.
    ASSERT_EQ(outline->Formers.size(), 2u);
    // A place refers to its feature by pre-order index, so Costs is 0 and Price is 1 in all three
    // texts.
    EXPECT_EQ(outline->Formers[0].Feature, 0u);
    EXPECT_EQ(outline->Formers[0].Names, (std::vector<std::string>{"Cost"}));
    // A single value is only the former name. The list form sets WholePath, and its names run from
    // the top level down to the feature itself.
    EXPECT_FALSE(outline->Formers[0].WholePath);
    EXPECT_EQ(outline->Formers[1].Feature, 1u);
    // Former names are stored in code page 437 like the current ones, so é becomes 82 here too.
    EXPECT_EQ(outline->Formers[1].Names, (std::vector<std::string>{"Cost", "Pric\x82"}));
    EXPECT_TRUE(outline->Formers[1].WholePath);
  }
  // Unlike `notes`, `was` may not be left empty. With nothing after `was: ` the message points at
  // column 31, where the value would stand, and an empty name inside a list is placed at that
  // name: in [b, ""] the bracket is at 31 and the second name at 35.
  const std::vector<BrokenOutline> table = {
      {"no former name", Head + "  - {name: a, weight: 1, was: }\n", {"in.yaml:3:31: the former name cannot be empty"}},
      {"an empty path", Head + "  - {name: a, weight: 1, was: []}\n",
       {"in.yaml:3:31: 'was' needs the former name, or the former path as a list of names"}},
      {"an empty name in the path", Head + "  - {name: a, weight: 1, was: [b, \"\"]}\n",
       {"in.yaml:3:35: name 2 of the former path cannot be empty"}},
      {"a map", Head + "  - {name: a, weight: 1, was: {b: c}}\n",
       {"in.yaml:3:31: the former name must be a text, not a map"}},
      {"given twice", Head + "  - {name: a, weight: 1, was: b, was: c}\n", {"in.yaml:3:34: 'was' is given twice"}},
  };
  for (const BrokenOutline& broken : table) EXPECT_EQ(Errors(broken.Yaml), broken.Messages) << broken.What;
}

}  // namespace
