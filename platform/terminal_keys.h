// How what ncurses reads from a terminal becomes the keys of a PC keyboard: a
// character code, or 0 and a scan code. Pure functions; the terminal back-end
// does the reading.
#pragma once

#include <cstdint>
#include <span>
#include <string>

// One result of ncurses' wide-character read.
struct TerminalInput {
  bool IsKeyCode;       // a function key's code (KEY_HOME ...), not a character
  std::uint32_t Value;  // the key code, or the character's Unicode code point
};

struct PcKey {
  std::uint8_t CharCode;  // 0 for an extended key
  std::uint8_t ScanCode;  // 0 for a character key
};

// The PC key for one input; false when the input is no key the PC keyboard
// has (a character code page 437 lacks, a function key without a PC code).
bool PcKeyOf(TerminalInput input, PcKey& key);

// True for the ESC character, which may begin an Alt key.
bool IsEscape(TerminalInput input);

// The Alt key that ESC followed by `next` makes (ESC q is Alt-Q); false when
// the pair is no Alt key, and ESC is then a key of its own.
bool AltKeyOf(TerminalInput next, PcKey& key);

// Key codes that we give to sequences ncurses has no code of its own for.
// They lie far above ncurses' codes, including those it hands out for a
// terminal's extended capabilities.
constexpr int CtrlLeftKeyCode = 0x7100;
constexpr int CtrlRightKeyCode = 0x7101;
constexpr int UnusedKeyCode = 0x7102;  // a key the PC keyboard has no code for: dropped

// A sequence that terminals send for a key, whatever their terminfo entry
// says (tmux sends ESC[1~ for Home under TERM=xterm-256color). Keys with
// Shift, Ctrl or Alt in xterm's form (ESC[1;5A is Ctrl-Up) are among them,
// so that none of them arrives as ESC and a run of characters.
struct KeySequence {
  std::string Sequence;
  int KeyCode;
};
std::span<const KeySequence> AlternateKeySequences();

// Extended terminfo capabilities (kLFT5 ...) whose sequences get our codes.
struct KeyCapability {
  const char* Name;
  int KeyCode;
};
std::span<const KeyCapability> ExtendedKeyCapabilities();
