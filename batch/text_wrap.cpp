#include "batch/text_wrap.h"

#include "model/text.h"
#include "platform/file_name_text.h"

namespace {

bool StartsCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

// The bytes of `piece` that fill at most `room` columns, at least one
// character.
std::size_t BytesWithin(const std::string& piece, std::size_t room) {
  std::size_t end = 0;
  for (std::size_t next = 1; next <= piece.size(); ++next) {
    if (next < piece.size() && !StartsCharacter(piece[next])) continue;
    if (end > 0 && Utf8Columns(piece.substr(0, next)) > room) break;
    end = next;
  }
  return end;
}

}  // namespace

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
    if (Utf8Columns(line) + Utf8Columns(piece) <= limit) {
      line += piece;
      continue;
    }
    const bool fresh = line.find_first_not_of(' ') == std::string::npos;
    if (!fresh) {
      lines.push_back(line);
      line = Spaces(indent);
      piece = TrimLeft(piece);
    }
    while (Utf8Columns(line) + Utf8Columns(piece) > limit) {
      const std::size_t used = Utf8Columns(line);
      const std::size_t cut = BytesWithin(piece, limit > used ? limit - used : 1);
      lines.push_back(line + piece.substr(0, cut));
      piece = piece.substr(cut);
      line = Spaces(indent);
    }
    line += piece;
  }
  if (line.find_first_not_of(' ') != std::string::npos || lines.empty()) lines.push_back(line);
  return lines;
}
