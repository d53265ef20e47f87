/*
 * Breaks text into lines at blanks and hands each finished line to a sink: WrapText collects them,
 * AppendWrapped writes them to a page through AppendLine. Wrap picks the path: WrapAscii takes
 * bytes as columns, WrapAny measures UTF-8 characters, and the two have to break in the same
 * places. Both move word by word, a word carrying the blanks before it. Names passed through
 * KeepTogether hold Glue instead of blanks, so the search for a blank runs past them, and Wrap
 * restores the blanks once a line is complete.
 */
#include "batch/text_wrap.h"

#include <algorithm>

#include "model/text.h"
#include "platform/file_name_text.h"

namespace {

// Continuation bytes of UTF-8 have the form 10xxxxxx; any other byte begins a character, and a cut
// may fall before it.
bool StartsCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

bool IsAscii(const std::string& text) {
  return std::none_of(text.begin(), text.end(), [](char byte) { return static_cast<unsigned char>(byte) >= 0x80; });
}

// The bytes of `piece` that fill at most `room` columns, at least one
// character.
std::size_t BytesWithin(const std::string& piece, std::size_t room) {
  std::size_t end = 0;
  for (std::size_t next = 1; next <= piece.size(); ++next) {
    if (next < piece.size() && !StartsCharacter(piece[next])) continue;
    // The test on end lets the first character through even when it is wider than the room, as a
    // two-column character is in a room of one.
    if (end > 0 && Utf8Columns(piece.substr(0, next)) > room) break;
    end = next;
  }
  return end;
}

// Any text: columns counted character by character.
template <class Sink>
void WrapAny(const std::string& text, int width, int indent, Sink&& add) {
  std::string line;
  bool any = false;
  std::size_t columns = 0;  // of the line so far
  std::size_t at = 0;
  const std::size_t limit = static_cast<std::size_t>(width);
  while (at < text.size()) {
    // The next word with the blanks before it.
    std::size_t end = text.find(' ', text.find_first_not_of(' ', at));
    // When nothing but blanks is left, both searches give npos and the rest is taken as one piece.
    if (end == std::string::npos) end = text.size();
    std::string piece = text.substr(at, end - at);
    at = end;
    const std::size_t pieceColumns = Utf8Columns(piece);
    if (columns + pieceColumns <= limit) {
      line += piece;
      columns += pieceColumns;
      continue;
    }
    // A line of blanks alone is not written out before a long word; the word is cut into it
    // instead.
    const bool fresh = line.find_first_not_of(' ') == std::string::npos;
    if (!fresh) {
      add(line), any = true;
      line = Spaces(indent);
      piece = TrimLeft(piece);
    }
    while (Utf8Columns(line) + Utf8Columns(piece) > limit) {
      const std::size_t used = Utf8Columns(line);
      const std::size_t cut = BytesWithin(piece, limit > used ? limit - used : 1);
      add(line + piece.substr(0, cut)), any = true;
      piece = piece.substr(cut);
      line = Spaces(indent);
    }
    line += piece;
    columns = Utf8Columns(line);
  }
  // Left-over blanks make no line of their own unless nothing was written yet: empty text still
  // gives one line.
  if (line.find_first_not_of(' ') != std::string::npos || !any) add(line);
}

// Text of ASCII bytes only, where every byte is one column: the same lines
// as WrapAny, without counting characters.
template <class Sink>
void WrapAscii(const std::string& text, int width, int indent, Sink&& add) {
  const std::string margin = Spaces(indent);
  std::string line;
  bool any = false;
  std::size_t at = 0;
  const std::size_t limit = static_cast<std::size_t>(width);
  while (at < text.size()) {
    std::size_t end = text.find(' ', text.find_first_not_of(' ', at));
    if (end == std::string::npos) end = text.size();
    // A view into text, so trimming and cutting a piece copies nothing until it is joined to the
    // line.
    std::string_view piece(text.data() + at, end - at);
    at = end;
    if (line.size() + piece.size() <= limit) {
      line += piece;
      continue;
    }
    if (line.find_first_not_of(' ') != std::string::npos) {
      add(line), any = true;
      line = margin;
      const std::size_t first = piece.find_first_not_of(' ');
      piece.remove_prefix(first == std::string_view::npos ? piece.size() : first);
    }
    while (line.size() + piece.size() > limit) {
      const std::size_t used = line.size();
      const std::size_t room = limit > used ? limit - used : 1;
      const std::size_t cut = std::min(std::max<std::size_t>(room, 1), piece.size());
      line += piece.substr(0, cut);
      add(line), any = true;
      piece.remove_prefix(cut);
      line = margin;
    }
    line += piece;
  }
  if (line.find_first_not_of(' ') != std::string::npos || !any) add(line);
}

// The glue of KeepTogether becomes a blank again in the lines.
template <class Sink>
void Wrap(const std::string& text, int width, int indent, Sink&& add) {
  if (text.find(Glue) == std::string::npos) {
    if (IsAscii(text)) return WrapAscii(text, width, indent, add);
    return WrapAny(text, width, indent, add);
  }
  // Glue is replaced only after the breaks are chosen; a blank put back earlier would be a place
  // to break.
  auto unglued = [&](std::string line) {
    std::replace(line.begin(), line.end(), Glue, ' ');
    add(line);
  };
  if (IsAscii(text)) return WrapAscii(text, width, indent, unglued);
  WrapAny(text, width, indent, unglued);
}

}  // namespace

std::string KeepTogether(std::string text) {
  std::replace(text.begin(), text.end(), ' ', Glue);
  return text;
}

std::vector<std::string> WrapText(const std::string& text, int width, int indent) {
  std::vector<std::string> lines;
  Wrap(text, width, indent, [&](const std::string& line) { lines.push_back(line); });
  return lines;
}

void AppendWrapped(std::string& out, const std::string& text, int width, int indent) {
  Wrap(text, width, indent, [&](const std::string& line) { AppendLine(out, line); });
}

void AppendLine(std::string& out, std::string_view line) {
  const std::size_t last = line.find_last_not_of(' ');
  // A line that is empty or all blanks gives npos here and adds just the newline.
  out.append(line.substr(0, last == std::string_view::npos ? 0 : last + 1));
  out += '\n';
}
