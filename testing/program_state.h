// Test support: the state of a fresh run, and keys for the scripted console.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/text_type.h"

// Resets the screen, keyboard, BIOS, keys, loaded data and values-file state
// shared by both programs.
void ResetSharedState();

// One key of a script: a character key or an extended key.
struct ScriptKey {
  std::uint8_t CharCode;
  std::uint8_t ScanCode;
};
inline ScriptKey Char(std::uint8_t code) { return {code, 0}; }
inline ScriptKey Ext(std::uint8_t scan) { return {0, scan}; }

// Queues keys for the scripted console.
void QueueKeys(const std::vector<ScriptKey>& keys);
void QueueTyped(const std::string& characters);  // one character key per byte

// Row 1..25 of the screen without its trailing blanks.
std::string Row(int row);

// Row 25 as the status line lays out the three texts, cut at column 80 and
// without trailing blanks: what a test expects to see there.
std::string StatusRow(const std::string& left, const std::string& centre, const std::string& right);

// Starts recording the screen at every key the program takes.
void CaptureKeyWaitScreens();
// Row of the screen as it stood when key number `key` (from 0) was taken.
std::string RowAtKey(int key, int row);
// The same as the terminal shows it, in UTF-8 (platform/screen.h), without
// trailing blanks.
std::string RowGlyphsAtKey(int key, int row);
