#include "batch/explain_text.h"

#include <cmath>
#include <cstdio>

#include "batch/acceptability_text.h"
#include "batch/sensitivity_text.h"
#include "batch/text_wrap.h"
#include "engine/score_text.h"
#include "engine/values_check.h"
#include "model/text.h"
#include "platform/codepage.h"
#include "platform/file_name_text.h"

namespace {

constexpr int Width = 80;
constexpr int NumberWidth = 8;
// Weight changes listed in the text; JSON has them all.
constexpr std::size_t WeightChangesShown = 15;

// A score with the report's two decimals, without its blanks.
std::string Number(double value) { return TrimLeft(ScoreText(value)); }

// "#3": the option's column in the tables.
std::string OptionNumber(std::size_t option) {
  std::string number(1, '#');
  return number.append(std::to_string(option));
}

// Code page 437 in UTF-8: the glyphs of its bytes.
std::string U(const std::string& text) { return CodePage437ToUtf8(text); }

// Lines in UTF-8. Names and texts of the files come in code page 437 and are
// turned into UTF-8 as they are added; file names and the messages that name
// files are UTF-8 already (platform/file_name_text.h).
struct Page {
  const Explanation& Of;
  std::vector<std::string> Lines;

  void Add(const std::string& line = "") { AddUtf8(U(line)); }
  void AddUtf8(const std::string& line) { Lines.push_back(TrimRight(line)); }
  void Wrapped(const std::string& text, int indent = 0, int hanging = 2) {
    WrappedUtf8(U(text), indent, hanging);
  }
  void WrappedUtf8(const std::string& text, int indent = 0, int hanging = 2) {
    for (const std::string& line : WrapText(Spaces(indent) + text, Width, indent + hanging)) {
      AddUtf8(line);
    }
  }
  const Text& Name(int option) const { return Of.OptionNames[static_cast<std::size_t>(option - 1)]; }
  std::string Winner(int option) const { return option > 0 ? Name(option) : "(none)"; }

  // A label, then one number per option in columns #1, #2, ...; a label too
  // long for its place stands on a line of its own above the numbers.
  void NumberRow(const std::string& label, const std::vector<std::string>& numbers) {
    const int left = Width - NumberWidth * static_cast<int>(numbers.size());
    std::string row;
    for (const std::string& number : numbers) row += PadLeft(number, NumberWidth, ' ');
    if (static_cast<int>(label.size()) < left) {
      Add(PadRight(label, left, ' ') + row);
    } else {
      Wrapped(label, 0, 4);
      Add(Spaces(left) + row);
    }
  }
  void OptionHeader() {
    std::vector<std::string> heads;
    for (std::size_t i = 1; i <= Of.OptionNames.size(); ++i) heads.push_back(OptionNumber(i));
    NumberRow("", heads);
  }
};

std::vector<std::string> Numbers(const std::vector<double>& values) {
  std::vector<std::string> numbers;
  for (double value : values) numbers.push_back(Number(value));
  return numbers;
}

void RankingSection(Page& page) {
  const Explanation& e = page.Of;
  page.Add("Ranking");
  for (const RankingEntry& entry : e.Ranking) {
    page.Add(ReportLine(page.Name(entry.Option), entry.Score, entry.Exact));
  }
  if (e.Ranking.size() >= 2) {
    page.Wrapped(page.Name(e.Ranking[0].Option) + " leads " + page.Name(e.Ranking[1].Option) +
                 " by " + Number(e.Margin) + " points.");
  }
  page.Add("The tables below give the options by number:");
  for (std::size_t i = 0; i < e.OptionNames.size(); ++i) {
    page.Wrapped(OptionNumber(i + 1) + " " + e.OptionNames[i], 4);
  }
}

void FilesSection(Page& page) {
  const Explanation& e = page.Of;
  page.Add();
  page.Add("Files (" + Plural(static_cast<long long>(e.Files.size()), "values file", "values files") +
           ", in the order used)");
  page.OptionHeader();
  for (const FileExplanation& file : e.Files) {
    page.WrappedUtf8(NameInUtf8(file.File) + U(", owner \"" + file.Owner + "\", its own winner: " +
                                               page.Winner(file.Winner)),
                     2, 4);
    page.NumberRow("    score", Numbers(file.Scores));
    std::vector<std::string> zeros;
    for (std::int64_t count : file.Zeros) zeros.push_back(std::to_string(count));
    page.NumberRow("    leaves at 0", zeros);
    for (const std::string& warning : file.Warnings) page.WrappedUtf8("warning: " + warning, 4, 4);
  }
}

void ContributionsSection(Page& page) {
  const Explanation& e = page.Of;
  page.Add();
  page.Add(e.ContributionDepth == 1
               ? std::string("Contributions of the top-level features to the scores")
               : "Contributions to the scores, down to depth " +
                     std::to_string(e.ContributionDepth));
  page.Wrapped("(weight x score / 100, times the weights above, averaged over the files; "
               "under each feature its parts add up to it, the top level to the score)",
               2, 1);
  page.OptionHeader();
  std::vector<double> total(e.OptionNames.size(), 0.0);
  for (const Contribution& c : e.Contributions) {
    page.NumberRow(Spaces(2 * c.Depth) + c.Path.back() + " (" + std::to_string(c.Weight) + ")",
                   Numbers(c.Scores));
    if (c.Depth == 1) {
      for (std::size_t i = 0; i < total.size(); ++i) total[i] += c.Scores[i];
    }
  }
  page.NumberRow("  top level together", Numbers(total));
  if (!e.Separating.empty() && e.Ranking.size() >= 2) {
    const int first = e.Ranking[0].Option, second = e.Ranking[1].Option;
    double gap = 0;
    for (const Contribution& c : e.Contributions) {
      if (c.Path == e.Separating) {
        gap = c.Scores[static_cast<std::size_t>(first - 1)] -
              c.Scores[static_cast<std::size_t>(second - 1)];
      }
    }
    page.Wrapped(PathText(e.Separating) + " separates " + page.Name(first) + " from " +
                 page.Name(second) + " most: " + Number(gap) + " of the " + Number(e.Margin) +
                 " points between them.");
  }
}

void SpreadSection(Page& page) {
  const Explanation& e = page.Of;
  page.Add();
  page.Add("Spread of the file scores");
  page.NumberRow("  option", {"lowest", "highest", "mean", "sd"});
  for (const OptionSpread& s : e.Spread) {
    page.NumberRow("  " + OptionNumber(static_cast<std::size_t>(s.Option)) + " " + page.Name(s.Option),
                   Numbers({s.Min, s.Max, s.Mean, s.StandardDeviation}));
  }
  if (e.Ranking.empty()) return;
  const std::string winner = page.Name(e.Ranking[0].Option);
  if (e.Dissenting.empty()) {
    page.Wrapped("Every file has " + winner + " as its own winner.");
    return;
  }
  std::string names;
  for (const std::string& file : e.Dissenting) names += (names.empty() ? "" : ", ") + NameInUtf8(file);
  page.WrappedUtf8(U("Files whose own winner is not " + winner + ": ") + names + ".");
}

void RobustnessSection(Page& page) {
  const Explanation& e = page.Of;
  page.Add();
  page.Add("Robustness");
  if (e.Ranking.size() < 2) {
    page.Wrapped("  With one option there is nothing to change.", 2);
    return;
  }
  const int winner = e.Ranking[0].Option;
  page.Wrapped("Margin: " + Number(e.Margin) + " points between " + page.Name(winner) + " and " +
                   page.Name(e.Ranking[1].Option) + ".",
               2);
  if (!e.LeftOut.empty()) {
    page.Add("  Leaving one file out:");
    for (const LeaveOneOut& left : e.LeftOut) {
      page.WrappedUtf8("without " + NameInUtf8(left.File) + ": " + U(page.Winner(left.Winner)) +
                           (left.Winner == winner ? "" : " wins instead"),
                       4);
    }
  }
  page.Wrapped("Weight changes that change the winner (the nearest whole weight from 0 "
               "to 100, one feature at a time):",
               2);
  if (e.WeightChanges.empty()) {
    page.Wrapped("none: " + page.Name(winner) + " stays the winner at every weight from 0 to 100 "
                 "of every feature",
                 4);
  }
  for (std::size_t k = 0; k < e.WeightChanges.size() && k < WeightChangesShown; ++k) {
    const WeightChange& change = e.WeightChanges[k];
    page.Wrapped(PathText(change.Path) + ": " + std::to_string(change.Weight) + " -> " +
                     std::to_string(change.NewWeight) + ", " + page.Winner(change.Winner) +
                     " wins",
                 4);
  }
  if (e.WeightChanges.size() > WeightChangesShown) {
    page.Wrapped("and " + std::to_string(e.WeightChanges.size() - WeightChangesShown) +
                     " more, each a larger change (--format json lists them all)",
                 4);
  }
  page.Wrapped("The smallest changes of one value (one file, one leaf, one option, "
               "within 0 to 100) that change the winner:",
               2);
  if (e.ValueChanges.empty()) {
    page.Wrapped("none: " + page.Name(winner) + " stays the winner whatever one value from 0 to "
                 "100 is changed to",
                 4);
  }
  for (const ValueChange& change : e.ValueChanges) {
    page.WrappedUtf8(NameInUtf8(change.File) +
                         U(", " + PathText(change.Path) + ", " + page.Name(change.Option) + ": " +
                           std::to_string(change.Value) + " -> " + std::to_string(change.NewValue) +
                           ", " + page.Winner(change.Winner) + " wins"),
                     4);
  }
}

}  // namespace

std::string FormatExplanationText(const Explanation& explanation) {
  Page page{explanation, {}};
  RankingSection(page);
  FilesSection(page);
  ContributionsSection(page);
  SpreadSection(page);
  RobustnessSection(page);
  for (const std::string& line : SensitivityText(explanation, Width)) page.AddUtf8(line);
  for (const std::string& line : AcceptabilityText(explanation, Width)) page.AddUtf8(line);
  std::string out;
  for (const std::string& line : page.Lines) out += line + "\n";
  return out;
}
