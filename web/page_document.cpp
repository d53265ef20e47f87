/*
 * Supplies the opening and closing HTML around a page's own content; callers must put their body
 * between the two.
 */
#include "web/page_document.h"

#include "web/page_model.h"

// The title goes in as it stands, so callers escape it first. With defer the script runs once the
// body is parsed.
std::string DocumentStart(const std::string& titleHtml, std::string_view scriptPath) {
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<meta name=\"referrer\" content=\"no-referrer\">\n<title>";
  out += titleHtml;
  out += "</title>\n<link rel=\"stylesheet\" href=\"";
  out += StylePath;
  out += "\">\n<script src=\"";
  out += scriptPath;
  out += "\" defer></script>\n</head>\n<body>\n";
  return out;
}

std::string DocumentEnd() { return "</body>\n</html>\n"; }

// Only exactly 1 takes the singular: 0 gives "0 values".
std::string CountOf(long long count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}
