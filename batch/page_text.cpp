#include "batch/page_text.h"

#include <cmath>
#include <cstdio>

#include "engine/score_text.h"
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

std::string BreakableHtml(const std::string& text) {
  std::string out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    std::size_t characters = 0;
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

std::string Number(double value) { return TrimLeft(ScoreText(value)); }

std::string ScoreHtml(const RankingEntry& entry) { return TrimLeft(ScoreText(entry.Score, entry.Exact)); }

std::string PathHtml(const FeaturePath& path) {
  std::string out;
  for (std::size_t k = 0; k < path.size(); ++k) {
    if (k > 0) out += " <span class=\"sep\">\xE2\x80\xBA</span> ";
    out += NameHtml(path[k]);
  }
  return out;
}

std::string OptionHtml(const Explanation& explanation, int option) {
  if (option < 1 || option > static_cast<int>(explanation.OptionNames.size())) return "\xE2\x80\x94";
  return NameHtml(explanation.OptionNames[option - 1]);
}

double ScoreOf(const std::vector<double>& scores, int option) {
  if (option < 1 || option > static_cast<int>(scores.size())) return 0;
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
