/*
 * Turns an invitee's name into an owner text and a file name, refusing a bad name with a reason in
 * words. The file name is cut from the owner text, so a name refused there is refused here with
 * the same error. Outputs are written only on success.
 */
#include "web/invite_names.h"

#include "model/text.h"
#include "platform/codepage.h"
#include "platform/file_name_text.h"

namespace {

constexpr std::size_t PromptWidth = 8;  // the editor's name field

}  // namespace

bool OwnerTextOf(const std::string& name, std::string& owner, std::string& error) {
  if (Trim(name).empty()) {
    error = "an invitee's name must not be empty";
    return false;
  }
  if (!IsPlainUtf8(name)) {
    error = "the name '" + NameInUtf8(name) + "' holds a control character or is not UTF-8";
    return false;
  }
  char32_t unknown = 0;
  std::string bytes;
  if (!Utf8ToCodePage437(name, bytes, unknown)) {
    error = "the name '" + name + "' holds " + Utf8Of(unknown) +
            ", which a values file cannot hold (its texts are code page 437)";
    return false;
  }
  // Counted after the conversion, at one byte per character: an é takes two bytes in UTF-8 but one
  // here.
  if (bytes.size() > 255) {
    error = "the name '" + name + "' is longer than the 255 characters of an owner text";
    return false;
  }
  owner = bytes;
  return true;
}

bool ValuesFileNameOf(const std::string& name, std::string& file, std::string& error) {
  std::string owner;
  if (!OwnerTextOf(name, owner, error)) return false;
  // The cut cannot split a character, as each is one byte here. Trimming comes after it: "Annabel
  // Lee" is cut to "Annabel " and ends as ANNABEL.VAL.
  const std::string typed = Trim(owner.substr(0, PromptWidth));
  const std::string disk = DiskName(CutText(UpperCase(typed) + ".VAL"));
  if (!CheckValuesFileName(disk, error)) {
    error = "the name '" + name + "' makes the file name '" + NameInUtf8(disk) + "', which " + error +
            "; name the file with --file NAME.VAL";
    return false;
  }
  file = disk;
  return true;
}

bool CheckValuesFileName(const std::string& file, std::string& error) {
  if (file.find('/') != std::string::npos || file.find('\0') != std::string::npos) {
    error = "is no plain name of this directory";
    return false;
  }
  // The length test refuses a bare ".VAL" and keeps the subtraction from wrapping below zero.
  if (file.size() <= 4 || UpperCase(file.substr(file.size() - 4)) != ".VAL") {
    error = "does not end in .VAL";
    return false;
  }
  if (file[0] == '.') {
    error = "begins with a full stop (the directory search would pass it over)";
    return false;
  }
  if (!IsPlainUtf8(file)) {
    error = "holds a control character or is not UTF-8";
    return false;
  }
  return true;
}
