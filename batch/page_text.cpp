/*
 * Turns names, paths and figures into pieces of HTML for the page. Text in code page 437 is
 * converted to UTF-8 first and escaped after that, so the markup added here is never escaped
 * itself, and the results can be joined into the page as they are. Options are numbered from 1
 * throughout, and a number outside the list yields a dash or a zero instead of an access past its
 * end.
 */
#include "batch/page_text.h"

#include <cmath>
#include <cstdio>

#include "model/text.h"
#include "platform/codepage.h"

std::string EscapeHtml(const std::string& text) {
  std::string out;
  out.reserve(text.size());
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

std::string PlainHtml(const std::string& text) {
  return EscapeHtml(IsPlainUtf8(text) ? text : CodePage437ToUtf8(text));
}

// Goes word by word, with the blanks between words copied as they are; two blanks in a row give an
// empty word between them, so neither is lost.
std::string BreakableHtml(const std::string& text) {
  std::string out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    std::size_t characters = 0;
    // Counts characters, not bytes, by passing over UTF-8 continuation bytes (10xxxxxx): sixteen
    // "é" are 32 bytes but 16 characters, and get no span. The count is taken before escaping, so
    // "&" is one character and not the five of "&amp;".
    for (std::size_t i = start; i < end; ++i) characters += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    const std::string word = EscapeHtml(text.substr(start, end - start));
    out += characters > 16 ? "<span class=\"long\">" + word + "</span>" : word;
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
    out += NameHtml(names[k]);
  }
  return out;
}

std::string PathHtml(const Explanation& explanation, std::int32_t feature) {
  std::vector<std::int32_t> chain;
  // Climbs from the feature to its top-level ancestor, where a negative Parent ends the walk. The
  // chain therefore starts at the feature itself and is written backwards below.
  for (std::int32_t f = feature; f >= 0; f = explanation.Features[static_cast<std::size_t>(f)].Parent) {
    chain.push_back(f);
  }
  std::string out;
  for (std::size_t k = chain.size(); k-- > 0;) {
    if (k + 1 < chain.size()) out += " <span class=\"sep\">\xE2\x80\xBA</span> ";
    out += NameHtml(explanation.Features[static_cast<std::size_t>(chain[k])].Name);
  }
  return out;
}

std::string OptionHtml(const Explanation& explanation, int option) {
  // Option 0, which PanelWinner gives for an empty ranking, ends here as a dash.
  if (option < 1 || option > static_cast<int>(explanation.OptionNames.size())) return "\xE2\x80\x94";
  return NameHtml(explanation.OptionNames[option - 1]);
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
