// From an invitee's name, as given on the command line (UTF-8), to the
// owner text of their values file and its name on disk.
#pragma once

#include <string>

// The owner text: the name in code page 437, at most 255 characters. False
// with `error` for an empty name, a control character, or a character code
// page 437 lacks.
bool OwnerTextOf(const std::string& name, std::string& owner, std::string& error);

// The file name as the editor's prompt makes one from what is typed: the
// first 8 characters, without the blanks around them, in capitals, with
// ".VAL"; in UTF-8 on disk ("José Ruiz" gives "JOSé RUI.VAL"). False with
// `error` when that name could not be a file of the directory.
bool ValuesFileNameOf(const std::string& name, std::string& file, std::string& error);

// A file named with --file: NAME.VAL, a plain name of the directory.
bool CheckValuesFileName(const std::string& file, std::string& error);
