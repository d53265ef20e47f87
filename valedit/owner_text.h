// The owner text vornval writes into a values file it creates: the text
// given with --owner, else the user's full name from the password database,
// else the login name, in code page 437 with '?' for each character it
// lacks; the program's own text when the system names nobody. A file that
// exists keeps its owner text unless --owner asks for another.
#pragma once

#include <string>

#include "platform/text_type.h"
#include "platform/user_names.h"

// The owner text for these names (without --owner).
Text OwnerTextFor(const UserNames& names);

// The same for the user the process runs as: the program's owner text at
// its start.
Text UserOwnerText();

// The text given with --owner, in UTF-8, as an owner text; false with the
// message when code page 437 cannot hold it or it is too long.
bool OwnerTextFromUtf8(const std::string& given, Text& owner, std::string& problem);
