// The system's text: at most 255 one-byte characters in code page 437.
#pragma once

#include <cstddef>
#include <string>

using Text = std::string;

constexpr std::size_t MaxTextLength = 255;

// A text cut to its first 255 characters.
inline Text CutText(Text text) {
  if (text.size() > MaxTextLength) text.resize(MaxTextLength);
  return text;
}
