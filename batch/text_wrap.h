// Text for a terminal of 80 columns.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Splits UTF-8 `text` at blanks into lines of at most `width` columns (a
// wide character counts two); the lines after the first begin with `indent`
// blanks. A word longer than a line is cut, between characters, where the
// line ends.
std::vector<std::string> WrapText(const std::string& text, int width, int indent);

// A name whose blanks the wrapping keeps (it breaks there only where the
// name alone is wider than a line): its blanks turned into Glue, a control
// byte that no text in UTF-8 from code page 437 holds, and which the lines
// show as a blank again.
constexpr char Glue = '\x1f';
std::string KeepTogether(std::string text);

// The same lines appended to `out`, each without its trailing blanks and
// ended by a newline, as a page of text writes them.
void AppendWrapped(std::string& out, const std::string& text, int width, int indent);

// One line appended to `out` the same way.
void AppendLine(std::string& out, std::string_view line);
