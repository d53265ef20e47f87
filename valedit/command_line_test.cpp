#include "valedit/command_line.h"

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace {

std::string Contents(std::FILE* file) {
  std::rewind(file);
  std::string text;
  for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
  return text;
}

TEST(CommandLineTest, HelpVersionAndWrongArguments) {
  const struct {
    std::vector<std::string> Arguments;
    int Status;
    std::string Out, Err;  // Out: the first line only
  } cases[] = {
      {{"--help"}, 0, "Usage: vornval", ""},
      {{"--version"}, 0, "vornval 1.0.0", ""},
      {{"--verbose"}, 2, "", "vornval: unrecognized option '--verbose'; usage: vornval [--help] [--version]\n"},
      {{"-h"}, 2, "", "vornval: unrecognized option '-h'; usage: vornval [--help] [--version]\n"},
      {{"JURY1.VAL"}, 2, "", "vornval: extra operand 'JURY1.VAL'; usage: vornval [--help] [--version]\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Arguments[0]);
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
