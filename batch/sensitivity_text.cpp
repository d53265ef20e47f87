#include "batch/sensitivity_text.h"

#include "batch/text_wrap.h"
#include "engine/score_text.h"
#include "model/text.h"
#include "platform/codepage.h"

namespace {

// The flips listed; JSON has every feature.
constexpr std::size_t FlipsShown = 15;

struct Lines {
  int Width;
  std::vector<std::string> Out;

  void Wrapped(const std::string& text, int indent, int hanging) {
    for (const std::string& line : WrapText(Spaces(indent) + text, Width, indent + hanging)) Out.push_back(line);
  }
};

std::string PathOf(const Explanation& e, std::int32_t feature) {
  std::string out;
  for (const Text& name : FeaturePathOf(e, feature).Names()) out += (out.empty() ? "" : " > ") + CodePage437ToUtf8(name);
  return out;
}

std::string OptionOf(const Explanation& e, int option) {
  if (option < 1 || option > static_cast<int>(e.OptionNames.size())) return "(none)";
  return CodePage437ToUtf8(e.OptionNames[static_cast<std::size_t>(option - 1)]);
}

}  // namespace

std::vector<std::string> SensitivityText(const Explanation& e, int width) {
  Lines lines{width, {}};
  if (e.OptionNames.size() < 2 || e.Ranking.empty()) return lines.Out;
  lines.Out.push_back("");
  lines.Out.push_back("Weights moved within their groups");
  lines.Wrapped("(one weight at a time moved from 0 to the sum of its group of siblings, the other weights of "
                "the group scaled so that the sum stays: real weights, not whole ones a weights file could hold)",
                2, 1);
  const std::string winner = OptionOf(e, e.Ranking[0].Option);
  if (e.Sensitivity.empty()) {
    lines.Wrapped("No group of features can be rescaled: each has a negative weight, a single feature or "
                  "weights that add up to 0.",
                  2, 2);
    return lines.Out;
  }
  if (e.NearestFlips.empty()) {
    lines.Wrapped("none: " + winner + " stays the winner wherever one weight is moved within its group", 2, 2);
    return lines.Out;
  }
  lines.Wrapped("The winner changes where one weight reaches (nearest first):", 2, 2);
  for (std::size_t k = 0; k < e.NearestFlips.size() && k < FlipsShown; ++k) {
    const WeightSensitivity& s = e.Sensitivity[e.NearestFlips[k]];
    static const char* const Sides[] = {"below ", "above ", "at "};
    lines.Wrapped(PathOf(e, s.Feature) + ": " + std::to_string(s.Weight) + " of " + std::to_string(s.Sum) + "; " +
                      Sides[static_cast<int>(SideOf(s))] + TrimLeft(ScoreText(s.FlipWeight, FlipFractionOf(e, s))) +
                      ", " + OptionOf(e, s.FlipWinner) + " wins",
                  4, 4);
  }
  if (e.NearestFlips.size() > FlipsShown) {
    lines.Wrapped("and " + std::to_string(e.NearestFlips.size() - FlipsShown) +
                      " more, none of them nearer its own weight (--format json lists every feature)",
                  4, 4);
  }
  return lines.Out;
}
