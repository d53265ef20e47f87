// JSON for the pages' script: texts quoted and escaped, nothing else.
#pragma once

#include <string>
#include <string_view>

// `text` (UTF-8) as a JSON string with its quotes. Control characters, the
// quote, the backslash and "<", ">", "&" (so that the text is safe inside
// HTML too) are escaped as \uXXXX.
std::string JsonString(std::string_view text);
