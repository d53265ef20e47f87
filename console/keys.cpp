/*
 * Turns keyboard bytes into LastKey, the one shared record that the quit test and the field
 * terminators look at.
 */
#include "console/keys.h"

#include "console/cursor.h"
#include "platform/keyboard.h"

KeyRecord LastKey;

void ResetKeys() { LastKey = {0, 0}; }

CodeSet MakeCodeSet(std::initializer_list<std::uint8_t> codes) {
  CodeSet set{};
  for (std::uint8_t code : codes) set.Bits[code / 8] |= static_cast<std::uint8_t>(1u << (code % 8));
  return set;
}

bool InSet(const CodeSet& set, std::uint8_t code) {
  return (set.Bits[code / 8] >> (code % 8)) & 1u;
}

// The unused half of LastKey is 0, so code 0 in either set would match keys of the other kind.
bool EndsField(const TerminatorSets& terminators) {
  return InSet(terminators.CharCodes, LastKey.CharCode) ||
         InSet(terminators.ScanCodes, LastKey.ScanCode);
}

void ReadLastKey() {
  // An extended key takes two reads, 0 and then its scan code: Alt-Q comes as 0, 16.
  const std::uint8_t code = ReadKeyboard();
  if (code != 0) {
    LastKey = {code, 0};
  } else {
    LastKey = {0, ReadKeyboard()};
  }
}

// The keyboard read blocks until a key is there, which serves for polling the
// keyboard status.
void WaitKey() {
  HideCursor();
  ReadLastKey();
  SetNormalCursor();
}

void SetQuitKey() { LastKey = {0, Key::AltQ}; }

bool IsQuitKey() { return LastKey.CharCode == 0 && LastKey.ScanCode == Key::AltQ; }
