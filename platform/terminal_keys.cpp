#include "platform/terminal_keys.h"

#include <iterator>
#include <vector>

#define NCURSES_WIDECHAR 1
#include <curses.h>

#include "platform/codepage.h"

namespace {

constexpr std::uint8_t Escape = 27;

PcKey Character(std::uint8_t code) { return {code, 0}; }
PcKey Extended(std::uint8_t scan) { return {0, scan}; }

// PC scan codes of the letter keys, a to z: the code an Alt-letter gives.
constexpr std::uint8_t LetterScanCodes[26] = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // a to m
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // n to z
};

bool FunctionKeyOf(std::uint32_t code, PcKey& key) {
  // F1 to F10 are scan codes 59 to 68, F11 and F12 are 133 and 134.
  if (code >= static_cast<std::uint32_t>(KEY_F(1)) && code <= static_cast<std::uint32_t>(KEY_F(10))) {
    key = Extended(static_cast<std::uint8_t>(59 + code - KEY_F(1)));
    return true;
  }
  if (code == static_cast<std::uint32_t>(KEY_F(11)) || code == static_cast<std::uint32_t>(KEY_F(12))) {
    key = Extended(static_cast<std::uint8_t>(133 + code - KEY_F(11)));
    return true;
  }
  return false;
}

bool KeyCodeOf(std::uint32_t code, PcKey& key) {
  switch (code) {
    // The PC keyboard gives shifted cursor keys the scan codes of the plain ones.
    case KEY_HOME: case KEY_SHOME: case KEY_A1: key = Extended(71); return true;
    case KEY_UP: key = Extended(72); return true;
    case KEY_PPAGE: case KEY_A3: key = Extended(73); return true;
    case KEY_LEFT: case KEY_SLEFT: key = Extended(75); return true;
    case KEY_B2: key = Extended(76); return true;
    case KEY_RIGHT: case KEY_SRIGHT: key = Extended(77); return true;
    case KEY_END: case KEY_SEND: case KEY_C1: key = Extended(79); return true;
    case KEY_DOWN: key = Extended(80); return true;
    case KEY_NPAGE: case KEY_C3: key = Extended(81); return true;
    case KEY_IC: case KEY_SIC: key = Extended(82); return true;
    case KEY_DC: case KEY_SDC: key = Extended(83); return true;
    case KEY_BTAB: key = Extended(15); return true;
    case CtrlLeftKeyCode: key = Extended(115); return true;
    case CtrlRightKeyCode: key = Extended(116); return true;
    case KEY_BACKSPACE: key = Character(8); return true;
    case KEY_ENTER: key = Character(13); return true;
    default: return FunctionKeyOf(code, key);
  }
}

bool CharacterOf(std::uint32_t character, PcKey& key) {
  if (character == 0) {
    key = Extended(3);  // Ctrl-@ (Ctrl-Space): the PC gives it as an extended key
    return true;
  }
  if (character == '\n') {
    key = Character(13);  // Enter, from a terminal that sends LF
    return true;
  }
  if (character == 0x7F) {
    key = Character(8);  // Backspace, from a terminal that sends DEL
    return true;
  }
  if (character < 0x20) {
    key = Character(static_cast<std::uint8_t>(character));
    return true;
  }
  std::uint8_t byte;
  // A typed glyph of a control code (♪ is 0x0D) would act as that control key
  // (Enter); only the keys themselves give control codes.
  if (!Cp437ByteOf(character, byte) || byte < 0x20 || byte == 0x7F) return false;
  key = Character(byte);
  return true;
}

}  // namespace

bool PcKeyOf(TerminalInput input, PcKey& key) {
  return input.IsKeyCode ? KeyCodeOf(input.Value, key) : CharacterOf(input.Value, key);
}

bool IsEscape(TerminalInput input) { return !input.IsKeyCode && input.Value == Escape; }

bool AltKeyOf(TerminalInput next, PcKey& key) {
  if (next.IsKeyCode) return false;
  const std::uint32_t c = next.Value;
  if (c >= 'a' && c <= 'z') {
    key = Extended(LetterScanCodes[c - 'a']);
  } else if (c >= 'A' && c <= 'Z') {
    key = Extended(LetterScanCodes[c - 'A']);
  } else if (c >= '1' && c <= '9') {
    key = Extended(static_cast<std::uint8_t>(120 + c - '1'));  // Alt-1 is 120, Alt-9 128
  } else if (c == '0') {
    key = Extended(129);
  } else if (c == '-') {
    key = Extended(130);
  } else if (c == '=' || c == '+') {
    key = Extended(131);  // + is Shift and the same key: the PC gives Alt-+ as Alt-=
  } else {
    return false;
  }
  return true;
}

namespace {

const KeySequence PlainSequences[] = {
    {"\033[A", KEY_UP},     {"\033OA", KEY_UP},    {"\033[B", KEY_DOWN},  {"\033OB", KEY_DOWN},
    {"\033[C", KEY_RIGHT},  {"\033OC", KEY_RIGHT}, {"\033[D", KEY_LEFT},  {"\033OD", KEY_LEFT},
    {"\033[H", KEY_HOME},   {"\033OH", KEY_HOME},  {"\033[1~", KEY_HOME}, {"\033[7~", KEY_HOME},
    {"\033[F", KEY_END},    {"\033OF", KEY_END},   {"\033[4~", KEY_END},  {"\033[8~", KEY_END},
    {"\033[2~", KEY_IC},    {"\033[3~", KEY_DC},   {"\033[5~", KEY_PPAGE}, {"\033[6~", KEY_NPAGE},
    {"\033[Z", KEY_BTAB},   {"\033OM", KEY_ENTER},
    {"\033[5D", CtrlLeftKeyCode},  {"\033Od", CtrlLeftKeyCode},    // older xterm, rxvt
    {"\033[5C", CtrlRightKeyCode}, {"\033Oc", CtrlRightKeyCode},
    {"\033[a", KEY_UP},     {"\033[b", KEY_DOWN},  {"\033[c", KEY_RIGHT}, {"\033[d", KEY_LEFT},  // rxvt's Shift
    {"\033Oa", UnusedKeyCode}, {"\033Ob", UnusedKeyCode},  // rxvt's Ctrl-Up, Ctrl-Down
};

// The keys xterm sends with a modifier as ESC[1;mX or ESC[n;m~, m from 2
// (Shift) to 8. The PC keyboard gives a shifted key the plain key's code and
// has Ctrl-Left and Ctrl-Right; the system knows no other modified key.
struct ModifiableKey {
  const char* Final;  // "A" for ESC[1;mA, "2~" for ESC[2;m~
  int KeyCode;
  int CtrlKeyCode;
};

constexpr ModifiableKey ModifiableKeys[] = {
    {"A", KEY_UP, UnusedKeyCode},      {"B", KEY_DOWN, UnusedKeyCode},
    {"C", KEY_RIGHT, CtrlRightKeyCode}, {"D", KEY_LEFT, CtrlLeftKeyCode},
    {"H", KEY_HOME, UnusedKeyCode},    {"F", KEY_END, UnusedKeyCode},
    {"2~", KEY_IC, UnusedKeyCode},     {"3~", KEY_DC, UnusedKeyCode},
    {"5~", KEY_PPAGE, UnusedKeyCode},  {"6~", KEY_NPAGE, UnusedKeyCode},
};

constexpr int ShiftModifier = 2, CtrlModifier = 5;

std::vector<KeySequence> MakeAlternateKeySequences() {
  std::vector<KeySequence> sequences(std::begin(PlainSequences), std::end(PlainSequences));
  for (const ModifiableKey& key : ModifiableKeys) {
    const bool tilde = key.Final[1] == '~';
    for (int modifier = 2; modifier <= 8; ++modifier) {
      const std::string m = std::to_string(modifier);
      const std::string sequence = tilde ? "\033[" + std::string(1, key.Final[0]) + ";" + m + "~"
                                         : "\033[1;" + m + key.Final;
      const int code = modifier == ShiftModifier  ? key.KeyCode
                       : modifier == CtrlModifier ? key.CtrlKeyCode
                                                  : UnusedKeyCode;
      sequences.push_back({sequence, code});
    }
  }
  return sequences;
}

}  // namespace

std::span<const KeySequence> AlternateKeySequences() {
  static const std::vector<KeySequence> Sequences = MakeAlternateKeySequences();
  return Sequences;
}

std::span<const KeyCapability> ExtendedKeyCapabilities() {
  static const KeyCapability Capabilities[] = {
      {"kLFT5", CtrlLeftKeyCode},
      {"kRIT5", CtrlRightKeyCode},
  };
  return Capabilities;
}
