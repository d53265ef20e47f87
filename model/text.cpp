#include "model/text.h"

Text UpperCase(Text text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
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

Text RepeatText(const Text& text, int count) {
  Text result;
  for (int i = 0; i < count && result.size() < MaxTextLength && !text.empty(); ++i) {
    result = CutText(result + text);
  }
  return result;
}

Text Spaces(int count) { return RepeatText(" ", count); }

Text Dots(int count) { return RepeatText(".", count); }

Text PadLeft(const Text& text, int width, char fill) {
  return CutText(RepeatText(Text(1, fill), width - static_cast<int>(text.size())) + text);
}

Text PadRight(const Text& text, int width, char fill) {
  return CutText(text + RepeatText(Text(1, fill), width - static_cast<int>(text.size())));
}

std::string Plural(std::int64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}
