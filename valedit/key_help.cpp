/*
 * Builds the lines of the key list from counted blanks and fixed words, writes them with empty
 * rows between, and holds them until a key is pressed.
 */
#include "valedit/key_help.h"

#include "console/status_line.h"
#include "model/text.h"
#include "platform/screen.h"

namespace {

// The three parts of a line must add up to 52 characters: 30 + 18 + 4 for the first title, 26 + 26
// + 0 for a key.
struct HelpLine {
  int Leading;
  const char* Words;
  int Trailing;
};

const HelpLine HelpLines[KeyHelpLineCount] = {
    {30, "*** Misc. Keys ***", 4},
    {26, "Quit.................Alt-Q", 0},
    {26, "Save.................Alt-S", 0},
    {26, "Line Spacing.........Alt-L", 0},
    {26, "Expand...............Alt +", 0},
    {26, "Collapse.............Alt -", 0},
    {26, "Values Mode..........Alt-V", 0},
    {27, "*** Navigation  Keys ***", 1},
    {26, "Prev Column......Shift-Tab", 0},
    {26, "Next Column............Tab", 0},
    {26, "Prev Feature......Up Arrow", 0},
    {26, "Next Feature....Down Arrow", 0},
};

}  // namespace

Text KeyHelpLine(int index) {
  const HelpLine& line = HelpLines[index];
  return Spaces(line.Leading) + line.Words + Spaces(line.Trailing);
}

void ShowKeyHelp() {
  ClearScreen();
  for (int i = 0; i < KeyHelpLineCount; ++i) {
    WriteText(KeyHelpLine(i));
    WriteLineBreak();
    // The empty row goes between lines: the last one stands on row 23 (2 * 11 + 1) and gets a
    // single break.
    if (i + 1 < KeyHelpLineCount) WriteLineBreak();
  }
  ShowPressAnyKey("Hot Keys!");
  ClearScreen();
}
