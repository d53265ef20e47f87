#include "valedit/sheet_commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include <gtest/gtest.h>

#include "model/values_file.h"
#include "platform/file_replace.h"
#include "testing/fault_injection.h"
#include "testing/ordinary_user.h"
#include "testing/program_state.h"
#include "testing/scratch_directory.h"
#include "testing/weights_writer.h"

namespace {

const std::vector<std::int16_t> PanelValues = {80, 60, 40, 90, 70, 0};
// The panel's sheet as --export writes it: the notes and texts of the leaves
// in the columns import passes over.
const std::string PanelSheet =
    "feature,A,B,# notes,# text: A,# text: B\nCost > Price,80,60,,,\nCost > Upkeep,40,90,per year,,\n"
    "Quality,70,0,,x,y\n";

std::string Contents(std::FILE* file) {
  std::rewind(file);
  std::string text;
  for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
  return text;
}

// The bytes of a values file as vornval writes it: its own banner.
std::string Saved(const std::string& owner, const std::vector<std::int16_t>& values) {
  return ValuesFileBytes(owner, values).replace(1, ValuesFileBanner.size(), ValuesFileBanner);
}

std::vector<std::string> Files() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class SheetCommandsTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetSharedState();
    out = std::tmpfile();
    err = std::tmpfile();
    ASSERT_NE(out, nullptr);
    ASSERT_NE(err, nullptr);
    WriteFileBytes("PANEL.WGT", WeightsFileBytes(PanelFixture()));
  }
  void TearDown() override {
    std::fclose(out);
    std::fclose(err);
  }

  // A run of a command in a fresh state, with fresh output files.
  int Export(const Text& name) {
    Fresh();
    return ExportValues(name, out, err);
  }
  // `programOwner`: the program's owner text at its start.
  int Import(const std::string& sheet, const Text& name, const std::optional<std::string>& owner = {},
             const Text& programOwner = DefaultOwnerText, bool force = false) {
    Fresh();
    OwnerText = programOwner;
    return ImportValues(sheet, name, owner, force, err);
  }
  int ImportForced(const std::string& sheet, const Text& name, const std::optional<std::string>& owner = {}) {
    return Import(sheet, name, owner, DefaultOwnerText, true);
  }
  void Fresh() {
    ResetSharedState();
    std::fclose(out);
    std::fclose(err);
    out = std::tmpfile();
    err = std::tmpfile();
  }

  ScratchDirectory scratch;
  std::FILE* out = nullptr;
  std::FILE* err = nullptr;
};

// Out of one evaluator's file into a sheet, in again as a new file for
// another evaluator, and out again to the same sheet.
TEST_F(SheetCommandsTest, ExportImportRoundTrip) {
  WriteFileBytes("JURY1.VAL", ValuesFileBytes("Jury 1", PanelValues));
  ASSERT_EQ(Export("JURY1.VAL"), 0) << Contents(err);
  EXPECT_EQ(Contents(err), "");
  const std::string sheet = Contents(out);
  EXPECT_EQ(sheet, PanelSheet);

  WriteFileBytes("SHEET.csv", sheet);
  ASSERT_EQ(Import("SHEET.csv", "JURY2.VAL", "Jury 2"), 0) << Contents(err);
  EXPECT_EQ(Contents(err), "");
  EXPECT_EQ(ReadFileBytes("JURY2.VAL"), Saved("Jury 2", PanelValues));
  ASSERT_EQ(Export("JURY2.VAL"), 0);
  EXPECT_EQ(Contents(out), sheet);
  EXPECT_EQ(Files(), (std::vector<std::string>{"JURY1.VAL", "JURY2.VAL", "PANEL.WGT", "SHEET.csv"}));
}

// Every fault names its row and column; the file keeps its bytes and no
// temporary file is left.
TEST_F(SheetCommandsTest, BrokenSheetsAreRefusedAndNothingIsWritten) {
  const std::string header = "feature,A,B\n";
  const std::string price = "Cost > Price,80,60\n";
  const std::string upkeep = "Cost > Upkeep,40,90\n";
  const std::string quality = "Quality,70,0\n";
  const struct {
    const char* Name;
    std::string Sheet;
    std::string Faults;  // without the "SHEET.csv:" before each
  } cases[] = {
      {"empty file", "", "1:1: expected the header, found nothing"},
      {"first header cell", "Feature,A,B\n" + price + upkeep + quality,
       "1:1: expected the header's first cell \"feature\", found \"Feature\" (the letter case differs)"},
      {"option renamed", "feature,A,C\n" + price + upkeep + quality, "1:3: expected option \"B\", found \"C\""},
      {"rows with semicolons under a header with commas", header + "Cost > Price;80;60\n" + upkeep + quality,
       "2:1: expected the row of \"Cost > Price\", found \"Cost > Price;80;60\" (are the cells separated by "
       "semicolons? The header's are not)"},
      {"option missing", "feature,A\n" + price + upkeep + quality, "1:3: missing the column of option \"B\""},
      {"extra column", "feature,A,B,Notes\n" + price + upkeep + quality,
       "1:4: extra column \"Notes\"; the weights file has 2 options (a column of comments has a header that "
       "begins with #)"},
      {"row missing", header + price + quality,
       "3:1: missing the row of \"Cost > Upkeep\" before the row of \"Quality\""},
      {"last row missing", header + price + upkeep, "4:1: missing the row of \"Quality\""},
      {"extra row", header + price + upkeep + quality + "Looks,1,2\n",
       "5:1: extra row \"Looks\": every leaf has its row above it"},
      {"row renamed", header + price + "Cost > Upkep,40,90\n" + quality,
       "3:1: expected the row of \"Cost > Upkeep\", found \"Cost > Upkep\""},
      {"empty row inside", header + price + "\n" + upkeep + quality,
       "3:1: expected the row of \"Cost > Upkeep\", found an empty row"},
      {"values out of range",
       header + "Cost > Price,101,x\nCost > Upkeep,-1,7.5\nQuality,1e2,100 0\n",
       "2:2: expected a whole number from 0 to 100, found \"101\"\n"
       "2:3: expected a whole number from 0 to 100, found \"x\"\n"
       "3:2: expected a whole number from 0 to 100, found \"-1\"\n"
       "3:3: expected a whole number from 0 to 100, found \"7.5\"\n"
       "4:2: expected a whole number from 0 to 100, found \"1e2\"\n"
       "4:3: expected a whole number from 0 to 100, found \"100 0\""},
      {"cells missing and extra", header + "Cost > Price,80\n" + upkeep + "Quality,70,0,5\n",
       "2:3: missing the value of option \"B\"\n4:4: extra cell \"5\"; the header has 3 columns"},
      {"stray quote", header + "Cost > Price,8\"0,60\n" + upkeep + quality,
       "2:2: broken CSV: a stray quote (a cell that holds a quote must be quoted whole, with its "
       "quotes doubled)"},
      {"quote never closed", header + price + upkeep + "Quality,\"70,0\n",
       "4:2: broken CSV: a quoted cell is never closed"},
  };
  const std::string old = ValuesFileBytes("Jury 1", {1, 2, 3, 4, 5, 6});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteFileBytes("JURY1.VAL", old);
    WriteFileBytes("SHEET.csv", c.Sheet);
    EXPECT_EQ(Import("SHEET.csv", "JURY1.VAL"), 1);
    std::string expected;
    for (std::size_t at = 0; at < c.Faults.size();) {
      const std::size_t end = std::min(c.Faults.find('\n', at), c.Faults.size());
      expected += "SHEET.csv:" + c.Faults.substr(at, end - at) + "\n";
      at = end + 1;
    }
    EXPECT_EQ(Contents(err), expected + "vornval: JURY1.VAL is not written\n");
    EXPECT_EQ(ReadFileBytes("JURY1.VAL"), old);
    EXPECT_EQ(Files(), (std::vector<std::string>{"JURY1.VAL", "PANEL.WGT", "SHEET.csv"}));
  }
}

// A sheet with a fault in every cell: the first 20 are named.
TEST_F(SheetCommandsTest, FaultsStopAtTwenty) {
  WeightsFixture wide;
  wide.Options = {"A", "B", "C"};
  std::string sheet = "feature,A,B,C\n";
  for (int leaf = 1; leaf <= 10; ++leaf) {
    wide.Features.push_back({"F" + std::to_string(leaf), "", 10, {}, {}});
    sheet += "F" + std::to_string(leaf) + ",x,x,x\n";
  }
  WriteFileBytes("PANEL.WGT", WeightsFileBytes(wide));
  WriteFileBytes("SHEET.csv", sheet);
  EXPECT_EQ(Import("SHEET.csv", "NEW.VAL"), 1);
  const std::string faults = Contents(err);
  EXPECT_EQ(std::count(faults.begin(), faults.end(), '\n'), 22);
  EXPECT_NE(faults.find("SHEET.csv:8:2: expected a whole number"), std::string::npos);  // the 19th
  EXPECT_NE(faults.find("SHEET.csv:8:3: expected a whole number"), std::string::npos);  // the 20th
  EXPECT_EQ(faults.find("SHEET.csv:8:4:"), std::string::npos);
  EXPECT_NE(faults.find("vornval: SHEET.csv: stopped after 20 faults\nvornval: NEW.VAL is not written\n"),
            std::string::npos);
  EXPECT_FALSE(std::filesystem::exists("NEW.VAL"));
}

// A new file gets --owner, in code page 437, or the program's owner text at
// its start; an existing one keeps its own unless --owner gives another,
// which is then written and named.
TEST_F(SheetCommandsTest, OwnerText) {
  const struct {
    const char* Name;
    std::optional<std::string> Existing;  // owner of the file before; none for a new file
    std::optional<std::string> Owner;
    std::optional<std::string> Written;  // owner written; none when refused
    std::string Err;
  } cases[] = {
      {"new, the program's", {}, {}, "Program owner", ""},
      {"new, given", {}, "Zoë Ågren", "Zo\x89 \x8Fgren", ""},
      {"new, empty", {}, "", "", ""},
      {"new, 255 characters", {}, std::string(254, 'x') + "é", std::string(254, 'x') + "\x82", ""},
      {"new, 256 characters", {}, std::string(255, 'x') + "é", {},
       "vornval: --owner: 256 characters; an owner text holds at most 255\n"},
      {"new, not in code page 437", {}, "Anna €", {},
       "vornval: --owner: code page 437 has no character \"€\" (U+20AC)\n"},
      {"new, not UTF-8", {}, "Anna \xFF", {}, "vornval: --owner: the text is not UTF-8\n"},
      {"existing, kept", "Jury \x82", {}, "Jury \x82", ""},
      {"existing, the same given", "Jury \x82", "Jury é", "Jury \x82", ""},
      {"existing, another given", "Jury \x82", "Anna", "Anna",
       "vornval: JURY1.VAL: the owner text \"Jury é\" is now \"Anna\"\n"},
  };
  WriteFileBytes("SHEET.csv", PanelSheet);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::filesystem::remove("JURY1.VAL");
    const std::string old = c.Existing ? ValuesFileBytes(*c.Existing, {1, 2, 3, 4, 5, 6}) : "";
    if (c.Existing) WriteFileBytes("JURY1.VAL", old);
    EXPECT_EQ(Import("SHEET.csv", "JURY1.VAL", c.Owner, "Program owner"), c.Written ? 0 : 1);
    EXPECT_EQ(Contents(err), c.Err);
    if (c.Written) {
      EXPECT_EQ(ReadFileBytes("JURY1.VAL"), Saved(*c.Written, PanelValues));
    } else if (c.Existing) {
      EXPECT_EQ(ReadFileBytes("JURY1.VAL"), old);
    } else {
      EXPECT_FALSE(std::filesystem::exists("JURY1.VAL"));
    }
  }
}

// Without a name both take the first values file; with none in the
// directory the export gives a sheet to fill in and the import asks for a
// name. A name finds its file whatever the case of its letters.
TEST_F(SheetCommandsTest, TheNamedOrTheFirstValuesFile) {
  ASSERT_EQ(Export(""), 0);
  EXPECT_EQ(Contents(out), "feature,A,B,# notes,# text: A,# text: B\nCost > Price,,,,,\nCost > Upkeep,,,per year,,\n"
                           "Quality,,,,x,y\n");
  EXPECT_EQ(Contents(err), "vornval: No .VAL file found; the sheet's value cells are empty.\n");
  WriteFileBytes("SHEET.csv", PanelSheet);
  EXPECT_EQ(Import("SHEET.csv", ""), 1);
  EXPECT_EQ(Contents(err),
            "vornval: No .VAL file found; name the values file to write: vornval --import SHEET.csv NAME.VAL\n");

  const std::string b = ValuesFileBytes("B", {1, 2, 3, 4, 5, 6});
  WriteFileBytes("A.VAL", ValuesFileBytes("A", PanelValues));
  WriteFileBytes("B.VAL", b);
  ASSERT_EQ(Export(""), 0);
  EXPECT_EQ(Contents(out), PanelSheet);
  ASSERT_EQ(Export("b.val"), 0);  // letter case aside, as the directory search matches
  EXPECT_EQ(Contents(out), "feature,A,B,# notes,# text: A,# text: B\nCost > Price,1,2,,,\nCost > Upkeep,3,4,per year,,\n"
                           "Quality,5,6,,x,y\n");
  EXPECT_EQ(Contents(err), "");

  WriteFileBytes("SHEET.csv", "feature,A,B\nCost > Price,9,8\nCost > Upkeep,7,6\nQuality,5,\n");
  ASSERT_EQ(Import("SHEET.csv", ""), 0);
  EXPECT_EQ(ReadFileBytes("A.VAL"), Saved("A", {9, 8, 7, 6, 5, 0}));
  EXPECT_EQ(ReadFileBytes("B.VAL"), b);
  ASSERT_EQ(Import("SHEET.csv", "b.Val"), 0);
  EXPECT_EQ(ReadFileBytes("B.VAL"), Saved("B", {9, 8, 7, 6, 5, 0}));
  EXPECT_EQ(Files(), (std::vector<std::string>{"A.VAL", "B.VAL", "PANEL.WGT", "SHEET.csv"}));
}

// Files that cannot be read or written end the command with one line and
// status 1; the readers' failures end the process at once.
TEST_F(SheetCommandsTest, FilesThatFail) {
  const std::string panel = WeightsFileBytes(PanelFixture());
  // A file of another tree, shorter or longer, is not exported by position.
  const std::string values = ValuesFileBytes("Jury 1", PanelValues);
  for (const std::string& bytes : {values + "\x05\x00", values.substr(0, 58)}) {  // 7 values of 6, 5 of 6
    WriteFileBytes("JURY1.VAL", bytes);
    EXPECT_EQ(Export("JURY1.VAL"), 1);
    EXPECT_EQ(Contents(err), "vornval: JURY1.VAL was written for another tree than PANEL.WGT's: it holds " +
                                 std::to_string(bytes.size()) +
                                 " bytes, this tree needs 65. vornwgt migrate OLD.WGT PANEL.WGT JURY1.VAL moves its "
                                 "values onto this tree, OLD.WGT being the weights file it was written for\n");
    EXPECT_EQ(Contents(out), "");
  }
  EXPECT_EXIT((Fresh(), ExportValues("NONE.VAL", out, stderr)), testing::ExitedWithCode(1),
              "^vornval: cannot read NONE.VAL: No such file or directory\n$");

  // A file of another tree is replaced only with --force; it needs only its
  // header to be whole, the sheet gives the values.
  WriteFileBytes("SHEET.csv", PanelSheet);
  ASSERT_EQ(Import("SHEET.csv", "JURY1.VAL"), 1);
  EXPECT_EQ(Contents(err),
            "vornval: JURY1.VAL was written for another tree than PANEL.WGT's: it holds 58 bytes, this tree needs "
            "65. vornwgt migrate OLD.WGT PANEL.WGT JURY1.VAL moves its values onto this tree, OLD.WGT being the "
            "weights file it was written for; --force replaces it\n");
  ASSERT_EQ(ImportForced("SHEET.csv", "JURY1.VAL"), 0);
  EXPECT_EQ(ReadFileBytes("JURY1.VAL"), Saved("Jury 1", PanelValues));
  WriteFileBytes("JURY1.VAL", ValuesFileBytes("Jury 1", {}).substr(0, 48));
  EXPECT_EXIT((Fresh(), ImportValues("SHEET.csv", "JURY1.VAL", {}, true, stderr)), testing::ExitedWithCode(1),
              "^vornval: cannot read JURY1.VAL: it ends too soon\n$");
  EXPECT_EQ(Import("NOPE.csv", "NEW.VAL"), 1);
  EXPECT_EQ(Contents(err), "vornval: cannot read NOPE.csv: No such file or directory\n");

  WriteFileBytes("PANEL.WGT", panel.substr(0, 60));
  EXPECT_EXIT((Fresh(), ExportValues("", out, stderr)), testing::ExitedWithCode(1),
              "^vornval: cannot read PANEL.WGT: it ends too soon\n$");
  WriteFileBytes("PANEL.WGT", panel);

  WriteFileBytes("JURY1.VAL", ValuesFileBytes("Jury 1", PanelValues));
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  Fresh();
  EXPECT_EQ(ExportValues("JURY1.VAL", full, err), 1);
  std::fclose(full);
  EXPECT_EQ(Contents(err), "vornval: cannot write the sheet: No space left on device\n");
}

// The sheet may come on standard input ("-"), which its messages call
// <stdin>; one in Windows-1252 is read with a warning that says so.
TEST_F(SheetCommandsTest, StandardInputAndWindows1252) {
  const auto importFromPipe = [this](const std::string& sheet) {
    int ends[2];
    if (pipe(ends) != 0 || write(ends[1], sheet.data(), sheet.size()) != static_cast<ssize_t>(sheet.size())) {
      _exit(99);
    }
    close(ends[1]);
    dup2(ends[0], STDIN_FILENO);
    Fresh();
    _exit(ImportValues("-", "PIPED.VAL", {}, false, stderr));
  };
  EXPECT_EXIT(importFromPipe(PanelSheet), testing::ExitedWithCode(0), "^$");
  EXPECT_EQ(ReadFileBytes("PIPED.VAL"), Saved(DefaultOwnerText, PanelValues));
  EXPECT_EXIT(importFromPipe("feature,A,B\nCost > Price,800,60\n"), testing::ExitedWithCode(1),
              "^<stdin>:2:2: expected a whole number from 0 to 100, found \"800\"\n");

  WriteFileBytes("PANEL.WGT", WeightsFileBytes({{"Caf\x82", "B"}, {{"Qualit\x82", "", 100, {}, {}}}}));
  WriteFileBytes("SHEET.csv", "feature;Caf\xE9;B\r\nQualit\xE9;7;8\r\n");
  EXPECT_EQ(Import("SHEET.csv", "W.VAL"), 0);
  EXPECT_EQ(Contents(err), "SHEET.csv: warning: the sheet is not UTF-8 text; it is read as Windows-1252\n");
  EXPECT_EQ(ReadFileBytes("W.VAL"), Saved(DefaultOwnerText, {7, 8}));
}

// Permission bits bind an ordinary user only: the checks run as one, in the
// death test's child.
// A file marked read-only in the user's own directory is replaced as the
// editor's save replaces it, keeping its mode; where the directory may not
// be written, a new file cannot be made.
TEST_F(SheetCommandsTest, FilesThatMayNotBeWritten) {
  WriteFileBytes("SHEET.csv", PanelSheet);
  WriteFileBytes("JURY1.VAL", ValuesFileBytes("Jury 1", {1, 2, 3, 4, 5, 6}));
  chmod("JURY1.VAL", 0444);
  GiveToOrdinaryUser(scratch.Path());
  GiveToOrdinaryUser("JURY1.VAL");
  GiveToOrdinaryUser("SHEET.csv");
  EXPECT_EXIT(
      {
        BecomeOrdinaryUser();
        _exit(ImportValues("SHEET.csv", "JURY1.VAL", {}, false, stderr));
      },
      testing::ExitedWithCode(0), "^$");
  EXPECT_EQ(ReadFileBytes("JURY1.VAL"), Saved("Jury 1", PanelValues));
  EXPECT_EQ(std::filesystem::status("JURY1.VAL").permissions(), std::filesystem::perms(0444));
  chmod(scratch.Path().c_str(), 0555);
  EXPECT_EXIT(
      {
        BecomeOrdinaryUser();
        _exit(ImportValues("SHEET.csv", "NEW.VAL", {}, false, stderr));
      },
      testing::ExitedWithCode(1), "^vornval: cannot write NEW.VAL: Permission denied\n$");
  chmod(scratch.Path().c_str(), 0755);
  EXPECT_EQ(Files(), (std::vector<std::string>{"JURY1.VAL", "PANEL.WGT", "SHEET.csv"}));
}

// An import never writes what is no regular file, and replaces what is no
// values file only with --force (as a new file, with a new owner text); a
// link stays a link, and one that leads nowhere makes its file.
TEST_F(SheetCommandsTest, TargetsThatAreNoValuesFile) {
  WriteFileBytes("SHEET.csv", PanelSheet);
  const std::string passwd = "root:x:0:0:root:/root:/bin/bash\ndaemon:x:1:1:daemon:/usr/sbin:/usr/sbin/nologin\n";
  WriteFileBytes("passwd-copy", passwd);
  std::filesystem::create_symlink("passwd-copy", "EVIL.VAL");
  std::filesystem::create_symlink("/dev/null", "DEVICE.VAL");
  std::filesystem::create_directory("real");
  std::filesystem::create_symlink("real/NEW.VAL", "NEW.VAL");

  EXPECT_EQ(Import("SHEET.csv", "EVIL.VAL"), 1);
  EXPECT_EQ(Contents(err), "vornval: EVIL.VAL is not a values file (its header is not one); --force replaces it\n");
  EXPECT_EQ(ReadFileBytes("passwd-copy"), passwd);
  for (const bool force : {false, true}) {
    EXPECT_EQ(force ? ImportForced("SHEET.csv", "DEVICE.VAL") : Import("SHEET.csv", "DEVICE.VAL"), 1);
    EXPECT_EQ(Contents(err),
              "vornval: DEVICE.VAL: it is a character device; a values file is written only as a regular file\n");
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
  }

  EXPECT_EQ(ImportForced("SHEET.csv", "EVIL.VAL", "Anna"), 0) << Contents(err);
  EXPECT_TRUE(std::filesystem::is_symlink("EVIL.VAL"));
  EXPECT_EQ(ReadFileBytes("passwd-copy"), Saved("Anna", PanelValues));
  EXPECT_EQ(Import("SHEET.csv", "NEW.VAL", "Bo"), 0) << Contents(err);
  EXPECT_TRUE(std::filesystem::is_symlink("NEW.VAL"));
  EXPECT_EQ(ReadFileBytes("real/NEW.VAL"), Saved("Bo", PanelValues));
}

}  // namespace

namespace {

// An import killed at each of its calls, or with each call failing in turn,
// over a file replaced through a rename and over one written in place (it
// has a second name): after the next start the file is whole, old or new,
// so every value stands on its own path; an import that answered 0 left the
// new values on disk and one that answered 1 the old; the weights file is
// untouched; a second start finds nothing to do; and the next import runs
// and leaves nothing behind.
TEST_F(SheetCommandsTest, EveryCallOfAnImportKilledOrFailed) {
  const std::string oldBytes = Saved("Jury 1", PanelValues);
  const std::string newBytes = Saved("Jury 1", {10, 20, 30, 40, 50, 60});
  const std::string weights = ReadFileBytes("PANEL.WGT");
  for (const bool secondName : {false, true}) {
    SCOPED_TRACE(secondName ? "written in place" : "replaced");
    std::vector<std::string> names = {"JURY1.VAL", "PANEL.WGT", "SHEET.csv"};
    if (secondName) names.push_back("SAME.VAL");
    std::sort(names.begin(), names.end());
    const auto setUp = [&] {
      for (const std::string& name : Files()) std::filesystem::remove_all(name);
      WriteFileBytes("PANEL.WGT", weights);
      WriteFileBytes("SHEET.csv", "feature,A,B\nCost > Price,10,20\nCost > Upkeep,30,40\nQuality,50,60\n");
      WriteFileBytes("JURY1.VAL", oldBytes);
      if (secondName) {
        ASSERT_EQ(link("JURY1.VAL", "SAME.VAL"), 0);
      }
    };
    const auto import = [&] {
      Fresh();
      return ImportValues("SHEET.csv", "JURY1.VAL", {}, false, err);
    };
    ForEachFault(setUp, import, [&](const InjectedFault&, const ChildEnd& end) {
      for (const RolledBackSave& save : RollBackInterruptedSaves(".", {"*.VAL", "*.WGT"})) {
        EXPECT_EQ(save.Outcome, RollBackOutcome::Restored) << RollBackNotice(save);
      }
      const std::string bytes = ReadFileBytes("JURY1.VAL");
      EXPECT_TRUE(bytes == oldBytes || bytes == newBytes) << "torn";
      if (!end.Killed) {
        EXPECT_EQ(bytes, end.Status == 0 ? newBytes : oldBytes) << "the answer was " << end.Status;
      }
      if (secondName) {
        EXPECT_EQ(ReadFileBytes("SAME.VAL"), bytes);
      }
      EXPECT_EQ(ReadFileBytes("PANEL.WGT"), weights);
      EXPECT_TRUE(RollBackInterruptedSaves(".", {"*.VAL", "*.WGT"}).empty()) << "a second start";
      ASSERT_EQ(import(), 0) << Contents(err);
      EXPECT_EQ(ReadFileBytes("JURY1.VAL"), newBytes);
      EXPECT_EQ(Files(), names);
    });
  }
}

}  // namespace

namespace {

// In a group's directory (2775), a group member links ANNA.VAL to a file
// of root's elsewhere: root's forced import refuses to write through the
// link, names it and its owner, and the file it points at keeps its bytes.
TEST_F(SheetCommandsTest, AnImportDoesNotWriteThroughAGroupMembersLink) {
  if (!RunningAsRoot()) GTEST_SKIP() << "needs root and a second user";
  std::filesystem::create_directory("private");
  WriteFileBytes("private/notes.txt", "root's notes");
  ASSERT_EQ(chmod("private/notes.txt", 0600), 0);
  const std::string notes = std::filesystem::absolute("private/notes.txt").string();
  ASSERT_EQ(chown(".", 0, OrdinaryUserId), 0);
  ASSERT_EQ(chmod(".", 02775), 0);
  WriteFileBytes("SHEET.csv", PanelSheet);
  ASSERT_EQ(RunInChild([&] {
              BecomeOrdinaryUser();
              return symlink(notes.c_str(), "ANNA.VAL") == 0 ? 0 : 1;
            }).Status,
            0);

  EXPECT_EQ(ImportForced("SHEET.csv", "ANNA.VAL"), 1);
  EXPECT_NE(Contents(err).find("the symbolic link ANNA.VAL belongs to nobody"), std::string::npos) << Contents(err);
  EXPECT_EQ(ReadFileBytes("private/notes.txt"), "root's notes");
  EXPECT_TRUE(std::filesystem::is_symlink("ANNA.VAL"));
}

}  // namespace
