// LastKey, the quit key and the key sets that end a field.
#pragma once

#include <cstdint>
#include <initializer_list>

struct KeyRecord {
  std::uint8_t CharCode;  // 0 for an extended key
  std::uint8_t ScanCode;  // 0 for a character key
};

extern KeyRecord LastKey;

void ResetKeys();  // LastKey := (0, 0)

// Scan codes and character codes of the keys the system uses.
namespace Key {
constexpr std::uint8_t CtrlG = 7, Backspace = 8, Tab = 9, Enter = 13;
constexpr std::uint8_t ShiftTab = 15, AltQ = 16, AltU = 22, AltO = 24, AltS = 31, AltD = 32,
                       AltF = 33, AltK = 37, AltL = 38, AltC = 46, AltV = 47, Home = 71,
                       Up = 72, PgUp = 73, Left = 75, Right = 77, End = 79, Down = 80,
                       PgDn = 81, Ins = 82, Del = 83, CtrlLeft = 115, CtrlRight = 116,
                       AltMinus = 130, AltEquals = 131;
}  // namespace Key

// A set of 8-bit codes as a 256-bit map: code c is bit c mod 8 of byte c div 8.
struct CodeSet {
  std::uint8_t Bits[32];
};

CodeSet MakeCodeSet(std::initializer_list<std::uint8_t> codes);
bool InSet(const CodeSet& set, std::uint8_t code);

struct TerminatorSets {
  CodeSet CharCodes;
  CodeSet ScanCodes;
};

// True when LastKey ends a field with these terminators.
bool EndsField(const TerminatorSets& terminators);

void ReadLastKey();
void WaitKey();
void SetQuitKey();
bool IsQuitKey();
