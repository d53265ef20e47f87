/*
 * Turns the names, paths and figures of an explanation into pieces of HTML. A name goes from code
 * page 437 to UTF-8 first and is escaped last, because BreakableHtml measures and splits words in
 * the plain text, where "&" is still one character. Names for an element end in BreakableHtml and
 * names for an attribute in EscapeHtml, which adds no tags.
 */
#include "batch/page_text.h"

#include <cmath>
#include <cstdio>

#include "model/text.h"
#include "platform/codepage.h"

std::string EscapeHtml(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  // The bytes of a longer UTF-8 character are 0x80 or above, so none matches a case and the
  // character passes through whole.
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string NameHtml(const Text& text) { return EscapeHtml(CodePage437ToUtf8(text)); }

std::string KeptNameHtml(const Text& text) { return BreakableHtml(CodePage437ToUtf8(text)); }

std::string PlainHtml(const std::string& text) {
  return EscapeHtml(IsPlainUtf8(text) ? text : CodePage437ToUtf8(text));
}

namespace {

std::size_t Characters(const std::string& utf8, std::size_t start, std::size_t end) {
  std::size_t characters = 0;
  // Bytes of the form 10xxxxxx continue a character and are not counted: the two bytes C3 A9 count
  // as one.
  for (std::size_t i = start; i < end; ++i) characters += (static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80;
  return characters;
}

}  // namespace

std::string BreakableHtml(const std::string& text) {
  bool cut = false;
  std::size_t start = 0;
  // Stops at the first word that is too long: 16 characters still fit, 17 do not. Two blanks in a
  // row give an empty word, which does no harm.
  while (start < text.size() && !cut) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    cut = Characters(text, start, end) > LongestWord;
    start = end + 1;
  }
  const std::string escaped = EscapeHtml(text);
  if (cut) return "<span class=\"cut\" title=\"" + escaped + "\">" + escaped + "</span>";
  if (text.find_first_of("-/") == std::string::npos) return escaped;
  // A browser may break a line after a hyphen or a slash: such a word is
  // kept on one line.
  std::string out;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = EscapeHtml(text.substr(start, end - start));
    // Without a further hyphen or slash the search gives npos, which is not below end. In "a b-c"
    // the hyphen at 3 lies past the end of "a" at 1, but before the end of "b-c" at 5.
    const bool joined = text.find_first_of("-/", start) < end;
    out += joined ? "<span class=\"nb\">" + word + "</span>" : word;
    if (end < text.size()) out += ' ';
    start = end + 1;
  }
  return out;
}

std::string FileHtml(const std::string& name) {
  return BreakableHtml(IsPlainUtf8(name) ? name : CodePage437ToUtf8(name));
}

std::string Number(const Figure& figure) { return FigureText(figure); }

std::string ScoreHtml(const RankingEntry& entry) { return FigureText(entry.Score); }

std::string PathHtml(const FeaturePath& path) {
  std::string out;
  const std::vector<Text> names = path.Names();
  for (std::size_t k = 0; k < names.size(); ++k) {
    if (k > 0) out += " <span class=\"sep\">\xE2\x80\xBA</span> ";
    out += KeptNameHtml(names[k]);
  }
  return out;
}

std::string PathHtml(const Explanation& explanation, std::int32_t feature) {
  std::vector<std::int32_t> chain;
  // Climbs from the feature to its top-level ancestor, whose Parent is below 0, so the chain comes
  // out bottom up and is written backwards below.
  for (std::int32_t f = feature; f >= 0; f = explanation.Features[static_cast<std::size_t>(f)].Parent) {
    chain.push_back(f);
  }
  std::string out;
  for (std::size_t k = chain.size(); k-- > 0;) {
    if (k + 1 < chain.size()) out += " <span class=\"sep\">\xE2\x80\xBA</span> ";
    out += KeptNameHtml(explanation.Features[static_cast<std::size_t>(chain[k])].Name);
  }
  return out;
}

std::string OptionText(const Explanation& explanation, int option) {
  // Options count from 1, so 0, the answer of PanelWinner for an empty ranking, gets the dash.
  if (option < 1 || option > static_cast<int>(explanation.OptionNames.size())) return "\xE2\x80\x94";
  return EscapeHtml(CodePage437ToUtf8(explanation.OptionNames[static_cast<std::size_t>(option - 1)]));
}

std::string OptionHtml(const Explanation& explanation, int option) {
  if (option < 1 || option > static_cast<int>(explanation.OptionNames.size())) return "\xE2\x80\x94";
  return KeptNameHtml(explanation.OptionNames[option - 1]);
}

Figure ScoreOf(const std::vector<Figure>& scores, int option) {
  if (option < 1 || option > static_cast<int>(scores.size())) return Figure(0, {true, 0, 1});
  return scores[option - 1];
}

double Finite(double value) { return std::isfinite(value) ? value : 0; }

std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

int PanelWinner(const Explanation& explanation) {
  return explanation.Ranking.empty() ? 0 : explanation.Ranking.front().Option;
}
