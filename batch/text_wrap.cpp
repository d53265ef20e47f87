#include "batch/text_wrap.h"

#include "model/text.h"

std::vector<std::string> WrapText(const std::string& text, int width, int indent) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t at = 0;
  const std::size_t limit = static_cast<std::size_t>(width);
  while (at < text.size()) {
    // The next word with the blanks before it.
    std::size_t end = text.find(' ', text.find_first_not_of(' ', at));
    if (end == std::string::npos) end = text.size();
    std::string piece = text.substr(at, end - at);
    at = end;
    if (line.size() + piece.size() <= limit) {
      line += piece;
      continue;
    }
    const bool fresh = line.find_first_not_of(' ') == std::string::npos;
    if (!fresh) {
      lines.push_back(line);
      line = Spaces(indent);
      piece = TrimLeft(piece);
    }
    while (line.size() + piece.size() > limit) {
      const std::size_t room = limit > line.size() ? limit - line.size() : 1;
      lines.push_back(line + piece.substr(0, room));
      piece = piece.substr(room);
      line = Spaces(indent);
    }
    line += piece;
  }
  if (line.find_first_not_of(' ') != std::string::npos || lines.empty()) lines.push_back(line);
  return lines;
}
