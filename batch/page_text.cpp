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
