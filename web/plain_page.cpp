/*
 * Builds two small HTML documents as strings, escaping what the caller passes in.
 */
#include "web/plain_page.h"

#include "batch/page_text.h"

namespace {

// Leaves body and html open; the caller must close both.
std::string Head(const std::string& title) {
  return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
         "<title>" + EscapeHtml(title) + "</title></head><body>\n";
}

}  // namespace

std::string MessagePage(const std::string& title, const std::string& text) {
  return Head(title) + "<h1>" + EscapeHtml(title) + "</h1>\n<p>" + EscapeHtml(text) + "</p>\n</body></html>\n";
}

std::string MovingOnPage(const std::string& to) {
  // The refresh waits 0 seconds, and the link serves a browser that ignores it. Head has no place
  // for that tag.
  return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
         "<meta http-equiv=\"refresh\" content=\"0; url=" + EscapeHtml(to) + "\"><title>vornweb</title></head>"
         "<body><p><a href=\"" + EscapeHtml(to) + "\">Continue</a></p></body></html>\n";
}
