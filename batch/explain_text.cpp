/*
 * Lays out an Explanation as lines of UTF-8 text for a terminal. A Page holds a reference to the
 * explanation and the text so far; the section functions read the one and append to the other, so
 * the order of their calls in FormatExplanationText is the order on the page. Text in code page
 * 437 must be converted exactly once: the plain methods of Page convert what they are given, the
 * Utf8 ones take it as it is, and a line that mixes both kinds converts its parts first. Sections
 * with figures gather a whole FigureTable before they append it.
 */
#include "batch/explain_text.h"

#include <algorithm>
#include <utility>

#include "batch/acceptability_text.h"
#include "batch/check_text.h"
#include "batch/figure_sums.h"
#include "batch/figure_table.h"
#include "batch/run_heading.h"
#include "batch/sensitivity_text.h"
#include "batch/text_wrap.h"
#include "batch/verdict_text.h"
#include "engine/score_text.h"
#include "engine/values_check.h"
#include "model/text.h"
#include "platform/codepage.h"
#include "platform/file_name_text.h"

namespace {

constexpr int Width = 80;
// Deeper features are indented no further, as on the page.
constexpr int DeepestIndent = 12;

// A figure with the report's two decimals, without blanks.
std::string Number(const Figure& figure) { return FigureText(figure); }

// "#3": the column of the option at rank 3 in the tables.
std::string RankNumber(std::size_t rank) {
  std::string text = "#";  // appended to: GCC 12 warns wrongly of "#" + text
  return text.append(std::to_string(rank));
}

// Code page 437 in UTF-8: the glyphs of its bytes.
std::string U(const std::string& text) { return CodePage437ToUtf8(text); }

// Lines in UTF-8. Names and texts of the files come in code page 437 and are
// turned into UTF-8 as they are added; file names and the messages that name
// files are UTF-8 already (platform/file_name_text.h).
// The page is written line by line into one text, each line without its
// trailing blanks.
struct Page {
  // Held by reference, so the explanation must outlive the page.
  const Explanation& Of;
  std::string Out;

  // Not for text that is UTF-8 already: its bytes above 127 would each be taken for a glyph and
  // converted again.
  void Add(const std::string& line = "") { AddUtf8(U(line)); }
  void AddUtf8(const std::string& line) { AppendLine(Out, line); }
  // `hanging` counts from `indent`: with 2 and 4 the text starts after 2 blanks and its further
  // lines after 6.
  void Wrapped(const std::string& text, int indent = 0, int hanging = 2) {
    WrappedUtf8(U(text), indent, hanging);
  }
  void WrappedUtf8(const std::string& text, int indent = 0, int hanging = 2) {
    AppendWrapped(Out, Spaces(indent) + text, Width, indent + hanging);
  }
  // A table of UTF-8 labels and lines.
  void Table(const FigureTable& table) { AppendTable(Out, table, Width); }
  // Options count from 1, so 0 must not come here: the index would wrap round to a huge one.
  // Winner tests for that first.
  const Text& Name(int option) const { return Of.OptionNames[static_cast<std::size_t>(option - 1)]; }
  std::string Winner(int option) const { return option > 0 ? Name(option) : "(none)"; }

  // Every table has a column per option in the ranking's order, #1 first.
  FigureTable RankedTable() const {
    FigureTable table;
    for (std::size_t k = 1; k <= Of.Ranking.size(); ++k) table.Heads.push_back(RankNumber(k));
    return table;
  }
  // A row of `table` with the scores in rank order.
  void RankedRow(FigureTable& table, std::string label, const std::vector<Figure>& scores) const {
    // `scores` is in option order and the row in rank order: with options 2, 3, 1 ranked in that
    // order, scores of 10, 30, 20 are written as 30, 20, 10. An option beyond the end of `scores`
    // gets an exact zero, so that the row still has a cell under every head.
    table.BeginRow(std::move(label));
    for (const RankingEntry& entry : Of.Ranking) {
      const std::size_t index = static_cast<std::size_t>(entry.Option - 1);
      table.AddFigure(Number(index < scores.size() ? scores[index] : Figure(0, {true, 0, 1})));
    }
  }
};

// A ranking line longer than the terminal continues on the next line, as
// the report's line does on the screen.
void AddReportLine(Page& page, const std::string& line) {
  // Cuts by bytes, which is right only before the conversion, while a byte is one glyph; in UTF-8
  // a cut could split a character. A line of 170 bytes gives pieces of 80, 80 and 10, one of
  // exactly 80 a single piece, and the test for 0 lets an empty line still give one line.
  for (std::size_t at = 0; at == 0 || at < line.size(); at += Width) {
    page.Add(line.substr(at, Width));
  }
}

void RankingSection(Page& page) {
  const Explanation& e = page.Of;
  page.Add("Ranking");
  for (const RankingEntry& entry : e.Ranking) {
    AddReportLine(page, ReportLine(page.Name(entry.Option), entry.Score.Real, entry.Score.Exact));
  }
  // A lead needs a second option. The figure is the explanation's own margin, not the difference
  // of the two rounded scores above it.
  if (e.Ranking.size() >= 2) {
    page.Wrapped(page.Name(e.Ranking[0].Option) + " leads " + page.Name(e.Ranking[1].Option) +
                 " by " + Number(e.Margin) + " points.");
  }
}

// What the tables' columns stand for, before the first of them.
void ColumnLegend(Page& page) {
  const Explanation& e = page.Of;
  page.Add("The tables below give the options in the order of the ranking:");
  for (const RankingEntry& entry : e.Ranking) {
    // The number here is the entry's Rank, while the heads of RankedTable count positions in
    // Ranking. The legend fits the columns as long as the entries stand in order with ranks 1, 2,
    // 3 and so on.
    page.Wrapped(RankNumber(static_cast<std::size_t>(entry.Rank)) + " " + page.Name(entry.Option), 4);
  }
}

// Passed to the verdict and disagreement texts as their function for names, and applied directly
// to the names in the lists below. It takes UTF-8, so names in code page 437 go through U first.
std::string Kept(const std::string& utf8) { return KeepTogether(utf8); }

void HeadingSection(Page& page) {
  const Explanation& e = page.Of;
  page.AddUtf8(TitleText(e));
  const std::string when = RunTimeText(e.RunTime);
  if (!when.empty()) page.AddUtf8("Explained on " + when);
  page.Add();
}

void VerdictSection(Page& page) {
  const Explanation& e = page.Of;
  page.WrappedUtf8("Verdict: " + VerdictHeadline(e, Kept));
  // The further lines of a reason start after 4 blanks, under its first word and not under the
  // dash.
  for (const std::string& reason : VerdictReasonTexts(e, Kept)) page.WrappedUtf8("- " + reason, 2, 2);
  page.Add();
}

void AgendaSection(Page& page) {
  const Explanation& e = page.Of;
  // Either list alone is enough for the heading; with both empty the section leaves nothing, not
  // even its blank line.
  if (e.Disagreement.empty() && e.Unrated.empty()) return;
  page.Add();
  page.Add("Where the panel disagrees");
  if (!e.Disagreement.empty()) {
    page.Wrapped("(the cells worth discussing, a leaf and an option each, most at stake first: how far the "
                 "option's score, and so the margin, moves between every evaluator at the lowest value and every "
                 "evaluator at the highest)",
                 2, 1);
  }
  for (const DisagreementCell& cell : e.Disagreement) page.WrappedUtf8(DisagreementText(e, cell, Kept), 2, 4);
  if (e.Unrated.empty()) return;
  std::string names;
  for (std::size_t k = 0; k < e.Unrated.size(); ++k) {
    // The comma stays outside Kept, so that the list can break between names.
    names += (k > 0 ? ", " : "") + Kept(U(FeaturePathText(e, e.Unrated[k])));
  }
  page.WrappedUtf8("Not yet rated (every file holds 0 for every option): " + names + ".", 2, 4);
}

void FileListSection(Page& page) {
  const Explanation& e = page.Of;
  std::string list;
  for (std::size_t k = 0; k < e.Files.size(); ++k) {
    // A file and its owner are kept as one unit, but come in different encodings: the file name
    // goes through NameInUtf8, the owner through U.
    list += (k > 0 ? "; " : "") + Kept(NameInUtf8(e.Files[k].File) + " (" + U(e.Files[k].Owner) + ")");
  }
  page.Add();
  page.WrappedUtf8("Values files (and their owners): " + list + ".");
}

void FilesSection(Page& page) {
  const Explanation& e = page.Of;
  page.Add();
  page.Add("Files (" + Plural(static_cast<long long>(e.Files.size()), "values file", "values files") +
           ", in the order used)");
  // One table takes all the files, so their figures share the same columns, with the names and
  // warnings as text between the rows.
  FigureTable table = page.RankedTable();
  for (const FileExplanation& file : e.Files) {
    table.Text(NameInUtf8(file.File) +
                   U(", owner \"" + file.Owner + "\", its own winner: " + page.Winner(file.Winner)),
               2, 6);
    page.RankedRow(table, "    score", file.Scores);
    std::vector<std::string> zeros;
    for (const RankingEntry& entry : e.Ranking) {
      const std::size_t index = static_cast<std::size_t>(entry.Option - 1);
      // A missing count is written as 0, to keep the row as long as the heads.
      zeros.push_back(std::to_string(index < file.Zeros.size() ? file.Zeros[index] : 0));
    }
    table.Row("    leaves at 0", zeros);
    for (const std::string& warning : file.Warnings) table.Text("warning: " + warning, 4, 8);
  }
  for (const RecoveryFile& file : e.RecoveryFiles) table.Text(RecoveryFileLine(file), 2, 6);
  page.Table(table);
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
  FigureTable table = page.RankedTable();
  // One row more than the contributions, for the top level together.
  table.Lines.reserve(e.Contributions.size() + 1);
  table.Cells.reserve((e.Contributions.size() + 1) * e.Ranking.size());
  std::string label;
  for (const Contribution& c : e.Contributions) {
    // Depth 1 is indented by 2 blanks and depth 12 by 24, where it stays for anything deeper.
    const int indent = 2 * std::min(c.Depth, DeepestIndent);
    label.assign(static_cast<std::size_t>(indent), ' ');
    if (!c.Path.empty()) label += c.Path.back();
    label += " (";
    label += std::to_string(c.Weight);
    label += ')';
    page.RankedRow(table, U(label), c.Scores);
  }
  // The total is taken from the ranking's scores, not summed from the rows. Parts of 1.006 and
  // 1.006 show as 1.01 each, yet their total of 2.012 shows as 2.01; the note at the end of the
  // section is for such cases.
  std::vector<std::string> scores;
  for (const RankingEntry& entry : e.Ranking) scores.push_back(Number(entry.Score));
  table.Row("  top level together", scores);
  page.Table(table);
  const Separation separation = SeparationOf(e);
  // The sentence says what the winner gains, so a lead of zero or below gets none. Ranking[1] is
  // read without a check of its own, which relies on Known being set only where two options are
  // ranked.
  if (separation.Known && Below(Figure(0, {true, 0, 1}), separation.Lead)) {
    page.Wrapped(SeparationSentence(e, separation, PathText(e.Separating),
                                    page.Name(e.Ranking[0].Option), page.Name(e.Ranking[1].Option)));
  }
  if (!RoundedPartsAddUp(e, false)) page.Wrapped(std::string("(") + RoundingNote + ")", 0, 1);
}

void SpreadSection(Page& page) {
  const Explanation& e = page.Of;
  page.Add();
  page.Add("Spread of the file scores");
  FigureTable table;
  // The columns are statistics here and the options are the rows, so RankedTable does not serve.
  table.Heads = {"lowest", "highest", "mean", "sd"};
  table.HeadLabel = "  option";
  for (const RankingEntry& entry : e.Ranking) {
    // Spread is searched for each ranked option, which puts the rows in rank order whatever order
    // Spread has; an option without an entry there gets no row.
    for (const OptionSpread& s : e.Spread) {
      if (s.Option != entry.Option) continue;
      table.Row(U("  " + RankNumber(static_cast<std::size_t>(entry.Rank)) + " " + page.Name(s.Option)),
                {Number(s.Min), Number(s.Max), Number(s.Mean), Number(s.StandardDeviation)});
    }
  }
  page.Table(table);
  if (e.Ranking.empty()) return;
  const std::string winner = page.Name(e.Ranking[0].Option);
  if (e.Dissenting.empty()) {
    page.Wrapped("Every file has " + winner + " as its own winner.");
    return;
  }
  std::string names;
  for (const std::string& file : e.Dissenting) names += (names.empty() ? "" : ", ") + NameInUtf8(file);
  // Only the sentence with the winner's name is converted; the file names joined to it are UTF-8
  // already.
  page.WrappedUtf8(U("Files whose own winner is not " + winner + ": ") + names + ".");
}

void RobustnessSection(Page& page) {
  const Explanation& e = page.Of;
  page.Add();
  page.Add("Robustness");
  // Must come before the lines below, which read Ranking[0] and Ranking[1].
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
      // Where the winner stays the same, its name stands alone after the file.
      page.WrappedUtf8("without " + NameInUtf8(left.File) + ": " + U(page.Winner(left.Winner)) +
                           (left.Winner == winner ? "" : " wins instead"),
                       4);
    }
  }
  page.Add("  Weight changes: in their own section below.");
  page.Wrapped("The smallest changes of one value (one file, one leaf, one option, "
               "to a value from 0 to 100) that change the winner:",
               2);
  if (e.ValueChanges.empty()) {
    page.Wrapped("none: " + page.Name(winner) + " stays the winner whatever one value from 0 to "
                 "100 is changed to",
                 4);
  }
  for (const ValueChange& change : e.ValueChanges) {
    // Reads like "R17.VAL, L3, A: 150 -> 21, B wins". The old value may lie outside 0 to 100. The
    // file name stays out of U, being UTF-8 already.
    page.WrappedUtf8(NameInUtf8(change.File) +
                         U(", " + FeaturePathText(e, change.Feature) +
                           (IsUnrated(e, change.Feature) ? " (not yet rated)" : "") + ", " +
                           page.Name(change.Option) + ": " + std::to_string(change.Value) + " -> " +
                           std::to_string(change.NewValue) + ", " + page.Winner(change.Winner) + " wins"),
                     4);
  }
}

}  // namespace

std::string FormatExplanationText(const Explanation& explanation, bool brief) {
  Page page{explanation, {}};
  // Room for the lines the tables give, most of the page, so that a long
  // page is not copied as it grows.
  const std::size_t lines = explanation.Contributions.size() + 7 * explanation.Files.size() +
                            4 * explanation.Ranking.size() + 160;
  // An estimate in bytes, with one more per line for its break: 100 contributions, 5 files and 4
  // options give 100 + 35 + 16 + 160 = 311 lines, or 25191 bytes. A longer page still grows as it
  // needs.
  page.Out.reserve(lines * (Width + 1));
  HeadingSection(page);
  VerdictSection(page);
  RankingSection(page);
  AgendaSection(page);
  FileListSection(page);
  // A member of a local object is not moved by a plain return, so without the move the whole text
  // would be copied.
  if (brief) return std::move(page.Out);
  page.Add();
  page.Add("The details follow, a section under each heading.");
  ColumnLegend(page);
  FilesSection(page);
  ContributionsSection(page);
  SpreadSection(page);
  RobustnessSection(page);
  // These two sections come as finished lines, already laid out for the width, and are added
  // without wrapping or conversion.
  for (const std::string& line : SensitivityText(explanation, Width)) page.AddUtf8(line);
  for (const std::string& line : AcceptabilityText(explanation, Width)) page.AddUtf8(line);
  return std::move(page.Out);
}
