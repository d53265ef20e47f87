/*
 * Scans a page once from front to back and stops at the first fault. HtmlFault walks the text and
 * hands every '<' to TagFault, which hands the rest of a start tag to AttributeFault. All three
 * share the position `at`, and each moves it past what it accepted. End tags are checked for their
 * form alone, not matched with a start tag.
 */
#include "testing/html_check.h"

#include <cctype>
#include <set>

#include "platform/codepage.h"

namespace {

// The lookup is exact, so an element in capitals is refused as unknown.
const std::set<std::string_view>& Elements() {
  static const std::set<std::string_view> elements = {
      "html", "head", "meta", "title", "link", "script", "body", "header", "main", "h1", "h2", "p",
      "button", "form", "input", "div", "fieldset", "legend", "label", "section", "ul", "li", "a",
      "span", "code", "table", "thead", "tbody", "tr", "th", "td", "iframe"};
  return elements;
}

// Callers stand on an '&'. The semicolon is part of the match, so "&amp" alone does not count.
bool References(std::string_view text, std::size_t at) {
  for (std::string_view reference : {"&amp;", "&lt;", "&gt;", "&quot;", "&#39;"}) {
    if (text.substr(at, reference.size()) == reference) return true;
  }
  return false;
}

std::string At(const std::string& what, std::size_t at) { return what + " at " + std::to_string(at); }

// The attributes of a tag from `at` (after its name) to its '>'; `end` is
// left on the '>'. `src` gets the script's source when there is one.
std::string AttributeFault(std::string_view html, std::size_t& at, std::string& src) {
  while (at < html.size()) {
    while (at < html.size() && html[at] == ' ') ++at;
    if (at < html.size() && html[at] == '>') return "";
    const std::size_t start = at;
    while (at < html.size() && (std::islower(static_cast<unsigned char>(html[at])) || html[at] == '-')) ++at;
    const std::string_view name = html.substr(start, at - start);
    if (name.empty()) return At("stray byte in a tag", at);
    // Goes by the first two letters, so every name beginning with "on" is refused, not just known
    // events.
    if (name.substr(0, 2) == "on" || name == "style" || name == "srcdoc") return At("attribute " + std::string(name), start);
    // A name without a value is accepted; the next round takes the space or '>' behind it.
    if (at < html.size() && html[at] != '=') continue;
    if (html.substr(at, 2) != "=\"") return At("unquoted attribute", at);
    const std::size_t close = html.find('"', at + 2);
    if (close == std::string_view::npos) return At("unclosed attribute", at);
    const std::string_view value = html.substr(at + 2, close - at - 2);
    if (value.find('<') != std::string_view::npos) return At("'<' in an attribute", at);
    for (std::size_t k = 0; k < value.size(); ++k) {
      if (value[k] == '&' && !References(value, k)) return At("bare '&' in an attribute", at + 2 + k);
    }
    // A colon anywhere in the value is enough, so even a path such as "/a:b" is refused.
    if ((name == "href" || name == "src" || name == "action") && value.find(':') != std::string_view::npos) {
      return At("link with a scheme", at);
    }
    if (name == "src") src = value;
    at = close + 1;
  }
  return "unclosed tag";
}

std::string TagFault(std::string_view html, std::size_t& at) {
  const std::size_t open = at;
  ++at;
  const bool closing = at < html.size() && html[at] == '/';
  if (closing) ++at;
  const std::size_t start = at;
  while (at < html.size() && std::isalnum(static_cast<unsigned char>(html[at]))) ++at;
  const std::string_view name = html.substr(start, at - start);
  // Comments end here too: "<!--" has no letter or digit after '<', and the empty name is not in
  // the set.
  if (Elements().count(name) == 0) return At("element <" + std::string(name) + ">", open);
  if (closing) {
    if (at >= html.size() || html[at] != '>') return At("malformed end tag", open);
    ++at;
    return "";
  }
  std::string src;
  const std::string fault = AttributeFault(html, at, src);
  if (!fault.empty()) return fault;
  ++at;
  if (name == "script") {
    if (src.empty() || src[0] != '/') return At("script without a source of its own", open);
    // Here `at` is just past the start tag's '>', and 9 is the length of "</script>". The end tag
    // is only looked at; the main loop reads it next.
    if (html.substr(at, 9) != "</script>") return At("inline script", open);
  }
  return "";
}

}  // namespace

std::string HtmlFault(std::string_view html) {
  constexpr std::string_view Doctype = "<!DOCTYPE html>";
  if (html.substr(0, Doctype.size()) != Doctype) return "no doctype";
  // Line breaks are the one control character a page holds.
  std::string withoutBreaks(html);
  // Works on a copy with breaks turned into spaces, one byte for one, while the scan below reads
  // the page itself.
  for (char& c : withoutBreaks) {
    if (c == '\n') c = ' ';
  }
  if (!IsPlainUtf8(withoutBreaks)) return "bytes that are not plain UTF-8";
  std::size_t at = Doctype.size();
  while (at < html.size()) {
    if (html[at] == '<') {
      const std::string fault = TagFault(html, at);
      if (!fault.empty()) return fault;
    } else if (html[at] == '>') {
      // Tags take their own '>' with them, so one met here stands in the text.
      return At("bare '>'", at);
    } else if (html[at] == '&' && !References(html, at)) {
      return At("bare '&'", at);
    } else {
      ++at;
    }
  }
  return "";
}
