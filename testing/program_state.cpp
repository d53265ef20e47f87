/*
 * Resets the globals both programs share, queues scripted keys and turns screen rows into text.
 * The rows, live or captured, and StatusRow's expected text lose their trailing blanks alike, so
 * tests can compare them directly.
 */
#include "testing/program_state.h"

#include "console/keys.h"
#include "console/text_field.h"
#include "model/feature_tree.h"
#include "model/values_file.h"
#include "platform/bios.h"
#include "platform/keyboard.h"
#include "platform/screen.h"

void ResetSharedState() {
  ResetScreen();
  ResetKeyboard();
  ResetBios();
  ResetKeys();
  ResetLoadedData();
  ResetValuesFileState();
  EditMode = FieldEditMode::Insert;
}

void QueueKeys(const std::vector<ScriptKey>& keys) {
  for (const ScriptKey& key : keys) {
    // A CharCode of 0 marks an extended key, so character 0 cannot be queued this way.
    if (key.CharCode != 0) {
      QueueCharacterKey(key.CharCode);
    } else {
      QueueExtendedKey(key.ScanCode);
    }
  }
}

void QueueTyped(const std::string& characters) {
  for (unsigned char c : characters) QueueCharacterKey(c);
}

namespace {
std::string WithoutTrailingBlanks(std::string text) {
  // For an all-blank text the search gives npos, and npos + 1 is 0, so everything is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}
}  // namespace

std::string Row(int row) { return WithoutTrailingBlanks(ScreenRowText(row)); }

void CaptureKeyWaitScreens() {
  KeyWaitScreens.Enabled = true;
  KeyWaitScreens.Screens.clear();
}

std::string RowAtKey(int key, int row) {
  if (key < 0 || key >= static_cast<int>(KeyWaitScreens.Screens.size())) return "<no such key>";
  // Rows count from 1, the captured cells from 0.
  const std::uint8_t* cells = KeyWaitScreens.Screens[key].Cells[row - 1];
  return WithoutTrailingBlanks(std::string(reinterpret_cast<const char*>(cells), ScreenColumns));
}

std::string RowGlyphsAtKey(int key, int row) {
  if (key < 0 || key >= static_cast<int>(KeyWaitScreens.Screens.size())) return "<no such key>";
  return WithoutTrailingBlanks(ScreenRowGlyphs(KeyWaitScreens.Screens[key], row));
}

std::string StatusRow(const std::string& left, const std::string& centre, const std::string& right) {
  // A centre of 9 characters leaves (79 - 9) / 2 = 35 columns on each side; a longer left text
  // pushes the centre right.
  const int share = (79 - static_cast<int>(centre.size())) / 2;
  std::string row = left;
  if (static_cast<int>(row.size()) < share) row.resize(share, ' ');
  row += centre;
  if (static_cast<int>(right.size()) < share) row += std::string(share - right.size(), ' ');
  row += right;
  if (row.size() > ScreenColumns) row.resize(ScreenColumns);
  return WithoutTrailingBlanks(row);
}
