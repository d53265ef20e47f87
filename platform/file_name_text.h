// File names between the file system and the system's texts. The file system
// holds a name as bytes, normally UTF-8; the system's texts are code page
// 437, one byte a character. A name typed in code page 437 is given to the
// file system in UTF-8, and a name found there shows as code page 437 where
// code page 437 has its characters, and as its own characters where not.
// Opening always uses the name's own bytes, so no name is changed on its way.
#pragma once

#include <string>

#include "platform/screen.h"
#include "platform/text_type.h"

// The name on disk for a name typed in code page 437: printable ASCII as it
// is, every other byte as the UTF-8 of its glyph ("JOS\x82.VAL" becomes
// "JOSé.VAL"). Reading it back with NameInCodePage437 gives the typed name.
Text DiskName(const Text& typed);

// The name in code page 437: for a name in plain UTF-8 (platform/codepage.h)
// its characters as code page 437 bytes; for any other name (as the PC
// wrote them) its bytes as they are. False, with `text` unchanged, for a
// UTF-8 name with a character that code page 437 lacks.
bool NameInCodePage437(const Text& name, Text& text);

// The name for output in UTF-8: a name in plain UTF-8 as it is, any other as
// the glyphs of its bytes. Never a control character.
std::string NameInUtf8(const Text& name);

// The name as cells of the screen: its code page 437 text where there is
// one, else each character code page 437 lacks as a foreign cell (two for a
// wide character, a combining mark on the cell before it).
ScreenText NameOnScreen(const Text& name);

// The columns UTF-8 `text` takes on a terminal: a wide character two, a
// combining mark none, any other character one.
std::size_t Utf8Columns(const std::string& text);
