#include "valedit/command_line.h"

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "testing/scratch_directory.h"

namespace {

std::string Contents(std::FILE* file) {
  std::rewind(file);
  std::string text;
  for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
  return text;
}

const std::string Usage =
    "; usage: vornval [--owner TEXT] [--force] [NAME.VAL] | --export [NAME.VAL] | --import SHEET.csv [NAME.VAL] "
    "[--owner TEXT] [--force]\n";

// Every form but the editor's own, which takes over the terminal. The
// export and import forms that pass reach their mode: in an empty directory
// it finds no weights file.
TEST(CommandLineTest, FormsAcceptedAndRefused) {
  const ScratchDirectory directory;
  const std::string noWeights = "vornval: No .WGT file found.\n";
  const struct {
    std::vector<std::string> Arguments;
    int Status;
    std::string Out, Err;  // Out: the first line only
  } cases[] = {
      {{"--help"}, 0, "Usage: vornval [--owner TEXT] [--force] [NAME.VAL]", ""},
      {{"JURY1.VAL", "--version"}, 0, "vornval 1.0.0", ""},
      {{"--export"}, 1, "", noWeights},
      {{"--export", "jury1.val"}, 1, "", noWeights},
      {{"--import", "s.csv"}, 1, "", noWeights},
      {{"--owner=Anna", "NEW.Val", "--import=s.csv"}, 1, "", noWeights},
      {{"--import", "sheets/s.csv", "--owner", "", "--", "-A.VAL"}, 1, "", noWeights},
      {{"--force", "--import", "s.csv", "A.VAL"}, 1, "", noWeights},
      {{"--verbose"}, 2, "", "vornval: unrecognized option '--verbose'" + Usage},
      {{"-h"}, 2, "", "vornval: unrecognized option '-h'" + Usage},
      {{"A.VAL", "B.VAL"}, 2, "", "vornval: extra operand 'B.VAL'" + Usage},
      {{"jury/A.VAL"}, 2, "", "vornval: 'jury/A.VAL' has a directory part; name a values file of the current directory" + Usage},
      {{"--export", "./A.VAL"}, 2, "", "vornval: './A.VAL' has a directory part; name a values file of the current directory" + Usage},
      {{"JURY1.WGT"}, 2, "", "vornval: 'JURY1.WGT' is not the name of a values file (NAME.VAL)" + Usage},
      {{"--import", "s.csv", "JURY1"}, 2, "", "vornval: 'JURY1' is not the name of a values file (NAME.VAL)" + Usage},
      {{""}, 2, "", "vornval: '' is not the name of a values file (NAME.VAL)" + Usage},
      {{std::string(252, 'A') + ".VAL"}, 2, "", "vornval: '" + std::string(252, 'A') + ".VAL' is longer than 255 characters" + Usage},
      {{"--import"}, 2, "", "vornval: option '--import' needs an argument" + Usage},
      {{"--export", "--import", "s.csv"}, 2, "", "vornval: options '--export' and '--import' exclude each other" + Usage},
      // The editor's --owner is checked before the terminal is looked at.
      {{"--owner", "\xE2\x82\xAC", "A.VAL"}, 1, "", "vornval: --owner: code page 437 has no character \"\xE2\x82\xAC\" (U+20AC)\n"},
      {{"--export", "--owner=Anna"}, 2, "", "vornval: option '--owner' is not for '--export'" + Usage},
      {{"--export", "--force"}, 2, "", "vornval: option '--force' is not for '--export'" + Usage},
  };
  for (const auto& c : cases) {
    std::string trace;
    for (const std::string& argument : c.Arguments) trace += "[" + argument.substr(0, 20) + "]";
    SCOPED_TRACE(trace);
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    ASSERT_NE(out, nullptr);
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(RunCommandLine(c.Arguments, out, err), c.Status);
    const std::string written = Contents(out);
    EXPECT_EQ(written.substr(0, written.find('\n')), c.Out);
    EXPECT_EQ(Contents(err), c.Err);
    std::fclose(out);
    std::fclose(err);
  }
}

}  // namespace
