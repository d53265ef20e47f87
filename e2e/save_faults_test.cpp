// Saves as the programs themselves make them when something goes wrong: a
// file-size, memory or descriptor limit, a kill in the middle, a second
// editor on the same file. Nothing is lost and nothing is left half done.
#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/program_run.h"
#include "e2e/tmux_session.h"
#include "model/values_file.h"
#include "testing/entry_watch.h"
#include "testing/ordinary_user.h"
#include "testing/planted_files.h"
#include "testing/program_state.h"
#include "testing/scratch_directory.h"
#include "testing/weights_writer.h"

namespace {

namespace fs = std::filesystem;

const std::string Programs = VORN_PROGRAMS_DIR;
const std::string Hint = "  Press any key to continue...";

// Runs a shell command in the current directory, standard output and error
// into out.txt and err.txt; its exit status.
int Shell(const std::string& command) {
  const std::string line = "(" + command + ") < /dev/null > out.txt 2> err.txt";
  const int status = std::system(line.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs vornval with `arguments` under the limit `resource` = `value`
// (setrlimit, as ulimit sets it), with the file-size signal at its default
// action, no descriptor open but the three standard ones (standard input
// from /dev/null, output and error into out.txt and err.txt); its exit
// status, or -1 when it did not exit.
int LimitedVornval(int resource, rlim_t value, const std::vector<std::string>& arguments) {
  const pid_t child = fork();
  if (child == 0) {
    const int in = open("/dev/null", O_RDONLY), out = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644),
              err = open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    close_range(3, ~0u, 0);
    signal(SIGXFSZ, SIG_DFL);
    const rlimit limit{value, value};
    if (setrlimit(resource, &limit) != 0) _exit(126);
    const std::string program = Programs + "/vornval";
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A sheet for `leaves` top-level leaves F1, F2, ... with every value `value`.
std::string Sheet(int leaves, int value) {
  std::string sheet = "feature,A,B\n";
  const std::string cells = "," + std::to_string(value) + "," + std::to_string(value) + "\n";
  for (int leaf = 1; leaf <= leaves; ++leaf) sheet += "F" + std::to_string(leaf) + cells;
  return sheet;
}

// The values file of such a tree with every value `value`, owner "Jury".
std::string Values(int leaves, int value, bool asSaved) {
  const std::string bytes = ValuesFileBytes("Jury", std::vector<std::int16_t>(2 * leaves, static_cast<std::int16_t>(value)));
  return asSaved ? std::string(bytes).replace(1, ValuesFileBanner.size(), ValuesFileBanner) : bytes;
}

std::vector<std::string> HiddenEntries() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    if (name[0] == '.') names.push_back(name);
  }
  return names;
}

// vornval --import under a file-size, descriptor or memory limit: the file
// is new with status 0, or as it was with status 1 and the reason in one
// line; no temporary file or journal is left. Written in place (a second
// name), the file needs no copy of itself in memory: 150 MB go behind a
// journal under a 60 MB limit.
TEST(SaveFaultsTest, ImportUnderLimits) {
  const ScratchDirectory directory;
  constexpr int Leaves = 10000;  // a values file of 40 kB
  WriteFileBytes("WIDE.WGT", WideWeightsFileBytes(Leaves, {"A", "B"}));
  WriteFileBytes("SHEET.csv", Sheet(Leaves, 7));
  const std::string oldBytes = Values(Leaves, 3, false);
  const std::string tooLarge = "vornval: cannot write JURY1.VAL: File too large\n";
  const struct {
    const char* Limit;
    int Resource;
    rlim_t Value;
    bool HardLinked;
    std::size_t Padding;  // bytes beyond the values, so that --force is needed
    int Status;           // -1: 0 or 1
    std::string Err;
  } cases[] = {
      {"ulimit -f", RLIMIT_FSIZE, 8192, false, 0, 1, tooLarge},
      {"ulimit -f", RLIMIT_FSIZE, 8192, true, 0, 1, tooLarge},
      {"ulimit -n 4", RLIMIT_NOFILE, 4, false, 0, -1, ""},
      {"ulimit -n 4", RLIMIT_NOFILE, 4, true, 0, -1, ""},
      {"ulimit -n 5", RLIMIT_NOFILE, 5, true, 0, -1, ""},
      {"ulimit -n 6", RLIMIT_NOFILE, 6, true, 0, -1, ""},
      {"ulimit -n 8", RLIMIT_NOFILE, 8, false, 0, 0, ""},
      {"ulimit -n 8", RLIMIT_NOFILE, 8, true, 0, 0, ""},
      {"ulimit -v", RLIMIT_AS, rlim_t{60} << 20, true, std::size_t{150} << 20, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Limit) + (c.HardLinked ? ", a second name" : ""));
    fs::remove("JURY1.VAL");
    fs::remove("JURY1.BAK");
    WriteFileBytes("JURY1.VAL", oldBytes);
    if (c.Padding > 0) fs::resize_file("JURY1.VAL", oldBytes.size() + c.Padding);
    if (c.HardLinked) fs::create_hard_link("JURY1.VAL", "JURY1.BAK");
    std::vector<std::string> arguments = {"--import", "SHEET.csv", "JURY1.VAL"};
    if (c.Padding > 0) arguments.push_back("--force");
    const int status = LimitedVornval(c.Resource, c.Value, arguments);
    if (c.Status >= 0) {
      EXPECT_EQ(status, c.Status) << ReadFileBytes("err.txt");
    }
    ASSERT_TRUE(status == 0 || status == 1) << status << ReadFileBytes("err.txt");
    const std::string now = ReadFileBytes("JURY1.VAL");
    if (status == 0) {
      EXPECT_EQ(now, Values(Leaves, 7, true));
      EXPECT_EQ(ReadFileBytes("err.txt"), "");
    } else {
      EXPECT_EQ(now.size(), oldBytes.size() + c.Padding);
      EXPECT_EQ(now.substr(0, oldBytes.size()), oldBytes);
      const std::string err = ReadFileBytes("err.txt");
      if (!c.Err.empty()) {
        EXPECT_EQ(err, c.Err);
      }
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
    if (c.HardLinked) {
      EXPECT_TRUE(fs::equivalent("JURY1.VAL", "JURY1.BAK"));
    }
    EXPECT_EQ(HiddenEntries(), std::vector<std::string>{});
  }
}

// Starts vornval --import SHEET.csv NAME and kills it with SIGKILL as soon as
// an entry holding `part` appears in the directory; true when it was killed.
bool ImportKilledAt(const std::string& name, const char* part) {
  const int watcher = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  inotify_add_watch(watcher, ".", IN_CREATE);
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    const std::string program = Programs + "/vornval";
    execl(program.c_str(), program.c_str(), "--import", "SHEET.csv", name.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  const bool seen = WaitForEntry(watcher, part, 10000);
  kill(child, SIGKILL);
  close(watcher);
  int status = 0;
  waitpid(child, &status, 0);
  return seen && WIFSIGNALED(status);
}

// The real programs killed in the middle of an import. A file written in
// place (it has a second name) is torn, and the next start of vorncalc puts
// it back and says so; a file replaced through a temporary one is whole,
// and the next import removes the temporary file left.
TEST(SaveFaultsTest, AKilledImportIsUndoneByTheNextStart) {
  const ScratchDirectory directory;
  constexpr int Leaves = 1000000;  // a values file of 4 MB
  WriteFileBytes("WIDE.WGT", WideWeightsFileBytes(Leaves, {"A", "B"}));
  WriteFileBytes("SHEET.csv", Sheet(Leaves, 9));
  const std::string oldBytes = Values(Leaves, 4, false);
  WriteFileBytes("JURY1.VAL", oldBytes);
  fs::create_hard_link("JURY1.VAL", "JURY1.BAK");

  ASSERT_TRUE(ImportKilledAt("JURY1.VAL", ".JURY1.VAL.journal"));
  EXPECT_EQ(HiddenEntries(), std::vector<std::string>{".JURY1.VAL.journal"});
  EXPECT_EQ(Shell("'" + Programs + "/vorncalc' --report"), 0);
  EXPECT_EQ(ReadFileBytes("err.txt"), "vorncalc: JURY1.VAL: an interrupted save was undone.\n");
  EXPECT_EQ(ReadFileBytes("out.txt"), "    A.......................4000000.00\n    B.......................4000000.00\n");
  EXPECT_EQ(ReadFileBytes("JURY1.VAL"), oldBytes);
  EXPECT_TRUE(fs::equivalent("JURY1.VAL", "JURY1.BAK"));
  EXPECT_EQ(HiddenEntries(), std::vector<std::string>{});

  fs::remove("JURY1.BAK");
  ASSERT_TRUE(ImportKilledAt("JURY1.VAL", ".JURY1.VAL.tmp-"));
  EXPECT_EQ(ReadFileBytes("JURY1.VAL"), oldBytes);
  ASSERT_EQ(HiddenEntries().size(), 1u);
  EXPECT_EQ(Shell("'" + Programs + "/vornval' --import SHEET.csv JURY1.VAL"), 0) << ReadFileBytes("err.txt");
  EXPECT_EQ(ReadFileBytes("JURY1.VAL"), Values(Leaves, 9, true));
  EXPECT_EQ(HiddenEntries(), std::vector<std::string>{});
}

// A line of the top-level leaf F1 in the outline.
std::string LeafLine(const std::string& value) { return "F1" + std::string(22, '.') + value; }

// The editor in a terminal under a file-size limit: the save fails with
// the reason, the editor goes on, nothing is left behind, and the run ends
// in order (before, SIGXFSZ ended it with status 153 and a raw terminal).
TEST(SaveFaultsTest, TheEditorUnderAFileSizeLimit) {
  if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  const ScratchDirectory directory;
  constexpr int Leaves = 10000;
  WriteFileBytes("WIDE.WGT", WideWeightsFileBytes(Leaves, {"A", "B"}));
  const std::string oldBytes = Values(Leaves, 1, false);
  WriteFileBytes("JURY1.VAL", oldBytes);
  WriteFileBytes("limited", "#!/bin/sh\nulimit -f 16\nexec '" + Programs + "/vornval' \"$@\"\n");
  fs::permissions("limited", fs::perms::owner_all);
  TmuxSession session;
  ASSERT_TRUE(session.Start("xterm-256color", directory.Path(), ProgramRun(directory.Path() + "/limited", "vornval")));
  ASSERT_TRUE(session.WaitForText("Wecome Aboard!")) << session.PaneText();
  session.SendKeys({"Space"});
  ASSERT_TRUE(session.WaitForText("Hot Keys!")) << session.PaneText();
  session.SendKeys({"Space", "Tab", "DC", "5", "Down"});
  ASSERT_TRUE(session.WaitForText(LeafLine("   5"))) << session.PaneText();
  const std::string failed = StatusRow("", "Cannot save JURY1.VAL: File too large" + Hint, "");
  session.SendKeys({"M-s"});
  EXPECT_TRUE(session.WaitForText(failed)) << session.PaneText();
  session.SendKeys({"Space", "M-q"});
  ASSERT_TRUE(session.WaitForText("Save JURY1.VAL (Y/N)")) << session.PaneText();
  session.SendKeys({"y"});
  EXPECT_TRUE(session.WaitForText(failed)) << session.PaneText();
  session.SendKeys({"Space"});
  ASSERT_TRUE(session.WaitForText("Save JURY1.VAL (Y/N)")) << session.PaneText();
  session.SendKeys({"n"});
  EXPECT_TRUE(session.WaitForText("vornval status 0")) << session.PaneText();
  EXPECT_EQ(ReadFileBytes("JURY1.VAL"), oldBytes);
  EXPECT_EQ(HiddenEntries(), std::vector<std::string>{});
  ExpectTerminalGivenBack(session);
}

// A line of a leaf of the panel's outline.
std::string PanelLine(const std::string& indent, const std::string& name, const std::string& value) {
  return indent + name + std::string(24 - name.size(), '.') + value;
}

// Starts vornval in `session` on the directory's first values file, at the
// outline, and changes Price from 80 to 8 followed by `digit`.
void StartAndChangePrice(TmuxSession& session, const std::string& directory, const char* name,
                         const std::string& digit) {
  ASSERT_TRUE(session.Start("xterm-256color", directory, ProgramRun(Programs + "/vornval", name)));
  ASSERT_TRUE(session.WaitForText("Wecome Aboard!")) << session.PaneText();
  session.SendKeys({"Space"});
  ASSERT_TRUE(session.WaitForText("Hot Keys!")) << session.PaneText();
  session.SendKeys({"Space", "Tab", "Tab", "DC"});
  session.Type(digit);
  session.SendKeys({"Down"});
  ASSERT_TRUE(session.WaitForText(PanelLine("    ", "Price", "  8" + digit))) << session.PaneText();
}

// Two evaluators' editors on one values file: the first save writes; the
// second asks before it overwrites what the first wrote, and writes only
// on Y. Neither loses work without being asked.
TEST(SaveFaultsTest, TwoEditorsOnOneFile) {
  if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  const ScratchDirectory directory;
  WriteFileBytes("PANEL.WGT", WeightsFileBytes(PanelFixture()));
  WriteFileBytes("JURY1.VAL", ValuesFileBytes("Panel", {80, 60, 40, 90, 70, 10}));
  const auto saved = [](std::int16_t price) {
    return ValuesFileBytes("Panel", {price, 60, 40, 90, 70, 10}).replace(1, ValuesFileBanner.size(), ValuesFileBanner);
  };
  const std::string notes = "Notes: per year";  // row 25 on Upkeep, where the change left the cursor
  TmuxSession first, second;
  StartAndChangePrice(first, directory.Path(), "first", "1");
  StartAndChangePrice(second, directory.Path(), "second", "2");

  first.SendKeys({"M-s"});  // no value is 0: no review
  for (int waited = 0; waited < 10000 && ReadFileBytes("JURY1.VAL") != saved(81); waited += 10) usleep(10000);
  ASSERT_EQ(ReadFileBytes("JURY1.VAL"), saved(81));

  const std::string question = "JURY1.VAL was changed by another program. Overwrite it (Y/N)";
  second.SendKeys({"M-s"});
  ASSERT_TRUE(second.WaitForText(question)) << second.PaneText();
  second.SendKeys({"n"});
  ASSERT_TRUE(second.WaitForText(notes)) << second.PaneText();
  EXPECT_EQ(ReadFileBytes("JURY1.VAL"), saved(81));

  second.SendKeys({"M-q"});
  ASSERT_TRUE(second.WaitForText("Save JURY1.VAL (Y/N)")) << second.PaneText();
  second.SendKeys({"y"});
  ASSERT_TRUE(second.WaitForText(question)) << second.PaneText();
  second.SendKeys({"y"});
  EXPECT_TRUE(second.WaitForText("second status 0")) << second.PaneText();
  EXPECT_EQ(ReadFileBytes("JURY1.VAL"), saved(82));

  first.SendKeys({"M-q"});  // nothing changed since its save: no question
  EXPECT_TRUE(first.WaitForText("first status 0")) << first.PaneText();
  EXPECT_EQ(ReadFileBytes("JURY1.VAL"), saved(82));
}

}  // namespace

namespace {

// In a sticky directory that everyone may write, and in a group's, another
// user leaves journals for root's values file (its bytes replaced by the
// attacker's) and weights file (cut to nothing), valid in every other way.
// Root's vorncalc sets both aside and names them, ranks as before and
// changes neither file; root's import over the values file, written in
// place behind a journal of its own, is not blocked.
TEST(SaveFaultsTest, JournalsPlantedByAnotherUserChangeNothing) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root and a second user";
  constexpr int Leaves = 3;
  for (const mode_t mode : {01777, 02775}) {
    SCOPED_TRACE(mode == 01777 ? "sticky" : "group-writable");
    const ScratchDirectory directory;
    ASSERT_EQ(chown(".", 0, OrdinaryUserId), 0);
    ASSERT_EQ(chmod(".", mode), 0);
    const std::string weights = WideWeightsFileBytes(Leaves, {"A", "B"});
    const std::string values = Values(Leaves, 4, false);
    WriteFileBytes("CARS.WGT", weights);
    WriteFileBytes("ANNA.VAL", values);
    ASSERT_EQ(Shell("'" + Programs + "/vorncalc' --report"), 0);
    const std::string ranking = ReadFileBytes("out.txt");
    ForgeJournal("ANNA.VAL", Values(Leaves, 9, false));
    PlantAsOrdinaryUser(".ANNA.VAL.journal");
    ForgeJournal("CARS.WGT", "");
    PlantAsOrdinaryUser(".CARS.WGT.journal");

    EXPECT_EQ(Shell("'" + Programs + "/vorncalc' --report"), 0);
    const std::string notices = ReadFileBytes("err.txt");
    EXPECT_NE(notices.find("vorncalc: ANNA.VAL: .ANNA.VAL.journal set aside: it belongs to nobody.\n"),
              std::string::npos)
        << notices;
    EXPECT_NE(notices.find("vorncalc: CARS.WGT: .CARS.WGT.journal set aside: it belongs to nobody.\n"),
              std::string::npos)
        << notices;
    EXPECT_EQ(ReadFileBytes("out.txt"), ranking);
    EXPECT_EQ(ReadFileBytes("ANNA.VAL"), values);
    EXPECT_EQ(ReadFileBytes("CARS.WGT"), weights);

    fs::create_hard_link("ANNA.VAL", "ANNA.BAK");
    WriteFileBytes("SHEET.csv", Sheet(Leaves, 7));
    EXPECT_EQ(Shell("'" + Programs + "/vornval' --import SHEET.csv ANNA.VAL"), 0) << ReadFileBytes("err.txt");
    EXPECT_EQ(ReadFileBytes("ANNA.BAK"), Values(Leaves, 7, true)) << "written in place";
    EXPECT_EQ(ReadFileBytes("CARS.WGT"), weights);
  }
}

}  // namespace
