/*
 * Lays out the sampled rankings as plain text in columns. AcceptabilityText writes a shared
 * heading, then for each model its own heading, a row per option in the ranking's order and a
 * sentence about the winner. Option names come in code page 437 and are turned into UTF-8 before
 * they are measured or wrapped, because bytes and columns differ there. ModelDescription also
 * serves the HTML page, which escapes the result itself.
 */
#include "batch/acceptability_text.h"

#include <cstdio>

#include "batch/share_text.h"
#include "batch/text_wrap.h"
#include "model/text.h"
#include "platform/codepage.h"
#include "platform/file_name_text.h"

namespace {

constexpr int FigureWidth = 16;  // "100.0 % \u00b1 0.0" and a blank before it

// The spread as given, up to its six decimals: "10", "2.5", "0.000001".
std::string Spread(double points) {
  // With "%.6f" there is a decimal point in the text, so stripping zeros stops there at the latest
  // and leaves the whole part alone: "10.000000" becomes "10.", then "10".
  char text[48];
  std::snprintf(text, sizeof text, "%.6f", points);
  std::string out = text;
  while (out.back() == '0') out.pop_back();
  if (out.back() == '.') out.pop_back();
  return out;
}

// "Weights drawn at random, each group's sum kept": a model's heading.
std::string ModelHeading(const RankAcceptability& model) {
  // There is no default case, so a compiler that checks switches over enums can report a model
  // added without its heading.
  switch (model.Model) {
    case SamplingModel::Weights: return "Weights drawn at random, each group's sum kept";
    case SamplingModel::Near:
      return "Weights drawn near the panel's own (\u00b1" + Spread(model.Spread) + " points), each group's sum kept";
    case SamplingModel::Files: return "Values files drawn again from the panel's, with repeats (a bootstrap)";
  }
  return "";
}

}  // namespace

std::string ModelDescription(const RankAcceptability& model) {
  switch (model.Model) {
    case SamplingModel::Weights: return "with the weights drawn at random, each group's sum kept";
    case SamplingModel::Near: return "with the weights drawn near the panel's own (\u00b1" + Spread(model.Spread) + " points)";
    case SamplingModel::Files: return "with the values files drawn again from the panel's, with repeats";
  }
  return "";
}

std::vector<std::string> AcceptabilityText(const Explanation& e, int width) {
  std::vector<std::string> out;
  if (e.Acceptability.empty() || e.Ranking.empty()) return out;
  auto wrapped = [&](const std::string& text, int indent, int hanging) {
    // The first line starts at indent, the following ones at indent + hanging: 2 and 4 put the
    // continuation of a model's heading in column 6.
    for (const std::string& line : WrapText(Spaces(indent) + text, width, indent + hanging)) out.push_back(line);
  };
  const RankAcceptability& first = e.Acceptability.front();
  out.push_back("");
  out.push_back("How often each option comes first when the weights or the files are drawn again");
  std::string heading = "(";  // appended to: GCC 12 warns wrongly of "(" + text
  heading += CountText(first.Samples) + " samples of each kind, seed " + std::to_string(first.Seed) +
             "; each sample ranked as the ranking ranks; the standard error after the share of first places)";
  wrapped(heading, 2, 1);
  const int winner = e.Ranking[0].Option;
  // Two columns of figures stand at the right edge: at a width of 80 they take 32, which leaves 48
  // for the names.
  const int left = width - 2 * FigureWidth;
  for (const RankAcceptability& model : e.Acceptability) {
    out.push_back("");
    wrapped(ModelHeading(model) + ":", 2, 4);
    out.push_back(PadRight("", left, ' ') + PadLeft("first place", FigureWidth, ' ') + PadLeft("top two", FigureWidth, ' '));
    for (const RankingEntry& entry : e.Ranking) {
      const std::vector<double>& shares = model.Shares[static_cast<std::size_t>(entry.Option - 1)];
      // With a single option there is no second rank to read, and the first share is the whole
      // sum.
      const double topTwo = shares[0] + (shares.size() > 1 ? shares[1] : 0.0);
      // The sign takes two bytes for its one column.
      const std::string figures =
          PadLeft(ShareText(shares[0], model.Samples) + " \u00b1 " +
                      ShareErrorText(model.FirstError[static_cast<std::size_t>(entry.Option - 1)]),
                  FigureWidth + 1, ' ') +
          PadLeft(ShareText(topTwo, model.Samples), FigureWidth, ' ');
      const std::string name = CodePage437ToUtf8(e.OptionNames[static_cast<std::size_t>(entry.Option - 1)]);
      // Four columns of indent and at least one blank before the figures: at a width of 80 a name
      // may have 43 columns.
      const int room = left - 4 - 1;
      if (static_cast<int>(Utf8Columns(name)) <= room) {
        out.push_back("    " + name + Spaces(left - 4 - static_cast<int>(Utf8Columns(name))) + figures);
      } else {
        // A longer name gets lines of its own, and its figures follow on the next line in their
        // usual columns.
        wrapped(name, 4, 4);
        out.push_back(Spaces(left) + figures);
      }
    }
    const std::vector<double>& shares = model.Shares[static_cast<std::size_t>(winner - 1)];
    wrapped(CodePage437ToUtf8(e.OptionNames[static_cast<std::size_t>(winner - 1)]) + " comes first in " +
                ShareText(shares[0], model.Samples) + " of the samples " + ModelDescription(model) + ".",
            2, 2);
  }
  if (e.Files.size() == 1) wrapped("(Drawing the values files again needs two files or more.)", 2, 3);
  return out;
}
