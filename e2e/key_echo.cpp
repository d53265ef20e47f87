// vorn_key_echo: a small program for the end-to-end tests. It shows a row of
// code-page glyphs, then every key it receives as its PC codes, one line
// each, with the cursor on the line after; Alt-Q ends it.
#include <cstdint>
#include <string>

#include "platform/keyboard.h"
#include "platform/run_error.h"
#include "platform/screen.h"
#include "platform/terminal.h"

namespace {

// Control codes, DEL and the top half: the bytes that need the code page.
Text GlyphRow() {
  Text row;
  for (int code = 1; code < 0x20; ++code) row += static_cast<char>(code);
  row += '\x7f';
  for (int code = 0x80; code < 0xA0; ++code) row += static_cast<char>(code);
  return row;
}

}  // namespace

int main() {
  StartTerminal();
  ResetScreen();
  WriteText(GlyphRow());
  WriteLineBreak();
  for (int count = 1;; ++count) {
    const std::uint8_t charCode = ReadKeyboard();
    const std::uint8_t scanCode = charCode == 0 ? ReadKeyboard() : 0;
    WriteText("key " + std::to_string(count) + ": " + std::to_string(charCode) + " " +
              std::to_string(scanCode));
    WriteLineBreak();
    if (charCode == 0 && scanCode == 16) EndProgram(0);
  }
}
