/*
 * Runs vornwgt with given arguments and compares its exit status, output, messages and files,
 * mostly as full texts, so that a reworded message has to be changed here too. Vornwgt() takes the
 * arguments as a list, while the last two tests start the built program through a shell, for
 * redirections, pipes and a full device. The file names are relative, so the tests of BuildTest
 * count on their scratch directory being the current one and empty at the start.
 */
#include "weights/command_line.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/scratch_directory.h"
#include "testing/weights_writer.h"
#include "weights/vornwgt_run_test.h"

namespace {

// The tail that follows each problem, from the "; " to the line's end. It repeats UsageLine, which
// cannot be reached from here, so the two have to change together.
const char* const Usage =
    "; usage: vornwgt build OUTLINE.yaml [-o NAME.WGT] [--force] [--no-migrate] [--strict] | show NAME.WGT | "
    "migrate OLD.WGT NEW.WGT FILE.VAL... | new\n";

TEST(CommandLineTest, AWrongCommandLineGivesTheUsageLineAndStatus2) {
  // Where a line has two faults, the one found first is expected: "--all" is refused while the
  // arguments are read, before the operands are counted.
  const std::vector<std::pair<std::vector<std::string>, std::string>> table = {
      {{}, "a command is needed"},
      {{"make"}, "unknown command 'make'"},
      {{"--frob"}, "unrecognized option '--frob'"},
      {{"build"}, "'build' needs an outline"},
      {{"build", "a.yaml", "b.yaml"}, "extra operand 'b.yaml'"},
      {{"build", "a.yaml", "-o"}, "option '-o' needs a file name"},
      {{"build", "a.yaml", "--quick"}, "unrecognized option '--quick'"},
      {{"build", "-"}, "an outline on standard input ('-') needs -o NAME.WGT"},
      {{"show"}, "'show' needs a weights file"},
      {{"show", "A.WGT", "B.WGT"}, "extra operand 'B.WGT'"},
      {{"new", "x"}, "extra operand 'x'"},
      {{"migrate", "OLD.WGT", "NEW.WGT"}, "'migrate' needs the old weights file, the new one and values files"},
      {{"migrate", "OLD.WGT", "NEW.WGT", "--all", "A.VAL"}, "unrecognized option '--all'"},
      {{"--help", "x"}, "extra operand 'x'"},
  };
  for (const auto& [arguments, problem] : table) {
    const Outcome run = Vornwgt(arguments);
    EXPECT_EQ(run.Status, 2) << problem;
    EXPECT_EQ(run.Err, "vornwgt: " + problem + Usage);
    // Nothing goes to standard output, so a redirected file does not get the complaint.
    EXPECT_EQ(run.Out, "");
  }
}

TEST(CommandLineTest, TheDefaultNameIsTheOutlinesBaseNameInCapitals) {
  EXPECT_EQ(DefaultWeightsFileName("decision.yaml"), "DECISION.WGT");
  // Only the last extension is dropped, and so is the directory.
  EXPECT_EQ(DefaultWeightsFileName("plans/hiring.2027.yml"), "HIRING.2027.WGT");
  EXPECT_EQ(DefaultWeightsFileName("outline"), "OUTLINE.WGT");
}

// The fixture is made anew for each test, so files of one test are not seen by the next. Both
// outlines have a single leaf; they differ only in its weight, and 90 instead of 100 brings
// exactly one warning.
class BuildTest : public testing::Test {
 protected:
  ScratchDirectory directory;
  const std::string Sound = "options: [A, B]\nfeatures:\n  - {name: a, weight: 100}\n";
  const std::string Unbalanced = "options: [A, B]\nfeatures:\n  - {name: a, weight: 90}\n";
};

TEST_F(BuildTest, WritesTheWeightsFileUnderTheDefaultNameOrTheGivenOne) {
  WriteFileBytes("hiring.yaml", Sound);
  Outcome run = Vornwgt({"build", "hiring.yaml"});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out, "vornwgt: wrote HIRING.WGT: 2 options, 1 feature, 1 leaf\n");
  EXPECT_EQ(run.Err, "");
  // Compares the 17 bytes from offset 44 to the end, which also fixes the length of the file at 61
  // bytes. The bytes before them are not looked at here.
  EXPECT_EQ(ReadFileBytes("HIRING.WGT").substr(44), HexBytes("1A 02 01 01 41 01 01 42 01 01 61 00 64 00 00 00 00"));
  std::filesystem::create_directory("out");
  // The options stand before the outline here, and --strict passes because Sound gives no
  // warnings.
  run = Vornwgt({"build", "--strict", "-o", "out/X.WGT", "hiring.yaml"});
  EXPECT_EQ(run.Status, 0) << run.Err;
  // The same outline gives the same bytes under another name and in another directory.
  EXPECT_EQ(ReadFileBytes("out/X.WGT"), ReadFileBytes("HIRING.WGT"));
  EXPECT_FALSE(std::filesystem::exists("X.WGT"));
}

// Without --force an existing file is left alone, and the message says
// when it is no weights file at all; what is no regular file (here a link
// to a device) is never written.
TEST_F(BuildTest, AnExistingFileIsReplacedOnlyWithForce) {
  WriteFileBytes("hiring.yaml", Sound);
  ASSERT_EQ(Vornwgt({"build", "hiring.yaml"}).Status, 0);
  // The file in the way is now a sound weights file, so the message says only that it exists.
  Outcome run = Vornwgt({"build", "hiring.yaml"});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err, "vornwgt: HIRING.WGT exists; --force replaces it\n");

  // Eight bytes, which is where the message below says that the file ends.
  WriteFileBytes("HIRING.WGT", "precious");
  // Set on the old file so that the forced build has permissions to carry over; they are looked at
  // below.
  chmod("HIRING.WGT", 0640);
  run = Vornwgt({"build", "hiring.yaml"});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err,
            "vornwgt: HIRING.WGT exists, and it is not a weights file the programs can read (the file ends at "
            "byte 8, inside its banner); --force replaces it\n");
  EXPECT_EQ(ReadFileBytes("HIRING.WGT"), "precious");
  run = Vornwgt({"build", "hiring.yaml", "--force"});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(ReadFileBytes("HIRING.WGT").substr(0, 19), "+VORNWGT data file.");
  struct stat status;
  ASSERT_EQ(stat("HIRING.WGT", &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);  // the replaced file's permissions stay
  // Nothing but the weights file is left in the directory.
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(".")) ++entries;
  // These are hiring.yaml and HIRING.WGT: neither the refused builds nor the forced one left a
  // temporary file or a backup.
  EXPECT_EQ(entries, 2);

  std::filesystem::create_symlink("/dev/null", "EVIL.WGT");
  // Both ways give the same message, because the kind of file is tested before --force makes a
  // difference to the writing.
  for (const bool force : {false, true}) {
    std::vector<std::string> arguments = {"build", "hiring.yaml", "-o", "EVIL.WGT"};
    if (force) arguments.push_back("--force");
    run = Vornwgt(arguments);
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "vornwgt: EVIL.WGT: it is a character device; a weights file is written only as a regular file\n");
    // The device is still a device: it was not replaced through the link.
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
  }
}

TEST_F(BuildTest, ErrorsWriteNothing) {
  // One misspelt key makes two errors, the missing weight at column 5, where the feature starts,
  // and the unknown key at column 15. Both are reported in one run, in the order of their place.
  WriteFileBytes("broken.yaml", "options: [A]\nfeatures:\n  - {name: a, wieght: 100}\n");
  const Outcome run = Vornwgt({"build", "broken.yaml", "--force"});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err,
            "broken.yaml:3:5: 'a' has no weight\n"
            "broken.yaml:3:15: unknown key 'wieght' (a feature takes name, weight, notes, texts, features, was; level in "
            "the flat form)\n"
            "vornwgt: 2 errors; nothing written\n");
  // --force was given, but it does not get an outline with errors written.
  EXPECT_FALSE(std::filesystem::exists("BROKEN.WGT"));
  // An outline that cannot be read gives its reason alone, without the closing count of errors.
  const Outcome missing = Vornwgt({"build", "absent.yaml"});
  EXPECT_EQ(missing.Status, 1);
  EXPECT_EQ(missing.Err, "vornwgt: cannot read absent.yaml: No such file or directory\n");
}

TEST_F(BuildTest, WarningsPassUnlessStrict) {
  WriteFileBytes("plan.yaml", Unbalanced);
  // The strict build goes first, so that the missing file afterwards shows that it wrote nothing.
  Outcome run = Vornwgt({"build", "plan.yaml", "--strict"});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err,
            "plan.yaml:3:5: warning: the top-level weights add up to 90, not 100\n"
            "vornwgt: 1 warning with --strict; nothing written\n");
  EXPECT_FALSE(std::filesystem::exists("PLAN.WGT"));
  run = Vornwgt({"build", "plan.yaml"});
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Err, "plan.yaml:3:5: warning: the top-level weights add up to 90, not 100\n");
  EXPECT_TRUE(std::filesystem::exists("PLAN.WGT"));
}

// Values are read by position: a values file beside the new weights file
// whose size does not fit its tree would put them on other features.
TEST_F(BuildTest, WarnsAboutValuesFilesThatDoNotFitTheNewTree) {
  WriteFileBytes("plan.yaml", Sound);
  WriteFileBytes("FITS.VAL", ValuesFileBytes("Anna", {1, 2}));              // 2 options x 1 leaf
  // The extension in small letters is found too. Four values where the tree takes two make the
  // file 4 bytes too long, 60 against 56.
  WriteFileBytes("OLD.val", ValuesFileBytes("Boris", {1, 2, 3, 4}));        // written for 2 leaves
  WriteFileBytes("STUB.VAL", "short");
  Outcome run = Vornwgt({"build", "plan.yaml"});
  EXPECT_EQ(run.Status, 0);
  const std::string tail = " (2 options on 1 leaf); its values are read by position and would land on other features\n";
  // FITS.VAL is not mentioned, as its two values are 2 options times 1 leaf.
  EXPECT_EQ(run.Err, "OLD.val: warning: 60 bytes, but the new tree needs 56" + tail +
                         "STUB.VAL: warning: 5 bytes, but the new tree needs 51" + tail);
  // Warnings about values files count for --strict like those about the outline, which has none
  // here.
  run = Vornwgt({"build", "plan.yaml", "--force", "--strict"});
  EXPECT_EQ(run.Status, 1);
}

TEST_F(BuildTest, ShowPrintsTheOutlineAndRefusesWhatTheProgramsCannotRead) {
  WriteFileBytes("PANEL.WGT", WeightsFileBytes(PanelFixture()));
  Outcome run = Vornwgt({"show", "PANEL.WGT"});
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Out,
            "options: [A, B]\n"
            "features:\n"
            "  - name: Cost\n"
            "    weight: 60\n"
            "    features:\n"
            "      - name: Price\n"
            "        weight: 70\n"
            "      - name: Upkeep\n"
            "        weight: 30\n"
            "        notes: per year\n"
            "  - name: Quality\n"
            "    weight: 40\n"
            "    texts: [x, y]\n");
  // Cut after 60 bytes, past the banner and within a record; the message gives the same number.
  WriteFileBytes("CUT.WGT", WeightsFileBytes(PanelFixture()).substr(0, 60));
  run = Vornwgt({"show", "CUT.WGT"});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err, "vornwgt: CUT.WGT is not a weights file the programs can read: the file ends at byte 60, "
                     "inside a record\n");
  // A directory fails on reading, so the message is the one for unreadable files and says nothing
  // of the format.
  run = Vornwgt({"show", "."});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err, "vornwgt: cannot read .: Is a directory\n");
}

TEST_F(BuildTest, TheExampleOutlineBuildsWithoutWarnings) {
  // What `new` prints goes straight into a strict build, so a change to the example that brings a
  // warning fails here. The counts below have to follow the example.
  const Outcome example = Vornwgt({"new"});
  EXPECT_EQ(example.Status, 0);
  WriteFileBytes("decision.yaml", example.Out);
  const Outcome run = Vornwgt({"build", "decision.yaml", "--strict"});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out, "vornwgt: wrote DECISION.WGT: 4 options, 8 features, 6 leaves\n");
}

// system() returns a wait status, from which the exit status has to be taken. A command that did
// not exit by itself gives -1, which matches none of the expected values.
int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The program itself: its exit statuses and where its output goes.
TEST_F(BuildTest, TheProgramEndsWithTheStatusOfItsCommand) {
  // The program is looked for beside the test binary, by a full path, so it is found from the
  // scratch directory. This needs /proc, as on Linux.
  const std::string program = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "vornwgt").string();
  EXPECT_EQ(Shell(program + " --version > out.txt"), 0);
  // rfind from position 0 matches only at the very start, so what follows the first line is left
  // open.
  EXPECT_EQ(ReadFileBytes("out.txt").rfind("vornwgt 1.0.0\n", 0), 0u);
  EXPECT_EQ(Shell(program + " --help > out.txt"), 0);
  EXPECT_EQ(ReadFileBytes("out.txt").rfind("Usage: vornwgt build OUTLINE.yaml", 0), 0u);
  EXPECT_EQ(Shell(program + " new > decision.yaml"), 0);
  EXPECT_EQ(Shell(program + " build decision.yaml > out.txt 2> err.txt"), 0);
  EXPECT_EQ(ReadFileBytes("err.txt"), "");
  // The same build again ends with 1, because DECISION.WGT now exists and --force is not given.
  EXPECT_EQ(Shell(program + " build decision.yaml 2> err.txt"), 1);
  // From here to the comparison goes the round trip: the outline that show prints builds a file
  // with the same bytes.
  EXPECT_EQ(Shell(program + " show DECISION.WGT > again.yaml"), 0);
  EXPECT_EQ(Shell(program + " build again.yaml -o AGAIN.WGT > /dev/null"), 0);
  EXPECT_EQ(ReadFileBytes("AGAIN.WGT"), ReadFileBytes("DECISION.WGT"));
  // /dev/full can be opened but fails on writing, which Print may learn only from its flush.
  EXPECT_EQ(Shell(program + " show DECISION.WGT > /dev/full 2> err.txt"), 1);
  EXPECT_EQ(ReadFileBytes("err.txt").rfind("vornwgt: cannot write the output: ", 0), 0u);
  EXPECT_EQ(Shell(program + " bogus 2> err.txt"), 2);
}

// "-" reads standard input, a pipe as well as a file; messages call it
// <stdin>.
TEST_F(BuildTest, StandardInputStandsInForTheOutlineAndTheWeightsFile) {
  const std::string program = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "vornwgt").string();
  WriteFileBytes("plan.yaml", Sound);
  // The shell gives the status of the last command in the pipe, which is vornwgt.
  EXPECT_EQ(Shell("cat plan.yaml | " + program + " build - -o PIPED.WGT > out.txt"), 0);
  EXPECT_EQ(ReadFileBytes("out.txt"), "vornwgt: wrote PIPED.WGT: 2 options, 1 feature, 1 leaf\n");
  EXPECT_EQ(Shell(program + " show - < PIPED.WGT > shown.yaml"), 0);
  // The outline comes back in the layout of show, one key to a line, and not in the braces it was
  // written with.
  EXPECT_EQ(ReadFileBytes("shown.yaml"), "options: [A, B]\nfeatures:\n  - name: a\n    weight: 100\n");
  WriteFileBytes("plan.yaml", Unbalanced);
  // PIPED.WGT exists already and --force is missing, which would also end with 1. The messages
  // show that --strict stopped the build first.
  EXPECT_EQ(Shell(program + " build - -o PIPED.WGT --strict < plan.yaml 2> err.txt"), 1);
  EXPECT_EQ(ReadFileBytes("err.txt"),
            "<stdin>:3:5: warning: the top-level weights add up to 90, not 100\n"
            "vornwgt: 1 warning with --strict; nothing written\n");
}

}  // namespace
