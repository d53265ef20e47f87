#include "valedit/editor_run.h"

#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "testing/descriptor_limit.h"
#include "testing/interrupted_save.h"
#include "testing/ordinary_user.h"
#include "valedit/editor_test.h"

namespace {

class EditorRunTest : public EditorTest {
 protected:
  static std::vector<std::string> Files() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  static void Typed(std::vector<ScriptKey>& keys, const std::string& text) {
    for (unsigned char c : text) keys.push_back(Char(c));
  }
  // A fresh run in a directory of the panel's weights file with A.VAL and
  // B.VAL beside it: `keys` queued after the title and the key help.
  static void StartBesideTwoValuesFiles(const std::string& a, const std::string& b,
                                        const std::vector<ScriptKey>& keys) {
    ResetSharedState();
    ResetEditorState();
    WriteFileBytes("PANEL.WGT", WeightsFileBytes(PanelFixture()));
    WriteFileBytes("A.VAL", a);
    WriteFileBytes("B.VAL", b);
    std::vector<ScriptKey> all = {Char(' '), Char(' ')};
    all.insert(all.end(), keys.begin(), keys.end());
    CaptureKeyWaitScreens();
    QueueKeys(all);
  }
};

// Three options; Quality has a text for each.
WeightsFixture JuryFixture() {
  WeightsFixture fixture =
      FixtureFromOutline({"Alfa", "Bravo", "Charlie"}, {"Cost", "  Price", "  Upkeep|per year", "Quality"});
  fixture.Features[1].OptionTexts = {"x", "y", "z"};
  return fixture;
}

std::string Line(const std::string& indent, const std::string& name, const std::string& value) {
  return indent + name + std::string(24 - name.size(), '.') + value;
}

// A new values file named at the prompt, values entered in the outline and
// in values mode, Alt-S with its review, and Alt-Q with the save question.
TEST_F(EditorRunTest, WholeSessionOnANewValuesFile) {
  for (const char answer : {'n', 'y'}) {
    SCOPED_TRACE(answer);
    ResetSharedState();
    ResetEditorState();
    std::filesystem::remove("JURY1.VAL");
    WriteFileBytes("PANEL.WGT", WeightsFileBytes(JuryFixture()));
    std::vector<ScriptKey> keys = {Char(' '), Char(' ')};  // 0, 1: title and key help
    Typed(keys, "jury1");                                    // 2 to 6
    keys.insert(keys.end(), {Char(Key::Enter), Char(' '),    // 7, 8: "Creating JURY1.VAL"
                             Char(Key::Tab), Char(Key::Tab)});  // 9, 10: Price's value field
    Typed(keys, "80");                                      // 11, 12
    keys.insert(keys.end(), {Char(Key::Enter),              // 13: Upkeep's name
                             Char(Key::Enter), Char(Key::Enter),  // 14, 15: left 0; Quality
                             Char(Key::Tab)});              // 16: Quality's value field
    Typed(keys, "70");                                      // 17, 18
    keys.push_back(Ext(Key::AltV));                         // 19: values mode, Alfa
    keys.push_back(Char(Key::Tab));                         // 20: Bravo
    Typed(keys, "30");                                      // 21, 22
    keys.push_back(Char(Key::Tab));                         // 23: Charlie
    Typed(keys, "20");                                      // 24, 25
    keys.insert(keys.end(), {Ext(Key::Up), Ext(Key::ShiftTab)});  // 26, 27: Upkeep, Bravo
    Typed(keys, "90");                                      // 28, 29
    keys.push_back(Ext(Key::Up));                           // 30: Price, Bravo
    Typed(keys, "60");                                      // 31, 32
    keys.push_back(Char(Key::Tab));                         // 33: Charlie
    Typed(keys, "50");                                      // 34, 35
    keys.insert(keys.end(), {Ext(Key::AltU),                // 36: the outline, Charlie
                             Ext(Key::AltS), Char(' ')});   // 37, 38: saved; zeros for Alfa
    Typed(keys, "45");                                      // 39, 40: Upkeep
    keys.insert(keys.end(), {Char(Key::Enter), Char(' '),   // 41, 42: zeros for Charlie
                             Ext(Key::Down),                // 43: the last zero: the review ends
                             Ext(Key::AltQ), Char(static_cast<std::uint8_t>(answer))});  // 44, 45
    CaptureKeyWaitScreens();
    QueueKeys(keys);
    EXPECT_EQ(RunEditor(), 0);
    EXPECT_EQ(QueuedCodes(), 0);
    ASSERT_EQ(KeyWaitScreens.Screens.size(), keys.size());

    const std::string blanks(24, ' ');
    EXPECT_EQ(RowAtKey(2, 10), blanks + "VORN .VAL Filename: ________");
    EXPECT_EQ(RowAtKey(7, 10), blanks + "VORN .VAL Filename: jury1___");
    EXPECT_EQ(RowAtKey(8, 25), StatusRow("", "Creating JURY1.VAL" + Hint, ""));
    EXPECT_EQ(RowAtKey(9, 1), "Cost");
    EXPECT_EQ(RowAtKey(9, 3), Line("    ", "Price", "   0"));
    EXPECT_EQ(RowAtKey(9, 25), StatusRow("JURY1.VAL", "Update Mode", "Option: Alfa"));
    EXPECT_EQ(RowAtKey(14, 25), StatusRow("Notes: per year", "", "Update Mode: Alt-U"));
    EXPECT_EQ(RowAtKey(15, 5), Line("    ", "Upkeep", "____"));
    EXPECT_EQ(RowAtKey(20, 2), Line("", "Alfa", "__70 x"));  // the field is open
    EXPECT_EQ(RowAtKey(21, 2), Line("", "Alfa", "..70 x"));
    EXPECT_EQ(RowAtKey(21, 4), Line("", "Bravo", "____ y"));
    EXPECT_EQ(RowAtKey(21, 6), Line("", "Charlie", "...0 z"));
    EXPECT_EQ(RowAtKey(21, 25), StatusRow("Feature: Quality", "", "Update Mode: Alt-U"));
    EXPECT_EQ(RowAtKey(37, 3), Line("    ", "Price", "__50"));
    EXPECT_EQ(RowAtKey(37, 25), StatusRow("JURY1.VAL", "Update Mode", "Option: Charlie"));
    EXPECT_EQ(RowAtKey(38, 25), StatusRow("", "Zero values were found for Alfa" + Hint, ""));
    EXPECT_EQ(RowAtKey(42, 25), StatusRow("", "Zero values were found for Charlie" + Hint, ""));
    EXPECT_EQ(RowAtKey(43, 5), Line("    ", "Upkeep", "____"));
    EXPECT_EQ(RowAtKey(44, 3), Line("    ", "Price", "__50"));  // back where Alt-S was pressed
    EXPECT_EQ(RowAtKey(45, 25), "Save JURY1.VAL (Y/N)");
    for (int row = 1; row < 25; ++row) EXPECT_EQ(Row(row), "") << row;

    const std::int16_t upkeepAlfa = answer == 'y' ? 45 : 0;  // typed after the save
    EXPECT_EQ(ReadFileBytes("JURY1.VAL"),
              SavedValuesFile(DefaultOwnerText, {80, 60, 50, upkeepAlfa, 90, 0, 70, 30, 20}));
  }
}

TEST_F(EditorRunTest, RunsThatEndBeforeTheOutline) {
  const struct {
    const char* Name;
    bool WeightsFile;
    std::vector<ScriptKey> Keys;
    std::string LastRow25;  // at the last key wait
  } cases[] = {
      {"Alt-Q at the title", true, {Ext(Key::AltQ)}, StatusRow("", "Wecome Aboard!" + Hint, "")},
      {"Alt-Q at the key help", true, {Char(' '), Ext(Key::AltQ)}, StatusRow("", "Hot Keys!" + Hint, "")},
      {"no weights file", false, {Char(' '), Char(' '), Char(' ')},
       StatusRow("", "No .WGT file found." + Hint, "")},
      {"Alt-Q at the name", true, {Char(' '), Char(' '), Char('a'), Ext(Key::AltQ)}, ""},
      {"Alt-Q at Creating", true, {Char(' '), Char(' '), Char('a'), Char(Key::Enter), Ext(Key::AltQ)},
       StatusRow("", "Creating A.VAL" + Hint, "")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ResetSharedState();
    ResetEditorState();
    std::filesystem::remove("PANEL.WGT");
    if (c.WeightsFile) WriteFileBytes("PANEL.WGT", WeightsFileBytes(PanelFixture()));
    CaptureKeyWaitScreens();
    QueueKeys(c.Keys);
    EXPECT_EQ(RunEditor(), 0);
    EXPECT_EQ(QueuedCodes(), 0);
    ASSERT_EQ(KeyWaitScreens.Screens.size(), c.Keys.size());
    EXPECT_EQ(RowAtKey(static_cast<int>(c.Keys.size()) - 1, 25), c.LastRow25);
    EXPECT_EQ(Files(), c.WeightsFile ? std::vector<std::string>{"PANEL.WGT"} : std::vector<std::string>{});
  }
}

// A name that cannot be used brings the prompt back with ".VAL" appended,
// every time.
TEST_F(EditorRunTest, RefusedNameComesBackConverted) {
  WriteFileBytes("PANEL.WGT", WeightsFileBytes(PanelFixture()));
  CaptureKeyWaitScreens();
  QueueKeys({Char(' '), Char(' '), Char('n'), Char('o'), Char('/'), Char('x'), Char(Key::Enter),
             Char(Key::Enter), Ext(Key::AltQ)});
  EXPECT_EQ(RunEditor(), 0);
  const std::string label = std::string(24, ' ') + "VORN .VAL Filename: ";
  EXPECT_EQ(RowAtKey(7, 10), label + "NO/X.VAL");
  EXPECT_EQ(RowAtKey(8, 10), label + "NO/X.VAL.VAL");  // longer than the field: shown whole
  EXPECT_EQ(View.Files.ValuesFileName, "NO/X.VAL.VAL.VAL");
  EXPECT_EQ(Files(), std::vector<std::string>{"PANEL.WGT"});
}

// The first values file of the directory is edited; the others stay as they
// were. Prompts change no value, so quitting asks nothing; a value field
// whose text changed does, even when the old value is put back.
TEST_F(EditorRunTest, TheFirstValuesFileAndTheSaveQuestion) {
  const std::string a = ValuesFileBytes("Jury A", PanelValues);
  const std::string b = ValuesFileBytes("Jury B", {1, 2, 3, 4, 5, 6});
  const struct {
    const char* Name;
    std::vector<ScriptKey> Keys;
    bool Asked;
  } cases[] = {
      {"prompts only",
       {Ext(Key::AltL), Char('3'), Char(Key::Enter), Ext(Key::AltF), Char('x'), Char(Key::Enter),
        Ext(Key::AltO), Char('2'), Char(Key::Enter), Ext(Key::AltQ)},
       false},
      {"a value changed and put back",
       {Ext(Key::Down), Char(Key::Tab), Ext(Key::Del), Char(Key::Tab), Ext(Key::Up),
        Char(Key::Tab), Char('0'), Char(Key::Tab), Ext(Key::AltQ), Char('n')},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    StartBesideTwoValuesFiles(a, b, c.Keys);
    EXPECT_EQ(RunEditor(), 0);
    EXPECT_EQ(QueuedCodes(), 0);
    EXPECT_EQ(View.Files.ValuesFileName, "A.VAL");
    EXPECT_EQ(RowAtKey(2, 3), Line("    ", "Price", "  80"));  // A.VAL's values
    EXPECT_EQ(Row(25), c.Asked ? "Save A.VAL (Y/N)" : "");
    EXPECT_EQ(ReadFileBytes("A.VAL"), a);
    EXPECT_EQ(ReadFileBytes("B.VAL"), b);
  }
}

// A values file named on the command line is edited in place of the first
// one: an existing file is loaded (its name matched as the directory search
// matches names, letter case aside), a new one is announced and written at
// the save under the name as given. The other files stay as they were.
TEST_F(EditorRunTest, NamedValuesFile) {
  const std::string a = ValuesFileBytes("Jury A", PanelValues);
  const std::string b = ValuesFileBytes("Jury B", {1, 2, 3, 4, 5, 6});
  const struct {
    const char* Name;
    const char* File;             // the file edited
    std::vector<ScriptKey> Keys;  // after the title and the key help
    std::string Row25, Row3;      // at key 2
    std::vector<std::string> Files;
    std::string Saved;            // the named file afterwards; empty: none
  } cases[] = {
      {"B.VAL", "B.VAL", {Ext(Key::AltQ)}, StatusRow("B.VAL", "Update Mode", "Option: A"),
       Line("    ", "Price", "   1"), {"A.VAL", "B.VAL", "PANEL.WGT"}, b},
      {"b.val", "B.VAL", {Ext(Key::AltQ)}, StatusRow("B.VAL", "Update Mode", "Option: A"),
       Line("    ", "Price", "   1"), {"A.VAL", "B.VAL", "PANEL.WGT"}, b},
      {"jury9.val", "jury9.val",
       {Char(' '), Char(Key::Tab), Char(Key::Tab), Char('8'), Char('0'), Ext(Key::AltQ), Char('y')},
       StatusRow("", "Creating jury9.val" + Hint, ""), "", {"A.VAL", "B.VAL", "PANEL.WGT", "jury9.val"},
       SavedValuesFile(DefaultOwnerText, {80, 0, 0, 0, 0, 0})},
      {"NEW.VAL", "NEW.VAL", {Ext(Key::AltQ)}, StatusRow("", "Creating NEW.VAL" + Hint, ""), "",
       {"A.VAL", "B.VAL", "PANEL.WGT"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::filesystem::remove("jury9.val");
    StartBesideTwoValuesFiles(a, b, c.Keys);
    EXPECT_EQ(RunEditor(c.Name), 0);
    EXPECT_EQ(QueuedCodes(), 0);
    EXPECT_EQ(View.Files.ValuesFileName, c.File);
    EXPECT_EQ(RowAtKey(2, 25), c.Row25);
    EXPECT_EQ(RowAtKey(2, 3), c.Row3);
    EXPECT_EQ(Files(), c.Files);
    EXPECT_EQ(ReadFileBytes("A.VAL"), a);
    if (!c.Saved.empty()) {
      EXPECT_EQ(ReadFileBytes(c.File), c.Saved);
    }
  }
}

// Without options the outline still moves, but no value field opens and
// nothing can change; Alt-S writes the header.
TEST_F(EditorRunTest, WithoutOptions) {
  WriteFileBytes("PANEL.WGT", WeightsFileBytes(FixtureFromOutline({}, {"Price", "Size", "Looks"})));
  CaptureKeyWaitScreens();
  QueueKeys({Char(' '), Char(' '), Char('j'), Char(Key::Enter), Char(' '),
             Char(Key::Tab),                      // 5: like an inner feature: down to Size
             Ext(Key::AltV),                      // 6: nothing
             Ext(Key::AltO), Char(' '),           // 7, 8: the message
             Ext(Key::ShiftTab),                  // 9: up, still on the name
             Ext(Key::AltS), Ext(Key::AltQ)});    // 10, 11
  EXPECT_EQ(RunEditor(), 0);
  EXPECT_EQ(QueuedCodes(), 0);
  EXPECT_EQ(RowAtKey(5, 1), "Price" + std::string(19, '.'));
  EXPECT_EQ(KeyWaitScreens.Screens[6].CursorY, 3);
  EXPECT_EQ(RowAtKey(8, 25), StatusRow("", "No options.  Create Option: Alt-C then Alt-O", ""));
  EXPECT_EQ(KeyWaitScreens.Screens[10].CursorY, 1);
  EXPECT_EQ(KeyWaitScreens.Screens[10].CursorX, 1);
  EXPECT_EQ(Loaded.CurrentOption, 1);
  EXPECT_EQ(Row(25), "");  // nothing changed: no question
  EXPECT_EQ(ReadFileBytes("J.VAL"), SavedValuesFile(DefaultOwnerText, {}));
}

// Alt-Q at a stop of the review ends the review and the editor; the value
// typed there is offered for saving.
TEST_F(EditorRunTest, AltQDuringTheReviewEndsTheEditorWithTheSaveQuestion) {
  WriteFileBytes("PANEL.WGT", WeightsFileBytes(PanelFixture()));
  WriteFileBytes("JURY1.VAL", ValuesFileBytes("Panel", PanelValues));  // one zero: Quality, B
  CaptureKeyWaitScreens();
  QueueKeys({Char(' '), Char(' '), Ext(Key::AltS),
             Char(' '),                    // 3: zeros for B
             Ext(Key::AltV),               // 4: the values screen of the stop
             Char('5'), Ext(Key::AltQ),    // 5, 6
             Char('y')});                  // 7
  EXPECT_EQ(RunEditor(), 0);
  EXPECT_EQ(QueuedCodes(), 0);
  EXPECT_EQ(RowAtKey(3, 25), StatusRow("", "Zero values were found for B" + Hint, ""));
  EXPECT_EQ(RowAtKey(4, 7), Line("", "Quality", "____"));
  EXPECT_EQ(RowAtKey(5, 2), Line("", "A", "..70 x"));
  EXPECT_EQ(RowAtKey(5, 4), Line("", "B", "____ y"));
  EXPECT_EQ(RowAtKey(7, 25), "Save JURY1.VAL (Y/N)");
  EXPECT_EQ(ReadFileBytes("JURY1.VAL"), SavedValuesFile("Panel", {80, 60, 40, 90, 70, 5}));
}

// A weights file without features: an empty outline in which nothing moves;
// Alt-S writes the header, Alt-Q ends without a question.
TEST_F(EditorRunTest, EmptyTree) {
  WriteFileBytes("EMPTY.WGT", WeightsFileBytes(FixtureFromOutline({"A"}, {})));
  CaptureKeyWaitScreens();
  QueueKeys({Char(' '), Char(' '), Char('e'), Char(Key::Enter), Char(' '),
             Ext(Key::Down), Char(Key::Tab), Ext(Key::AltV), Ext(Key::AltF), Ext(Key::AltMinus),
             Ext(Key::AltS), Ext(Key::AltQ)});
  EXPECT_EQ(RunEditor(), 0);
  EXPECT_EQ(QueuedCodes(), 0);
  for (int key = 5; key <= 11; ++key) {
    SCOPED_TRACE(key);
    for (int row = 1; row <= 24; ++row) EXPECT_EQ(RowAtKey(key, row), "") << row;
    EXPECT_EQ(RowAtKey(key, 25), StatusRow("E.VAL", "Update Mode", "Option: A"));
    EXPECT_EQ(KeyWaitScreens.Screens[key].CursorY, 1);
  }
  EXPECT_EQ(Row(25), "");
  EXPECT_EQ(ReadFileBytes("E.VAL"), SavedValuesFile(DefaultOwnerText, {}));
}

// A file named on the command line that is no values file of the panel's
// tree is refused after the weights file is read, with its reason on
// standard error and status 1; --force opens the file all the same, but
// never what is no regular file. Nothing is written.
TEST_F(EditorRunTest, NamedFilesThatAreNoValuesFileOfTheTree) {
  const std::string foreign =
      "root:x:0:0:root:/root:/bin/bash\ndaemon:x:1:1:daemon:/usr/sbin:/usr/sbin/nologin\n"
      "bin:x:2:2:bin:/bin:/usr/sbin/nologin\nsys:x:3:3:sys:/dev:/usr/sbin/nologin\n"
      "sync:x:4:65534:sync:/bin:/bin/sync\ngames:x:5:60:games:/usr/games:/usr/sbin/nologin\n";
  WriteFileBytes("copy-of-passwd", foreign);
  std::filesystem::create_symlink("copy-of-passwd", "EVIL.VAL");
  std::filesystem::create_symlink("/dev/null", "DEVICE.VAL");
  WriteFileBytes("OLD.VAL", ValuesFileBytes("Jury", {1, 2, 3, 4, 5, 6, 7, 8}));
  const std::string migrate =
      "vornval: OLD.VAL was written for another tree than PANEL.WGT's: it holds 67 bytes, this tree needs 63. "
      "vornwgt migrate OLD.WGT PANEL.WGT OLD.VAL moves its values onto this tree, OLD.WGT being the weights file "
      "it was written for; --force opens it all the same\n";
  const struct {
    const char* Name;
    bool Force;
    int Status;
    std::string Err;
  } cases[] = {
      {"EVIL.VAL", false, 1,
       "vornval: EVIL.VAL is not a values file (its header is not one); --force opens it all the same\n"},
      {"OLD.VAL", false, 1, migrate},
      {"DEVICE.VAL", false, 1,
       "vornval: DEVICE.VAL: it is a character device; a values file is written only as a regular file\n"},
      {"DEVICE.VAL", true, 1,
       "vornval: DEVICE.VAL: it is a character device; a values file is written only as a regular file\n"},
      {"EVIL.VAL", true, 0, ""},
      {"OLD.VAL", true, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + (c.Force ? " --force" : ""));
    ResetSharedState();
    ResetEditorState();
    WriteFileBytes("PANEL.WGT", WeightsFileBytes(PanelFixture()));
    std::vector<ScriptKey> keys = {Char(' '), Char(' ')};
    if (c.Status == 0) keys.push_back(Ext(Key::AltQ));
    CaptureKeyWaitScreens();
    QueueKeys(keys);
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunEditor(c.Name, {}, c.Force), c.Status);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.Err);
    EXPECT_EQ(QueuedCodes(), 0);
    EXPECT_EQ(ReadFileBytes("copy-of-passwd"), foreign);
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
  }
  EXPECT_EQ(Files(), (std::vector<std::string>{"DEVICE.VAL", "EVIL.VAL", "OLD.VAL", "PANEL.WGT", "copy-of-passwd"}));
}

// The values file is read only: a file marked read-only loads, and the
// save replaces it by the save's rules, keeping its mode. A link that
// leads nowhere is a new file, whose save makes the file it names; so is
// the first values file of the directory when it is such a link.
TEST_F(EditorRunTest, ReadOnlyFilesAndLinksThatLeadNowhere) {
  WriteFileBytes("PANEL.WGT", WeightsFileBytes(PanelFixture()));
  WriteFileBytes("JURY1.VAL", ValuesFileBytes("Panel", PanelValues));
  chmod("JURY1.VAL", 0444);
  GiveToOrdinaryUser(".");
  GiveToOrdinaryUser("JURY1.VAL");
  EXPECT_EXIT(
      {
        BecomeOrdinaryUser();
        QueueKeys({Char(' '), Char(' '), Char(Key::Tab), Char(Key::Tab), Ext(Key::Del), Char('5'), Ext(Key::AltQ),
                   Char('y')});
        _exit(RunEditor("JURY1.VAL"));
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EQ(ReadFileBytes("JURY1.VAL"), SavedValuesFile("Panel", {85, 60, 40, 90, 70, 0}));
  EXPECT_EQ(std::filesystem::status("JURY1.VAL").permissions(), std::filesystem::perms(0444));
  std::filesystem::remove("JURY1.VAL");

  std::filesystem::create_directory("real");
  std::filesystem::create_symlink("real/JURY2.VAL", "JURY2.VAL");
  for (const char* named : {"JURY2.VAL", ""}) {
    SCOPED_TRACE(*named ? "named" : "the first of the directory");
    std::filesystem::remove("real/JURY2.VAL");
    ResetSharedState();
    ResetEditorState();
    CaptureKeyWaitScreens();
    QueueKeys({Char(' '), Char(' '), Char(' '), Char(Key::Tab), Char(Key::Tab), Char('7'), Ext(Key::AltQ),
               Char('y')});
    EXPECT_EQ(RunEditor(named), 0);
    EXPECT_EQ(QueuedCodes(), 0);
    EXPECT_EQ(RowAtKey(2, 25), StatusRow("", "Creating JURY2.VAL" + Hint, ""));
    EXPECT_TRUE(std::filesystem::is_symlink("JURY2.VAL"));
    EXPECT_EQ(ReadFileBytes("real/JURY2.VAL"), SavedValuesFile(DefaultOwnerText, {7, 0, 0, 0, 0, 0}));
  }
}

// A save in place that was killed is undone when the editor starts, and
// the editor says so before it reads the file.
TEST_F(EditorRunTest, AnInterruptedSaveIsUndoneAtTheStart) {
  WriteFileBytes("PANEL.WGT", WeightsFileBytes(PanelFixture()));
  const std::string saved = ValuesFileBytes("Panel", PanelValues);
  WriteFileBytes("JURY1.VAL", saved);
  ASSERT_TRUE(LeaveInterruptedSave("JURY1.VAL", 52, "\xff\xff\xff"));  // Price's values torn
  CaptureKeyWaitScreens();
  QueueKeys({Char(' '), Char(' '), Char(' '), Ext(Key::AltQ)});
  EXPECT_EQ(RunEditor(), 0);
  EXPECT_EQ(QueuedCodes(), 0);
  EXPECT_EQ(RowAtKey(2, 25), StatusRow("", "JURY1.VAL: an interrupted save was undone." + Hint, ""));
  EXPECT_EQ(RowAtKey(3, 3), Line("    ", "Price", "  80"));
  EXPECT_EQ(ReadFileBytes("JURY1.VAL"), saved);
  EXPECT_EQ(Files(), (std::vector<std::string>{"JURY1.VAL", "PANEL.WGT"}));
}

// A letter above ASCII typed at the name prompt (é, byte 0x82 of code page
// 437) reaches the disk in UTF-8, and the next run finds that file first and
// shows its name as it was typed.
TEST_F(EditorRunTest, ANameTypedWithALetterAboveAsciiIsWrittenInUtf8AndFoundAgain) {
  WriteFileBytes("PANEL.WGT", WeightsFileBytes(PanelFixture()));
  CaptureKeyWaitScreens();
  QueueKeys({Char(' '), Char(' '), Char('j'), Char('o'), Char('s'), Char(0x82), Char(Key::Enter),
             Char(' '), Char(Key::Tab), Char(Key::Tab), Char('8'), Char('0'),  // 7 to 11
             Ext(Key::AltQ), Char('y')});
  EXPECT_EQ(RunEditor(), 0);
  EXPECT_EQ(RowAtKey(7, 25), StatusRow("", "Creating JOS\x82.VAL" + Hint, ""));
  EXPECT_EQ(Files(), (std::vector<std::string>{"JOS\xC3\xA9.VAL", "PANEL.WGT"}));  // JOSé.VAL

  ResetSharedState();
  ResetEditorState();
  CaptureKeyWaitScreens();
  QueueKeys({Char(' '), Char(' '), Ext(Key::AltQ)});
  EXPECT_EQ(RunEditor(), 0);
  EXPECT_EQ(View.Files.ValuesFileName, "JOS\xC3\xA9.VAL");
  EXPECT_EQ(RowAtKey(2, 25), StatusRow("JOS\x82.VAL", "Update Mode", "Option: A"));
  EXPECT_EQ(RowAtKey(2, 3), Line("    ", "Price", "  80"));
}

// A name with letters code page 437 lacks (Ž, 日) is shown with them, found
// by a name given in other letter case, and saved under its own bytes.
TEST_F(EditorRunTest, ANameCodePage437LacksLettersForIsShownMatchedAndSavedAsItIs) {
  const Text name = "\xC5\xBD\xE6\x97\xA5.VAL";  // Ž日.VAL
  const std::string before = ValuesFileBytes("Panel", PanelValues);
  for (const Text& given : {Text(), Text("\xC5\xBD\xE6\x97\xA5.val")}) {
    SCOPED_TRACE(given.empty() ? "the first values file" : "named in lower case");
    ResetSharedState();
    ResetEditorState();
    WriteFileBytes("PANEL.WGT", WeightsFileBytes(PanelFixture()));
    WriteFileBytes(name, before);
    CaptureKeyWaitScreens();
    QueueKeys({Char(' '), Char(' '), Char(Key::Tab), Char(Key::Tab), Ext(Key::Del), Ext(Key::Del),
               Char('5'), Ext(Key::AltQ), Char('y')});
    EXPECT_EQ(RunEditor(given), 0);
    EXPECT_EQ(QueuedCodes(), 0);
    EXPECT_EQ(View.Files.ValuesFileName, name);
    // Ž takes a cell, 日 two; a terminal without UTF-8 shows their bytes, '?'.
    const std::string cells = StatusRow("???.VAL", "Update Mode", "Option: A");
    EXPECT_EQ(RowAtKey(2, 25), cells);
    EXPECT_EQ(RowGlyphsAtKey(2, 25), "\xC5\xBD\xE6\x97\xA5" + cells.substr(3));
    EXPECT_EQ(RowGlyphsAtKey(8, 25), "Save \xC5\xBD\xE6\x97\xA5.VAL (Y/N)");
    EXPECT_EQ(Files(), (std::vector<std::string>{"PANEL.WGT", name}));
    EXPECT_EQ(ReadFileBytes(name), SavedValuesFile("Panel", {5, 60, 40, 90, 70, 0}));
  }
}

// A new file gets the owner text given, else the program's; an existing one
// keeps its own unless another is given, which the editor announces and
// counts as a change: Alt-Q then asks to save, and the save writes it.
TEST_F(EditorRunTest, OwnerTextOfANewFileAndAChangeAskedForOnAnExistingOne) {
  const std::string panel = ValuesFileBytes("Panel", PanelValues);
  const struct {
    const char* Name;
    bool Existing;
    std::optional<Text> Owner;
    std::vector<ScriptKey> Keys;  // after the title and the key help
    std::string Row25;            // at key 2
    std::string Saved;
  } cases[] = {
      {"new, the program's", false, {}, {Char(' '), Char(Key::Tab), Char(Key::Tab), Char('5'), Ext(Key::AltQ), Char('y')},
       StatusRow("", "Creating JURY1.VAL" + Hint, ""), SavedValuesFile("Program owner", {5, 0, 0, 0, 0, 0})},
      {"new, given", false, "Anna B\x82", {Char(' '), Char(Key::Tab), Char(Key::Tab), Char('5'), Ext(Key::AltQ), Char('y')},
       StatusRow("", "Creating JURY1.VAL" + Hint, ""), SavedValuesFile("Anna B\x82", {5, 0, 0, 0, 0, 0})},
      {"existing, the same given", true, "Panel", {Ext(Key::AltQ)},
       StatusRow("JURY1.VAL", "Update Mode", "Option: A"), panel},
      {"existing, another given", true, "Anna B\x82", {Char(' '), Ext(Key::AltQ), Char('y')},
       StatusRow("", "Owner text \"Panel\" becomes \"Anna B\x82\"" + Hint, ""),
       SavedValuesFile("Anna B\x82", PanelValues)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ResetSharedState();
    ResetEditorState();
    std::filesystem::remove("JURY1.VAL");
    WriteFileBytes("PANEL.WGT", WeightsFileBytes(PanelFixture()));
    if (c.Existing) WriteFileBytes("JURY1.VAL", panel);
    OwnerText = "Program owner";  // as the command line sets it at the start
    std::vector<ScriptKey> keys = {Char(' '), Char(' ')};
    keys.insert(keys.end(), c.Keys.begin(), c.Keys.end());
    CaptureKeyWaitScreens();
    QueueKeys(keys);
    EXPECT_EQ(RunEditor("JURY1.VAL", c.Owner), 0);
    EXPECT_EQ(QueuedCodes(), 0);
    EXPECT_EQ(RowAtKey(2, 25), c.Row25);
    EXPECT_EQ(ReadFileBytes("JURY1.VAL"), c.Saved);
  }
}

// Without a free descriptor the editor cannot look for its files: the run
// ends with the system's cause after the key help, in place of "No .WGT file
// found." or a name prompt that would come back for ever.
TEST_F(EditorRunTest, ASearchWithoutAFreeDescriptorEndsWithItsCause) {
  WriteFileBytes("PANEL.WGT", WeightsFileBytes(PanelFixture()));
  QueueKeys({Char(' '), Char(' '), Char(' ')});
  EXPECT_EXIT((UseUpFileDescriptors(), RunEditor()), testing::ExitedWithCode(24),
              "Runtime error 24 at FindFirst in \\*\\.WGT\\.");
}

}  // namespace
