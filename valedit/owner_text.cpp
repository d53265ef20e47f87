/*
 * Makes code page 437 owner texts: user names are converted with losses and fall back to a
 * default, while a text given with --owner is refused with a message if it cannot be converted
 * exactly or is too long.
 */
#include "valedit/owner_text.h"

#include <cstdio>

#include "model/text.h"
#include "model/values_file.h"
#include "platform/codepage.h"

Text OwnerTextFor(const UserNames& names) {
  for (const std::string& name : {names.FullName, names.LoginName}) {
    const Text owner = Trim(Utf8ToCodePage437Lossy(name));
    if (!owner.empty()) return owner;
  }
  return DefaultOwnerText;
}

Text UserOwnerText() { return OwnerTextFor(CurrentUserNames()); }

bool OwnerTextFromUtf8(const std::string& given, Text& owner, std::string& problem) {
  char32_t unknown = 0;
  if (!Utf8ToCodePage437(given, owner, unknown)) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(unknown));
    problem = unknown == 0xFFFD ? "--owner: the text is not UTF-8"
                                : "--owner: code page 437 has no character \"" + Utf8Of(unknown) + "\" (" +
                                      code + ")";
    return false;
  }
  // The length is checked after conversion because the limit counts code page characters: é takes
  // two bytes in UTF-8 but one here.
  if (owner.size() > MaxTextLength) {
    problem = "--owner: " + std::to_string(owner.size()) + " characters; an owner text holds at most 255";
    return false;
  }
  return true;
}
