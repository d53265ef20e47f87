/*
 * Writes the plain text section on rank acceptability and the sentences that go with it.
 * AcceptabilityText turns the option names into UTF-8 once, then gives each model a heading and
 * either the reason why its samples cannot differ or a table followed by FirstPlaceSentence. That
 * sentence rests on MostOftenFirst, which finds the leading options, and on the wording from
 * ModelDescription. Tables and ties follow the order of the ranking, while shares, errors and
 * names are looked up by option number less 1.
 */
#include "batch/acceptability_text.h"

#include <cstdio>

#include "batch/share_text.h"
#include "batch/text_wrap.h"
#include "model/text.h"
#include "platform/codepage.h"
#include "platform/file_name_text.h"

namespace {

constexpr int FigureWidth = 16;  // "in every sample" and a blank before it

// The spread as given, up to its six decimals: "10", "2.5", "0.000001".
std::string Spread(double points) {
  char text[48];
  std::snprintf(text, sizeof text, "%.6f", points);
  // Six decimals are always printed, so the loop meets the point before it can reach zeros of the
  // whole part: "10.000000" shrinks to "10." and then to "10", and "2.500000" to "2.5".
  std::string out = text;
  while (out.back() == '0') out.pop_back();
  if (out.back() == '.') out.pop_back();
  return out;
}

// "Weights drawn at random, each group's sum kept": a model's heading.
std::string ModelHeading(const RankAcceptability& model) {
  switch (model.Model) {
    case SamplingModel::Weights: return "Weights drawn at random, each group's sum kept";
    case SamplingModel::Near:
      return "Weights drawn near the panel's own (\u00b1" + Spread(model.Spread) + " weight points), each group's sum kept";
    case SamplingModel::Files: return "Values files drawn again from the panel's, with repeats (a bootstrap)";
  }
  return "";
}

}  // namespace

std::string ModelDescription(const RankAcceptability& model) {
  switch (model.Model) {
    case SamplingModel::Weights: return "with the weights drawn at random, each group's sum kept";
    case SamplingModel::Near: return "with the weights drawn near the panel's own (\u00b1" + Spread(model.Spread) + " weight points)";
    case SamplingModel::Files: return "with the values files drawn again from the panel's, with repeats";
  }
  return "";
}

std::vector<int> MostOftenFirst(const Explanation& e, const RankAcceptability& model) {
  std::vector<int> most;
  // Starts below any share, so that options with a share of 0 are still collected when nothing is
  // higher.
  double best = -1;
  for (const RankingEntry& entry : e.Ranking) {
    const double share = model.Shares[static_cast<std::size_t>(entry.Option - 1)][0];
    // Shares of 0.2, 0.4 and 0.4 in ranking order: the first is taken, the second clears the list
    // and enters, the third equals the best and joins it. The equality is exact, so shares that
    // differ only in the unshown digits do not tie.
    if (share > best) most.clear(), best = share;
    if (share == best) most.push_back(entry.Option);
  }
  return most;
}

std::string JoinedNames(const std::vector<std::string>& names) {
  std::string out;
  for (std::size_t k = 0; k < names.size(); ++k) {
    // The test for k == 0 comes first, so a single name, which is also the last, gets no " and "
    // before it.
    out += (k == 0 ? "" : k + 1 == names.size() ? " and " : ", ") + names[k];
  }
  return out;
}

std::string FirstPlaceSentence(const Explanation& e, const RankAcceptability& model,
                               const std::vector<std::string>& names, const std::string& description) {
  const std::vector<int> most = MostOftenFirst(e, model);
  // An empty ranking ends here; the code below reads most[0] and e.Ranking[0].
  if (most.empty()) return "";
  auto name = [&](int option) { return names[static_cast<std::size_t>(option - 1)]; };
  auto share = [&](int option) { return model.Shares[static_cast<std::size_t>(option - 1)][0]; };
  const int winner = e.Ranking[0].Option;
  // Only a share of exactly 1 is put as "every sample"; 0.9999 goes on to the wording with a
  // figure.
  if (share(most[0]) == 1) return name(most[0]) + " comes first in every sample " + description + ".";
  std::vector<std::string> named;
  bool winnerAmong = false;
  for (const int option : most) {
    named.push_back(name(option));
    winnerAmong = winnerAmong || option == winner;
  }
  const std::string figure = ShareText(share(most[0]), model.Samples) + " of the samples " + description;
  std::string out = most.size() == 1 ? named[0] + " comes first most often: in " + figure + "."
                                     : JoinedNames(named) + " come first most often, each in " + figure + ".";
  if (winnerAmong && most.size() > 1) out += " The ranking's winner, " + name(winner) + ", is one of them.";
  // A winner that leads alone adds nothing, one tied for the lead was named just above, and one
  // outside the lead is given its own share here, with 0 put in words.
  if (!winnerAmong) {
    out += " The ranking's winner, " + name(winner) + ", is not the option that comes first most often: ";
    out += share(winner) == 0 ? "it never comes first."
                              : "it comes first in " + ShareText(share(winner), model.Samples) + ".";
  }
  return out;
}

// The three reasons share one ending, so each tells both what is fixed and what follows for the
// ranks.
std::string FixedSamplesSentence(const RankAcceptability& model) {
  const char* const rest = ", so every sample ranks as the ranking does.";
  switch (model.Fixed) {
    case FixedSamples::Varied: return "";
    case FixedSamples::NoRescalableGroup:
      return std::string("Nothing is drawn: no group of features can be rescaled (each has a negative weight, a "
                         "single feature or weights that add up to 0)") + rest;
    case FixedSamples::AllScoresZero:
      return std::string("Nothing varies: every option scores 0 whatever the weights") + rest;
    case FixedSamples::FilesAlike: return std::string("Nothing varies: every values file gives the same scores") + rest;
  }
  return "";
}

std::vector<std::string> AcceptabilityText(const Explanation& e, int width) {
  std::vector<std::string> out;
  if (e.Acceptability.empty() || e.Ranking.empty()) return out;
  // The first line is set in by `indent`, the lines after it by `indent` + `hanging`, all within
  // `width`.
  auto wrapped = [&](const std::string& text, int indent, int hanging) {
    for (const std::string& line : WrapText(Spaces(indent) + text, width, indent + hanging)) out.push_back(line);
  };
  std::vector<std::string> names;
  for (const Text& name : e.OptionNames) names.push_back(CodePage437ToUtf8(name));
  const RankAcceptability& first = e.Acceptability.front();
  out.push_back("");
  out.push_back("How often each option comes first when the weights or the files are drawn again");
  std::string heading = "(";  // appended to: GCC 12 warns wrongly of "(" + text
  heading += CountText(first.Samples) + (first.Samples == 1 ? " sample" : " samples") + " of each kind, seed " +
             std::to_string(first.Seed) +
             "; each sample ranked as the ranking ranks; after the share of first places its standard error, in "
             "percentage points)";
  wrapped(heading, 2, 1);
  // The names' part of a row: at a width of 80 the two figure columns take 32 and leave 48.
  const int left = width - 2 * FigureWidth;
  for (const RankAcceptability& model : e.Acceptability) {
    out.push_back("");
    wrapped(ModelHeading(model) + ":", 2, 4);
    // With every sample ranked alike a table would tell nothing, so the reason takes its place,
    // and the sentence on first places is left out too.
    if (model.Fixed != FixedSamples::Varied) {
      wrapped(FixedSamplesSentence(model), 2, 2);
      continue;
    }
    out.push_back(PadRight("", left, ' ') + PadLeft("first place", FigureWidth, ' ') + PadLeft("top two", FigureWidth, ' '));
    for (const RankingEntry& entry : e.Ranking) {
      const std::size_t o = static_cast<std::size_t>(entry.Option - 1);
      const std::vector<double>& shares = model.Shares[o];
      // With a single option there is no second rank to read, and the top two are first place
      // alone.
      const double topTwo = shares[0] + (shares.size() > 1 ? shares[1] : 0.0);
      const std::string share = ShareWithErrorText(shares[0], model.FirstError[o], model.Samples);
      // The sign takes two bytes for its one column.
      const int signBytes = static_cast<int>(share.size() - Utf8Columns(share));
      const std::string figures = PadLeft(share, FigureWidth + signBytes, ' ') +
                                  PadLeft(ShareText(topTwo, model.Samples), FigureWidth, ' ');
      const std::string& name = names[o];
      // Four columns go to the indent and one to a blank before the figures, which leaves 43 of
      // the 48. A longer name is wrapped on lines of its own, with the figures on the line below
      // it.
      const int room = left - 4 - 1;
      if (static_cast<int>(Utf8Columns(name)) <= room) {
        out.push_back("    " + name + Spaces(left - 4 - static_cast<int>(Utf8Columns(name))) + figures);
      } else {
        wrapped(name, 4, 4);
        out.push_back(Spaces(left) + figures);
      }
    }
    wrapped(FirstPlaceSentence(e, model, names, ModelDescription(model)), 2, 2);
  }
  if (e.Files.size() == 1) wrapped("(Drawing the values files again needs two files or more.)", 2, 3);
  return out;
}
