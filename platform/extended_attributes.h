// Extended attributes (an access control list among them, as
// "system.posix_acl_access") carried from a file to the one that replaces it.
#pragma once

#include "platform/text_type.h"

// Gives the open file `to` exactly the extended attributes of the file
// `from` (no link): each of `from`'s is set where `to` lacks it or holds
// another value, and those `from` lacks are removed. Answers 0, or the
// errno of the first step the system refused. A file system without
// extended attributes has nothing to carry.
int CopyExtendedAttributes(const Text& from, int to);
