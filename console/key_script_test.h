// Key scripts for the field tests, written as text: plain characters are
// character keys, a name in braces is one special key ("ab{Left}{Enter}").
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/keys.h"
#include "testing/program_state.h"

// The match is exact, case included: "Enter" is found, "enter" is not.
inline ScriptKey NamedKey(const std::string& name) {
  struct Named {
    const char* Name;
    ScriptKey Key;
  };
  static const Named keys[] = {
      {"Enter", Char(Key::Enter)},      {"Tab", Char(Key::Tab)},
      {"BS", Char(Key::Backspace)},     {"CtrlG", Char(Key::CtrlG)},
      {"Ctrl1", Char(1)},               {"Ins", Ext(Key::Ins)},
      {"Del", Ext(Key::Del)},           {"Left", Ext(Key::Left)},
      {"Right", Ext(Key::Right)},       {"Home", Ext(Key::Home)},
      {"End", Ext(Key::End)},           {"CtrlLeft", Ext(Key::CtrlLeft)},
      {"CtrlRight", Ext(Key::CtrlRight)}, {"AltQ", Ext(Key::AltQ)},
      {"Up", Ext(Key::Up)},             {"PgDn", Ext(Key::PgDn)},
  };
  for (const Named& key : keys) {
    if (name == key.Name) return key.Key;
  }
  // ADD_FAILURE fails the test but lets it run on, so some key must be returned; Enter ends a
  // field that has it among its terminators.
  ADD_FAILURE() << "unknown key name in script: " << name;
  return Char(Key::Enter);
}

// Builds the whole key list before QueueKeys sees it, so a script with an unclosed brace queues
// nothing.
inline void QueueScript(const std::string& script) {
  std::vector<ScriptKey> keys;
  for (std::size_t i = 0; i < script.size(); ++i) {
    if (script[i] != '{') {
      keys.push_back(Char(static_cast<std::uint8_t>(script[i])));
      continue;
    }
    const std::size_t close = script.find('}', i);
    if (close == std::string::npos) {
      ADD_FAILURE() << "unclosed key name in script: " << script;
      return;
    }
    keys.push_back(NamedKey(script.substr(i + 1, close - i - 1)));
    // The loop's ++i then steps past the brace: in "{BS}x" close is 3 and the next i is 4, the x.
    i = close;
  }
  QueueKeys(keys);
}
