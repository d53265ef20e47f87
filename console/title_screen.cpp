/*
 * Draws the title page from the text tables below, waits for a key and clears the screen again.
 * The page is written downwards, row after row, so the order of the calls is the layout.
 */
#include "console/title_screen.h"

#include "console/status_line.h"
#include "platform/screen.h"

// The art is 64 characters a line, leading blanks included; the tagline has
// 29 blanks and 19 characters; the contact lines are 58, 57 and 52 long.
extern const char* const TitleArt[8];
// A const at namespace scope is private to its source file unless first declared extern; these
// declarations give the tables external linkage.
extern const char* const TitleTagline;
extern const char* const TitleContact[3];

const char* const TitleArt[8] = {
    "           VV       VV     OOOOOOO     RRRRRRRR      NN       NN",
    "           VV       VV    OO     OO    RR     RR     NNN      NN",
    "           VV       VV   OO       OO   RR      RR    NN N     NN",
    "            VV     VV    OO       OO   RR     RR     NN  N    NN",
    "            VV     VV    OO       OO   RRRRRRRR      NN   N   NN",
    "             VV   VV     OO       OO   RR   RR       NN    N  NN",
    "              VV VV       OO     OO    RR    RR      NN     N NN",
    "               VVV         OOOOOOO     RR     RR     NN      NNN",
};

const char* const TitleTagline = "                             Weighted Evaluation";

const char* const TitleContact[3] = {
    "          For help with VORN, write to the evaluation desk",
    "                 support@vorn.example or call +1 555 0100",
    "             Office hours: Monday to Friday, 9 to 17",
};

void ShowTitleScreen() {
  ClearScreen();
  WriteLineBreak();
  for (const char* line : TitleArt) {
    WriteText(line);
    WriteLineBreak();
  }
  WriteLineBreak();
  WriteText(TitleTagline);
  WriteLineBreak();
  // 1 + 8 + 1 + 1 + 3 + 3 rows make 17 in all, which leaves row 25 free for the message.
  for (int i = 0; i < 3; ++i) WriteLineBreak();
  for (const char* line : TitleContact) {
    WriteText(line);
    WriteLineBreak();
  }
  // Blocks until a key comes, which keeps the page in view until then; that key is left in
  // LastKey.
  ShowPressAnyKey("Wecome Aboard!");
  ClearScreen();
}
