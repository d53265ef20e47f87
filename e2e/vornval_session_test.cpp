// VORNVAL itself in a real terminal: a whole session from naming a new values
// file to the save question, with the bytes it saves, and the terminal it
// leaves behind however the run ends.
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/program_run.h"
#include "e2e/tmux_session.h"
#include "testing/term_names.h"
#include "model/values_file.h"
#include "platform/codepage.h"
#include "testing/program_state.h"
#include "testing/scratch_directory.h"
#include "testing/weights_writer.h"

namespace {

const std::string Editor = std::string(VORN_PROGRAMS_DIR) + "/vornval";
const std::string Hint = "  Press any key to continue...";

// The owner text the editor gives a new file without --owner: the user's full
// name from the password database (the GECOS field up to a comma), else the
// login name. The test machine's names are plain ASCII.
std::string ExpectedOwnerText() {
  const passwd* entry = getpwuid(getuid());
  if (entry == nullptr) return DefaultOwnerText;
  const std::string gecos = entry->pw_gecos;
  const std::string fullName = gecos.substr(0, gecos.find(','));
  return fullName.empty() ? entry->pw_name : fullName;
}

// An outline or values-mode line: the name filled with full stops to 24
// characters, then the value or the field.
std::string Line(const std::string& indent, const std::string& name, const std::string& value) {
  return indent + name + std::string(24 - name.size(), '.') + value;
}

std::vector<std::string> Screen(const std::vector<std::pair<int, std::string>>& rows) {
  std::vector<std::string> screen(25);
  for (const auto& [row, text] : rows) screen[row - 1] = text;
  return screen;
}

class VornvalTest : public ProgramSessionTest {
 protected:
  VornvalTest() : ProgramSessionTest(Editor, "vornval") {}

  // Sends the keys, then waits until the pane's rows are `rows`.
  void Expect(const std::vector<std::string>& keys, const std::vector<std::string>& rows) {
    if (!keys.empty()) session.SendKeys(keys);
    EXPECT_TRUE(session.WaitForRows(rows)) << "after " << (keys.empty() ? "" : keys.back())
                                          << session.PaneText();
  }
  void ExpectTyped(const std::string& text, const std::vector<std::string>& rows) {
    session.Type(text);
    EXPECT_TRUE(session.WaitForRows(rows)) << "after typing " << text << session.PaneText();
  }

  // The cursor's column and row, counted from 1.
  std::string Cursor() const {
    const std::string x = session.Value("#{cursor_x}"), y = session.Value("#{cursor_y}");
    return std::to_string(std::atoi(x.c_str()) + 1) + "," + std::to_string(std::atoi(y.c_str()) + 1);
  }
};

class VornvalUnderTerm : public VornvalTest, public testing::WithParamInterface<const char*> {};

// The worked example's tree: options A and B; Cost with Price and Upkeep
// (notes "per year"); Quality with the option texts x and y.
TEST_P(VornvalUnderTerm, NewValuesFileFromTheNameToTheSaveQuestion) {
  WriteFileBytes("PANEL.WGT", WeightsFileBytes(PanelFixture()));
  StartUnder(GetParam());
  EXPECT_EQ(session.Value("#{cursor_flag}"), "0") << "the cursor hides while a key is awaited";
  Expect({"Space"}, Screen({{1, std::string(30, ' ') + "*** Misc. Keys ***"},
                            {3, std::string(26, ' ') + "Quit.................Alt-Q"},
                            {5, std::string(26, ' ') + "Save.................Alt-S"},
                            {7, std::string(26, ' ') + "Line Spacing.........Alt-L"},
                            {9, std::string(26, ' ') + "Expand...............Alt +"},
                            {11, std::string(26, ' ') + "Collapse.............Alt -"},
                            {13, std::string(26, ' ') + "Values Mode..........Alt-V"},
                            {15, std::string(27, ' ') + "*** Navigation  Keys ***"},
                            {17, std::string(26, ' ') + "Prev Column......Shift-Tab"},
                            {19, std::string(26, ' ') + "Next Column............Tab"},
                            {21, std::string(26, ' ') + "Prev Feature......Up Arrow"},
                            {23, std::string(26, ' ') + "Next Feature....Down Arrow"},
                            {25, StatusRow("", "Hot Keys!" + Hint, "")}}));

  const std::string prompt = std::string(24, ' ') + "VORN .VAL Filename: ";
  Expect({"Space"}, Screen({{10, prompt + "________"}}));
  EXPECT_EQ(Cursor(), "45,10");
  EXPECT_EQ(session.Value("#{cursor_flag}"), "1");
  ExpectTyped("jury1", Screen({{10, prompt + "jury1___"}}));
  Expect({"Enter"}, Screen({{10, prompt + "jury1___"}, {25, StatusRow("", "Creating JURY1.VAL" + Hint, "")}}));

  const std::string outlineStatus = StatusRow("JURY1.VAL", "Update Mode", "Option: A");
  Expect({"Space"}, Screen({{1, "Cost"},
                            {3, Line("    ", "Price", "   0")},
                            {5, Line("    ", "Upkeep", "   0")},
                            {7, Line("", "Quality", "   0")},
                            {25, outlineStatus}}));
  EXPECT_EQ(Cursor(), "1,1");

  // Tab to Price's value field, a value, Enter to Upkeep and its field.
  Expect({"Tab", "Tab"}, Screen({{1, "Cost"},
                                 {3, Line("    ", "Price", "____")},
                                 {5, Line("    ", "Upkeep", "   0")},
                                 {7, Line("", "Quality", "   0")},
                                 {25, outlineStatus}}));
  ExpectTyped("80", Screen({{1, "Cost"},
                            {3, Line("    ", "Price", "__80")},
                            {5, Line("    ", "Upkeep", "   0")},
                            {7, Line("", "Quality", "   0")},
                            {25, outlineStatus}}));
  Expect({"Enter", "Enter"}, Screen({{1, "Cost"},
                                     {3, Line("    ", "Price", "  80")},
                                     {5, Line("    ", "Upkeep", "____")},
                                     {7, Line("", "Quality", "   0")},
                                     {25, StatusRow("Notes: per year", "", "Update Mode: Alt-U")}}));
  ExpectTyped("40", Screen({{1, "Cost"},
                            {3, Line("    ", "Price", "  80")},
                            {5, Line("    ", "Upkeep", "__40")},
                            {7, Line("", "Quality", "   0")},
                            {25, StatusRow("Notes: per year", "", "Update Mode: Alt-U")}}));
  Expect({"Down"}, Screen({{1, "Cost"},
                           {3, Line("    ", "Price", "  80")},
                           {5, Line("    ", "Upkeep", "  40")},
                           {7, Line("", "Quality", "____")},
                           {25, outlineStatus}}));  // Quality has no notes
  session.Type("70");

  // Values mode on Quality: every option with its value and text.
  const std::string valuesStatus = StatusRow("Feature: Quality", "", "Update Mode: Alt-U");
  Expect({"M-v"}, Screen({{2, Line("", "A", "__70 x")}, {4, Line("", "B", "...0 y")}, {25, valuesStatus}}));
  Expect({"Tab"}, Screen({{2, Line("", "A", "..70 x")}, {4, Line("", "B", "____ y")}, {25, valuesStatus}}));
  ExpectTyped("30", Screen({{2, Line("", "A", "..70 x")}, {4, Line("", "B", "__30 y")}, {25, valuesStatus}}));
  Expect({"M-u"}, Screen({{1, "Cost"},
                          {3, Line("    ", "Price", "   0")},
                          {5, Line("    ", "Upkeep", "   0")},
                          {7, Line("", "Quality", "__30")},
                          {25, StatusRow("JURY1.VAL", "Update Mode", "Option: B")}}));

  // Alt-S saves, then shows option B's zeros one after the other.
  Expect({"M-s"}, Screen({{25, StatusRow("", "Zero values were found for B" + Hint, "")}}));
  EXPECT_EQ(ReadFileBytes("JURY1.VAL").size(), 47u + ExpectedOwnerText().size() + 12u) << "saved at Alt-S";
  Expect({"Space"}, Screen({{1, "Cost"},
                            {3, Line("    ", "Price", "____")},
                            {5, Line("    ", "Upkeep", "   0")},
                            {7, Line("", "Quality", "  30")},
                            {25, StatusRow("JURY1.VAL", "Update Mode", "Option: B")}}));
  ExpectTyped("60", Screen({{1, "Cost"},
                            {3, Line("    ", "Price", "__60")},
                            {5, Line("    ", "Upkeep", "   0")},
                            {7, Line("", "Quality", "  30")},
                            {25, StatusRow("JURY1.VAL", "Update Mode", "Option: B")}}));
  session.SendKeys({"Enter"});
  ASSERT_TRUE(session.WaitForText(Line("    ", "Upkeep", "____"))) << session.PaneText();
  session.Type("90");
  session.SendKeys({"Enter"});  // the last zero: the review ends
  ASSERT_TRUE(session.WaitForText(Line("    ", "Upkeep", "  90"))) << session.PaneText();

  session.SendKeys({"M-q"});
  ASSERT_TRUE(session.WaitForText("Save JURY1.VAL (Y/N)")) << session.PaneText();
  EXPECT_EQ(session.Row(25), "Save JURY1.VAL (Y/N)") << session.PaneText();
  session.SendKeys({"Enter", "x", "M-q"});  // only Y or N answers
  session.SendKeys({"y"});
  ExpectEndWithStatus(0);
  EXPECT_EQ(LastProgramRow(0), "Save JURY1.VAL (Y/N)") << "the question stays" << session.PaneText();
  const std::string saved = ValuesFileBytes(ExpectedOwnerText(), {80, 60, 40, 90, 70, 30})
                                .replace(1, ValuesFileBanner.size(), ValuesFileBanner);
  EXPECT_EQ(ReadFileBytes("JURY1.VAL"), saved);
  ExpectTerminalGivenBack(session);
}

// A values file ready to edit, the outline shown.
class VornvalOutlineTest : public VornvalTest {
 protected:
  void StartAtTheOutline(const std::string& type) {
    WriteFileBytes("PANEL.WGT", WeightsFileBytes(PanelFixture()));
    WriteFileBytes("JURY1.VAL", ValuesFileBytes("Panel", {80, 60, 40, 90, 70, 0}));
    StartUnder(type);
    session.SendKeys({"Space"});
    ASSERT_TRUE(session.WaitForText("Hot Keys!")) << session.PaneText();
    session.SendKeys({"Space"});
    ASSERT_TRUE(session.WaitForText(Line("", "Quality", "  70"))) << session.PaneText();
  }
};

TEST_P(VornvalUnderTerm, ResizedBelowTheScreenShowsANoticeThenTheSameOutlineAgain) {
  WriteFileBytes("PANEL.WGT", WeightsFileBytes(PanelFixture()));
  WriteFileBytes("JURY1.VAL", ValuesFileBytes("Panel", {80, 60, 40, 90, 70, 0}));
  StartUnder(GetParam());
  session.SendKeys({"Space"});
  ASSERT_TRUE(session.WaitForText("Hot Keys!")) << session.PaneText();
  session.SendKeys({"Space", "Tab", "Tab"});
  ASSERT_TRUE(session.WaitForText(Line("    ", "Price", "__80"))) << session.PaneText();
  const std::vector<std::string> outline = session.Rows();
  const std::string cursor = Cursor();

  session.Resize(70, 20);
  EXPECT_TRUE(session.WaitForText("Please enlarge the terminal to 80x25 (now 70x20)")) << session.PaneText();
  session.Resize(80, 25);
  EXPECT_TRUE(session.WaitForRows(outline)) << session.PaneText();
  EXPECT_EQ(Cursor(), cursor) << "the cursor is back in the value field";

  session.SendKeys({"M-q"});
  ExpectEndWithStatus(0);
  ExpectTerminalGivenBack(session);
}

INSTANTIATE_TEST_SUITE_P(Terminals, VornvalUnderTerm, testing::Values("xterm-256color", "tmux-256color"),
                         TermName);

TEST_F(VornvalTest, WithoutAWeightsFileShowsTheMessageThenEndsInOrder) {
  StartUnder("xterm-256color");
  session.SendKeys({"Space"});
  ASSERT_TRUE(session.WaitForText("Hot Keys!")) << session.PaneText();
  const std::string message = StatusRow("", "No .WGT file found." + Hint, "");
  Expect({"Space"}, Screen({{25, message}}));
  session.SendKeys({"M-q"});
  ExpectEndWithStatus(0);
  EXPECT_EQ(LastProgramRow(0), message) << session.PaneText();
  ExpectTerminalGivenBack(session);
}

TEST_F(VornvalTest, ValuesFileOneValueShortEndsWithTheReportAndTheTerminalGivenBack) {
  WriteFileBytes("PANEL.WGT", WeightsFileBytes(PanelFixture()));
  WriteFileBytes("JURY1.VAL", ValuesFileBytes("Panel", {80, 60, 40, 90, 70}));
  StartUnder("xterm-256color");
  session.SendKeys({"Space"});
  ASSERT_TRUE(session.WaitForText("Hot Keys!")) << session.PaneText();
  session.SendKeys({"Space"});
  ExpectEndWithStatus(100);
  EXPECT_EQ(LastProgramRow(100), "Runtime error 100 at ReadTreeValues in JURY1.VAL.") << session.PaneText();
  ExpectTerminalGivenBack(session);
}

// A value field as an evaluator meets it: typed digits go in where the
// cursor is, so typing 90 over a 9 gives 990, which is refused and stays;
// Del takes digits away; Esc is typed into the field like any character,
// and the entry is refused and comes back empty.
TEST_F(VornvalTest, ValueFieldInsertsAtTheCursorRefusesOver100AndTakesEscAsACharacter) {
  WriteFileBytes("PANEL.WGT", WeightsFileBytes(PanelFixture()));
  WriteFileBytes("JURY1.VAL", ValuesFileBytes("Panel", {9, 60, 40, 90, 70, 0}));
  StartUnder("xterm-256color");
  session.SendKeys({"Space"});
  ASSERT_TRUE(session.WaitForText("Hot Keys!")) << session.PaneText();
  session.SendKeys({"Space", "Tab", "Tab"});
  ASSERT_TRUE(session.WaitForText(Line("    ", "Price", "___9"))) << session.PaneText();
  EXPECT_EQ(Cursor(), "32,3") << "on the 9";

  session.Type("90");
  ASSERT_TRUE(session.WaitForText(Line("    ", "Price", "_990"))) << session.PaneText();
  session.SendKeys({"Enter", "DC"});  // refused: the field stays, and Del still edits it
  ASSERT_TRUE(session.WaitForText(Line("    ", "Price", "__99"))) << session.PaneText();
  session.SendKeys({"DC"});
  ASSERT_TRUE(session.WaitForText(Line("    ", "Price", "___9"))) << session.PaneText();
  session.Type("0");  // the way from 9 to 90
  ASSERT_TRUE(session.WaitForText(Line("    ", "Price", "__90"))) << session.PaneText();
  session.SendKeys({"Enter", "Enter"});
  ASSERT_TRUE(session.WaitForText(Line("    ", "Upkeep", "__40"))) << session.PaneText();
  EXPECT_TRUE(session.WaitForText(Line("    ", "Price", "  90"))) << session.PaneText();

  session.SendKeys({"Escape"});
  ASSERT_TRUE(session.WaitForText(Line("    ", "Upkeep", "_40←"))) << session.PaneText();
  session.SendKeys({"Enter"});  // refused: the field comes back empty
  ASSERT_TRUE(session.WaitForText(Line("    ", "Upkeep", "____"))) << session.PaneText();
  session.Type("45");
  session.SendKeys({"Enter"});
  ASSERT_TRUE(session.WaitForText(Line("    ", "Upkeep", "  45"))) << session.PaneText();

  session.SendKeys({"M-q"});
  ASSERT_TRUE(session.WaitForText("Save JURY1.VAL (Y/N)")) << session.PaneText();
  session.SendKeys({"y"});
  ExpectEndWithStatus(0);
  EXPECT_EQ(ReadFileBytes("JURY1.VAL"), ValuesFileBytes("Panel", {90, 60, 45, 90, 70, 0})
                                            .replace(1, ValuesFileBanner.size(), ValuesFileBanner));
}

class VornvalSignalTest : public VornvalOutlineTest, public testing::WithParamInterface<int> {};

TEST_P(VornvalSignalTest, EndsWithStatus128PlusTheSignalAndTheTerminalRestored) {
  StartAtTheOutline("xterm-256color");
  session.SendKeys({"Tab", "Tab"});  // the value field is open, the cursor shows
  ASSERT_TRUE(session.WaitForText(Line("    ", "Price", "__80"))) << session.PaneText();
  const int id = ProgramId("vornval");
  ASSERT_GT(id, 0);
  ASSERT_EQ(kill(id, GetParam()), 0);
  ExpectEndWithStatus(128 + GetParam());
  EXPECT_EQ(LastProgramRow(128 + GetParam()), StatusRow("JURY1.VAL", "Update Mode", "Option: A"))
      << "the last screen stays" << session.PaneText();
  EXPECT_EQ(ReadFileBytes("JURY1.VAL"), ValuesFileBytes("Panel", {80, 60, 40, 90, 70, 0}))
      << "nothing is written";
  EXPECT_FALSE(std::filesystem::exists("JURY1.VAL.save")) << "nothing was changed";
  ExpectTerminalGivenBack(session);
}

// With a value changed since the last save, the signal's end rescues the
// values to JURY1.VAL.save and says so on the restored terminal; the file
// itself is as it was, and the calculator counts only it.
TEST_P(VornvalSignalTest, UnsavedValuesAreRescuedToTheRecoveryFile) {
  StartAtTheOutline("xterm-256color");
  session.SendKeys({"Tab", "Tab", "DC", "5", "Down"});  // Price: 80 becomes 85
  ASSERT_TRUE(session.WaitForText(Line("    ", "Price", "  85"))) << session.PaneText();
  const int id = ProgramId("vornval");
  ASSERT_GT(id, 0);
  ASSERT_EQ(kill(id, GetParam()), 0);
  ExpectEndWithStatus(128 + GetParam());
  EXPECT_EQ(LastProgramRow(128 + GetParam()),
            "vornval: unsaved values kept in JURY1.VAL.save (rename it to JURY1.VAL)")
      << session.PaneText();
  EXPECT_EQ(ReadFileBytes("JURY1.VAL"), ValuesFileBytes("Panel", {80, 60, 40, 90, 70, 0}));
  EXPECT_EQ(ReadFileBytes("JURY1.VAL.save"), ValuesFileBytes("Panel", {85, 60, 40, 90, 70, 0})
                                                 .replace(1, ValuesFileBanner.size(), ValuesFileBanner));
  ExpectTerminalGivenBack(session);
  const std::string report = "'" + std::string(VORN_PROGRAMS_DIR) + "/vorncalc' --report > report.txt";
  ASSERT_EQ(std::system(report.c_str()), 0);
  EXPECT_EQ(ReadFileBytes("report.txt"), "    A" + std::string(24, '.') + "68.80\n    B" + std::string(24, '.') +
                                             "41.40\n");
}

INSTANTIATE_TEST_SUITE_P(EndSignals, VornvalSignalTest, testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT));

}  // namespace

namespace {

// é typed at the name prompt of a real terminal: the file on disk is
// JOSé.VAL in UTF-8, the status line shows it so, and vorncalc counts the
// file under that name.
TEST_F(VornvalTest, ANameTypedWithELetterIsWrittenInUtf8AndCountedByVorncalc) {
  WriteFileBytes("PANEL.WGT", WeightsFileBytes(PanelFixture()));
  StartUnder("xterm-256color");
  session.SendKeys({"Space"});
  ASSERT_TRUE(session.WaitForText("Hot Keys!")) << session.PaneText();
  session.SendKeys({"Space"});
  ASSERT_TRUE(session.WaitForText("VORN .VAL Filename:")) << session.PaneText();
  session.Type("jos\xC3\xA9");
  session.SendKeys({"Enter"});
  ASSERT_TRUE(session.WaitForText("Creating JOS\xC3\xA9.VAL")) << session.PaneText();
  session.SendKeys({"Space"});
  const std::string status = CodePage437ToUtf8(StatusRow("JOS\x82.VAL", "Update Mode", "Option: A"));
  EXPECT_TRUE(session.WaitForText(status)) << "é takes one column" << session.PaneText();
  session.SendKeys({"Tab", "Tab"});
  session.Type("80");
  ASSERT_TRUE(session.WaitForText(Line("    ", "Price", "__80"))) << session.PaneText();
  session.SendKeys({"M-q"});
  ASSERT_TRUE(session.WaitForText("Save JOS\xC3\xA9.VAL (Y/N)")) << session.PaneText();
  session.SendKeys({"y"});
  ExpectEndWithStatus(0);
  EXPECT_EQ(ReadFileBytes("JOS\xC3\xA9.VAL").size(), 47u + ExpectedOwnerText().size() + 12u);

  const std::string check = ShellQuoted(std::string(VORN_PROGRAMS_DIR) + "/vorncalc") + " --check > check.out";
  ASSERT_EQ(std::system(check.c_str()), 0);
  EXPECT_EQ(ReadFileBytes("check.out").substr(0, 11), "JOS\xC3\xA9.VAL, ");
}

// A name with letters code page 437 lacks shows them on the terminal, 日 over
// two columns, and the rest of the status line stands where it belongs.
TEST_F(VornvalTest, ANameWithLettersCodePage437LacksShowsThemOnTheTerminal) {
  WriteFileBytes("PANEL.WGT", WeightsFileBytes(PanelFixture()));
  WriteFileBytes("\xC5\xBD\xE6\x97\xA5.VAL", ValuesFileBytes("Panel", {80, 60, 40, 90, 70, 0}));
  StartUnder("xterm-256color");
  session.SendKeys({"Space"});
  ASSERT_TRUE(session.WaitForText("Hot Keys!")) << session.PaneText();
  session.SendKeys({"Space"});
  // Ž takes a column and 日 two: the row is that of a name of 7 cells.
  const std::string row = "\xC5\xBD\xE6\x97\xA5" + StatusRow("???.VAL", "Update Mode", "Option: A").substr(3);
  EXPECT_TRUE(session.WaitForText(row)) << session.PaneText();
  EXPECT_EQ(session.Row(25), row) << session.PaneText();
  session.SendKeys({"M-q"});
  ExpectEndWithStatus(0);
}

}  // namespace
