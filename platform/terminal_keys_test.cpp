#include "platform/terminal_keys.h"

#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/keyboard.h"
#include "platform/pseudo_terminal_test.h"
#include "testing/program_state.h"
#include "testing/term_names.h"

namespace {

struct KeyCase {
  std::string Bytes;            // what the terminal sends
  std::vector<ScriptKey> Keys;  // the PC keys that must arrive
  std::string OnlyUnder = {};   // a TERM whose own entry names the sequence
};

void PrintTo(const KeyCase& c, std::ostream* out) {
  for (unsigned char b : c.Bytes) {
    if (b == 27) {
      *out << "ESC";
    } else if (b < 0x20 || b >= 0x7F) {
      *out << "\\x" << std::hex << int(b) << std::dec;
    } else {
      *out << b;
    }
  }
}

std::vector<KeyCase> Alt(const std::string& letters, int firstScanCode) {
  std::vector<KeyCase> cases;
  for (std::size_t i = 0; i < letters.size(); ++i) {
    const auto scan = static_cast<std::uint8_t>(firstScanCode + i);
    cases.push_back({std::string("\x1b") + letters[i], {Ext(scan)}});
    cases.push_back({std::string("\x1b") + char(letters[i] - 'a' + 'A'), {Ext(scan)}});
  }
  return cases;
}

// The keys and the byte sequences xterm, tmux, screen, rxvt and the Linux
// console send for them; each must work under every TERM below unless it
// names the one entry it belongs to.
std::vector<KeyCase> KeyCases() {
  std::vector<KeyCase> cases = {
      {"\x1b-", {Ext(130)}},       {"\x1b=", {Ext(131)}},        {"\x1b+", {Ext(131)}},
      {"\x1b" "1", {Ext(120)}},    {"\x1b" "0", {Ext(129)}},     {"\x1b[Z", {Ext(15)}},         {"\x1b[1;5D", {Ext(115)}},
      {"\x1b[1;5C", {Ext(116)}},   {"\x1bOd", {Ext(115)}},        {"\x1bOc", {Ext(116)}},
      {"\x1b[1~", {Ext(71)}},      {"\x1b[4~", {Ext(79)}},        {"\x1bOH", {Ext(71)}},
      {"\x1bOF", {Ext(79)}},       {"\x1b[H", {Ext(71)}},         {"\x1b[F", {Ext(79)}},
      {"\x1b[7~", {Ext(71)}},      {"\x1b[8~", {Ext(79)}},        {"\x1b[2~", {Ext(82)}},
      {"\x1b[3~", {Ext(83)}},      {"\x1b[5~", {Ext(73)}},        {"\x1b[6~", {Ext(81)}},
      {"\x1b[A", {Ext(72)}},       {"\x1bOA", {Ext(72)}},         {"\x1b[B", {Ext(80)}},
      {"\x1bOB", {Ext(80)}},       {"\x1b[C", {Ext(77)}},         {"\x1bOC", {Ext(77)}},
      {"\x1b[D", {Ext(75)}},       {"\x1bOD", {Ext(75)}},         {"\x7f", {Char(8)}},
      {"\x08", {Char(8)}},         {"\r", {Char(13)}},            {"\n", {Char(13)}},
      {"\x1bOM", {Char(13)}},      {"\x07", {Char(7)}},           {"\t", {Char(9)}},
      {"y", {Char('y')}},          {"N", {Char('N')}},            {"\x03", {Char(3)}},
      {"\xc3\xa9", {Char(0x82)}},  {"\xe2\x96\x88", {Char(0xDB)}}, {"\xc3\xb1", {Char(0xA4)}},
      {"\x1b", {Char(27)}},        // ESC alone, after the escape delay
      {"\x1b\x1b", {Char(27), Char(27)}},
      {"\x1b\x1bq", {Char(27), Ext(16)}},
      {"\x1b\x1b[A", {Char(27), Ext(72)}},
      {"\x1b" "a" "b", {Ext(30), Char('b')}},
      {"\xe2\x82\xacx", {Char('x')}},      // no euro sign in the code page: dropped
      {"\xe2\x99\xaax", {Char('x')}},      // the glyph of 0x0D must not act as Enter
      {"\x1b\t", {Ext(15)}, "linux"},       // the console's Shift-Tab
      {"\x1b[1;2D", {Ext(75)}},             // Shift-Left: the PC gives the plain key's code
      {"\x1b[1;2H", {Ext(71)}},
      {"\x1b[1;5A", {}},                    // Ctrl-Up, a key the system has no code for
      {"\x1b[3;5~", {}},
      {"\x1b[1;3D", {}},                    // Alt-Left
      {"\x1bOa", {}},
  };
  // The PC keyboard's letter rows; Alt and the letter give the key's scan code.
  for (const auto& row : {Alt("qwertyuiop", 16), Alt("asdfghjkl", 30), Alt("zxcvbnm", 44)}) {
    cases.insert(cases.end(), row.begin(), row.end());
  }
  return cases;
}

ScriptKey ReadKey() {
  const std::uint8_t code = ReadKeyboard();
  return code != 0 ? Char(code) : Ext(ReadKeyboard());
}

std::string Describe(const std::vector<ScriptKey>& keys) {
  std::string text;
  for (const ScriptKey& key : keys) {
    text += "(" + std::to_string(key.CharCode) + "," + std::to_string(key.ScanCode) + ")";
  }
  return text;
}

constexpr std::uint8_t Sentinel = 1;  // Ctrl-A, sent after every case

// The keys the back-end queues for the bytes, up to the sentinel that
// follows them. A trailing ESC must first be read alone, after the escape
// delay, so the sentinel then comes later.
std::vector<ScriptKey> KeysFrom(const PseudoTerminal& terminal, const std::string& bytes) {
  terminal.Send(bytes);
  std::thread late;
  if (bytes.back() == '\x1b') {
    late = std::thread([&terminal] {
      usleep(150 * 1000);
      terminal.Send(std::string(1, Sentinel));
    });
  } else {
    terminal.Send(std::string(1, Sentinel));
  }
  std::vector<ScriptKey> keys;
  for (ScriptKey key = ReadKey(); key.CharCode != Sentinel; key = ReadKey()) keys.push_back(key);
  if (late.joinable()) late.join();
  terminal.Drain(0);
  return keys;
}

class TerminalKeysTest : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { ResetSharedState(); }

  PseudoTerminal terminal;
};

TEST_P(TerminalKeysTest, SequencesArriveAsPcKeys) {
  if (!terminal.Start(GetParam())) GTEST_SKIP() << "no terminfo entry for " << GetParam();
  for (const KeyCase& c : KeyCases()) {
    if (!c.OnlyUnder.empty() && c.OnlyUnder != GetParam()) continue;
    EXPECT_EQ(Describe(KeysFrom(terminal, c.Bytes)), Describe(c.Keys)) << testing::PrintToString(c);
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalKeysTest,
                         testing::Values("xterm-256color", "tmux-256color", "screen", "linux"),
                         TermName);

}  // namespace
