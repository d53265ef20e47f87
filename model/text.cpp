#include "model/text.h"

#include <algorithm>

Text UpperCase(Text text) {
  for (char& c : text) c = UpperLetter(c);
  return text;
}

Text TrimLeft(Text text) {
  text.erase(0, text.find_first_not_of(' '));
  return text;
}

Text TrimRight(Text text) {
  const std::size_t last = text.find_last_not_of(' ');
  text.erase(last == Text::npos ? 0 : last + 1);
  return text;
}

Text Trim(Text text) { return TrimRight(TrimLeft(std::move(text))); }

// Appended in place and cut once: the same text as cutting after every
// copy, without a new text per copy.
Text RepeatText(const Text& text, int count) {
  Text result;
  for (int i = 0; i < count && result.size() < MaxTextLength && !text.empty(); ++i) result += text;
  return CutText(result);
}

namespace {

// RepeatText of one character, made at once.
Text Run(char c, int count) {
  return Text(static_cast<std::size_t>(std::clamp(count, 0, static_cast<int>(MaxTextLength))), c);
}

}  // namespace

Text Spaces(int count) { return Run(' ', count); }

Text Dots(int count) { return Run('.', count); }

Text PadLeft(const Text& text, int width, char fill) {
  return CutText(Run(fill, width - static_cast<int>(text.size())) + text);
}

Text PadRight(const Text& text, int width, char fill) {
  return CutText(text + Run(fill, width - static_cast<int>(text.size())));
}

std::string Plural(std::int64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}
