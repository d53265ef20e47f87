/*
 * Builds the page that explains a ranking, as one string of HTML with its styles inside.
 * FormatExplanationHtml is the way in: it writes the head, then appends the sections in reading
 * order, each built by a function that only reads the Explanation and returns a fragment. Many of
 * these return an empty string when their data is empty, so a section drops out without a check in
 * the caller. The ranking sets the order of the option columns, while options themselves are
 * numbered from 1, so per-option lists are read at the option's number less one.
 */
#include "batch/explain_html.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "batch/acceptability_chart.h"
#include "batch/figure_sums.h"
#include "batch/page_text.h"
#include "batch/ranking_chart.h"
#include "batch/run_heading.h"
#include "batch/sensitivity_chart.h"
#include "batch/sensitivity_text.h"
#include "batch/verdict_text.h"
#include "engine/score_text.h"
#include "model/text.h"
#include "platform/codepage.h"
#include "platform/file_name_text.h"

namespace {

// ---------------------------------------------------------------- verdict

const Figure Zero(0, {true, 0, 1});

// Beside a feature nobody has rated yet, whose changes rest on no value.
std::string UnratedFlag(const Explanation& explanation, std::int32_t feature) {
  // The blank before the span belongs to the result, so callers append it straight after a path,
  // and a rated feature leaves no stray blank behind.
  return IsUnrated(explanation, feature) ? " <span class=\"flag\">not yet rated</span>" : "";
}


// Keeps a real lead from being printed as none: a margin of 0.001 would read "0.00 points", as if
// the options were tied, so it becomes "less than 0.01 points". A margin of exactly zero still
// comes out as "0.00 points"; Leader handles that case before it calls this.
std::string MarginText(const Figure& margin) {
  if (Below(Zero, margin) && Number(margin) == "0.00") return "less than 0.01 points";
  return Number(margin) + " points";
}

// Builds the sentence from the first two entries of the ranking, so the ranking must already be
// sorted with the winner in front. Empty and single-entry rankings return early, because
// everything after them reads ranking[1].
std::string Leader(const Explanation& explanation) {
  const std::vector<RankingEntry>& ranking = explanation.Ranking;
  if (ranking.empty()) return "There are no options to rank.";
  const std::string first = "<strong>" + OptionHtml(explanation, ranking[0].Option) + "</strong>";
  if (ranking.size() == 1) {
    return first + " is the only option, with " + ScoreHtml(ranking[0]) + " points.";
  }
  const std::string second = "<strong>" + OptionHtml(explanation, ranking[1].Option) + "</strong>";
  std::string out;
  // A tie needs both tests. The printed text alone would also call a lead of 0.001 a tie, so the
  // second test asks whether the margin is really above zero; such a lead goes to the other branch
  // and its "less than 0.01 points".
  if (Number(explanation.Margin) == "0.00" && !Below(Zero, explanation.Margin)) {
    out = first + " and " + second + " are tied at " + ScoreHtml(ranking[0]) + " points; " +
          first + " is ranked first.";
  } else {
    out = first + " wins with " + ScoreHtml(ranking[0]) + " points, " +
          MarginText(explanation.Margin) + " ahead of " + second + ".";
  }
  // The lead of the separating feature has a sign: above zero it speaks for the winner, below zero
  // for the runner-up. When it is unknown or exactly zero, neither branch applies and the sentence
  // about the feature is left out.
  const Separation separation = SeparationOf(explanation);
  const std::string feature = "<strong>" + PathHtml(explanation.Separating) + "</strong>";
  if (separation.Known && Below(Zero, separation.Lead)) {
    out += " " + SeparationSentence(explanation, separation, feature,
                                    OptionHtml(explanation, ranking[0].Option),
                                    OptionHtml(explanation, ranking[1].Option));
  } else if (separation.Known && Below(separation.Lead, Zero)) {
    // Here the feature that separates the two most works against the winner. The lead is negated
    // so that the reader sees a positive number: a lead of -1.5 reads as 1.50 points in favour of
    // the second option.
    out += " " + feature + " separates them most, by " + Number(-separation.Lead) +
           " points in favour of " + second + ".";
  }
  return out;
}

// The verdict first: its class in a headline, the reasons that decide it,
// then the leader's score and lead.
std::string Strong(const std::string& utf8) { return "<strong>" + BreakableHtml(utf8) + "</strong>"; }
// The plain counterpart of Strong, for names inside the reasons and the agenda's cells. Both have
// the signature that the verdict and disagreement texts call for each name, and both must return
// finished HTML, because their results are not escaped again here.
std::string Titled(const std::string& utf8) { return BreakableHtml(utf8); }

// The words of the verdict's texts are escaped by the names' style; the
// words around them are plain ASCII with nothing to escape.
std::string VerdictBlock(const Explanation& explanation) {
  // Indexed by the numeric value of the verdict's class, so these names must stay in the order of
  // that enumeration, and a class added there needs an entry here or the index runs past the end.
  // The names are also the CSS classes that colour the block's left border.
  const char* const classes[] = {"clear", "likely", "close"};
  std::string out = "<section class=\"verdict " + std::string(classes[static_cast<int>(explanation.Verdict.Class)]) +
                    "\"><p class=\"headline\">" + VerdictHeadline(explanation, Strong) + "</p>";
  // Without a ranking there is nothing to give reasons for, so the block closes after its
  // headline.
  if (explanation.Ranking.empty()) return out + "</section>";
  const std::vector<std::string> reasons = VerdictReasonTexts(explanation, Titled);
  // The list is opened only when there is a reason to put in it, which keeps an empty list and its
  // margins off the page.
  if (!reasons.empty()) {
    out += "<ul class=\"reasons\">";
    for (const std::string& reason : reasons) out += "<li>" + reason + "</li>";
    out += "</ul>";
  }
  return out + "<p class=\"leader\">" + Leader(explanation) + "</p></section>";
}

// ---------------------------------------------------------------- agenda

// Red of a spread from 0 to 100 points.
std::string HeatColour(int range) {
  // The share becomes an opacity from 0.08 to 0.80, so a spread of 0 still gets a faint tint and
  // the figure on the darkest cell stays readable. A spread of 50 gives 0.08 + 0.72 * 0.5 = 0.44.
  // Clamping keeps a range outside 0 to 100 from leaving that scale.
  const double share = std::clamp(range, 0, 100) / 100.0;
  return "rgba(179,38,30," + Fixed(0.08 + 0.72 * share, 2) + ")";
}

// One row per leaf and one column per option. The list of options is taken from the ranking once
// and used for both the headings and the cells, so the two cannot fall out of step.
std::string SpreadMapTable(const Explanation& explanation) {
  if (explanation.SpreadMap.empty()) return "";
  const std::vector<int> options = [&] {
    std::vector<int> list;
    for (const RankingEntry& entry : explanation.Ranking) list.push_back(entry.Option);
    return list;
  }();
  // The limit of 5 is the same as RoomyOptions, which is declared further down; the two need to
  // change together for this table to shrink at the same point as the others.
  std::string out = "<div class=\"keep\"><h3>Spread of the values, leaf by option</h3><table class=\"data heat" +
                    std::string(options.size() <= 5 ? "" : " many") + "\"><thead><tr><th>Leaf</th>";
  for (std::size_t k = 0; k < options.size(); ++k) {
    out += "<th class=\"num opt\">" + OptionHtml(explanation, options[k]) + "</th>";
  }
  out += "</tr></thead><tbody>";
  for (const SpreadRow& row : explanation.SpreadMap) {
    out += "<tr><td>" + PathHtml(explanation, row.Feature) + UnratedFlag(explanation, row.Feature) + "</td>";
    for (int option : options) {
      // The ranges are stored by option number, not by rank: option 3 reads Ranges[2] wherever its
      // column stands. A row too short for the option shows 0, and so does an option number of 0,
      // since -1 cast to size_t becomes a huge index that fails the test.
      const int range = static_cast<std::size_t>(option - 1) < row.Ranges.size() ? row.Ranges[option - 1] : 0;
      out += "<td class=\"num\" style=\"background:" + HeatColour(range) + "\">" + std::to_string(range) + "</td>";
    }
    out += "</tr>";
  }
  out += "</tbody></table><p class=\"caption\">Each cell: the highest value any evaluator gave, less the lowest; "
         "the deeper the red, the wider apart they are.";
  return out + "</p></div>";
}

// The section exists for cells to discuss or for unrated features. With neither, it is dropped
// whole, and the spread map goes with it even if that has rows.
std::string AgendaSection(const Explanation& explanation) {
  if (explanation.Disagreement.empty() && explanation.Unrated.empty()) return "";
  std::string out = "<section class=\"agenda\"><h2>Where the panel disagrees</h2>";
  if (!explanation.Disagreement.empty()) {
    out += "<p class=\"caption\">The cells worth discussing, most at stake first: how far the option's score, "
           "and so the margin, would move between every evaluator at the lowest value and every evaluator at "
           "the highest (the weights down to the leaf times the range).</p><ol class=\"cells\">";
    // The cells are written in the order they arrive, and the caption promises the most at stake
    // first, so the list must come sorted.
    for (const DisagreementCell& cell : explanation.Disagreement) {
      out += "<li>" + DisagreementText(explanation, cell, Titled) + "</li>";
    }
    out += "</ol>";
  }
  if (!explanation.Unrated.empty()) {
    out += "<p class=\"unrated\"><strong>Not yet rated</strong> (every file holds 0 for every option): ";
    for (std::size_t k = 0; k < explanation.Unrated.size(); ++k) {
      out += (k > 0 ? ", " : "") + PathHtml(explanation, explanation.Unrated[k]);
    }
    out += ".</p>";
  }
  return out + SpreadMapTable(explanation) + "</section>";
}

// How sure the ranking is, in a few sentences from the robustness figures.
std::string Sureness(const Explanation& explanation) {
  // The panel's winner is the yardstick for the files left out below; LeaveOneOutTable compares
  // with the same one, so the count given here matches the rows flagged there.
  const int winner = PanelWinner(explanation);
  std::string out;
  if (!explanation.LeftOut.empty()) {
    std::size_t changes = 0;
    const LeaveOneOut* example = nullptr;
    for (const LeaveOneOut& left : explanation.LeftOut) {
      if (left.Winner != winner) {
        ++changes;
        // Only the first file that changes the winner is kept, to be named in the sentence; later
        // ones are just counted.
        if (example == nullptr) example = &left;
      }
    }
    if (changes == 0) {
      out += "<li>Leaving out any one values file keeps the same winner.</li>";
    } else {
      out += "<li>Without " + FileHtml(example->File) + ", " + OptionHtml(explanation, example->Winner) +
             " would win";
      // The named file is taken off the count: if leaving out any of three files changes the
      // winner, the text names the first and speaks of 2 others.
      if (changes > 1) {
        out += "; leaving out any one of " + std::to_string(changes - 1) + " other files changes the winner too";
      }
      out += ".</li>";
    }
  }
  // With a single option no change could produce another winner, so these sentences would say
  // nothing.
  if (explanation.Ranking.size() > 1) {
    // Only the absence of a change is told here. When there are weight changes, WeightTable lists
    // them further down the same section.
    if (explanation.WeightChanges.empty()) {
      out += "<li>No single weight, set anywhere from 0 to 100, changes the winner.</li>";
    }
    if (explanation.ValueChanges.empty()) {
      out += "<li>No single value, set anywhere from 0 to 100, changes the winner.</li>";
    } else {
      // The front entry is presented as the smallest change, and nothing here sorts the list, so
      // it must arrive with the smallest change first.
      const ValueChange& change = explanation.ValueChanges.front();
      out += "<li>The smallest value change that changes the winner: " + FileHtml(change.File) +
             ", " + PathHtml(explanation, change.Feature) + UnratedFlag(explanation, change.Feature) + " for " +
             OptionHtml(explanation, change.Option) +
             " from " + std::to_string(change.Value) + " to " + std::to_string(change.NewValue) +
             " (then " + OptionHtml(explanation, change.Winner) + " wins).</li>";
    }
  }
  // The items are collected bare and wrapped only at the end, so that no sentence at all means no
  // list either.
  return out.empty() ? "" : "<ul class=\"sure\">" + out + "</ul>";
}

// ---------------------------------------------------------------- tables

// The options in ranking order: the column order of every table.
std::vector<int> RankedOptionNumbers(const Explanation& explanation) {
  std::vector<int> options;
  for (const RankingEntry& entry : explanation.Ranking) options.push_back(entry.Option);
  return options;
}

// An option's name for a column heading, after its place in the ranking
// as the text numbers its columns; a long name may break (BreakableHtml),
// so that it cannot widen the table past the page.
std::string HeadingHtml(const Explanation& explanation, int rank, int option) {
  const std::string place = "<span class=\"place\">#" + std::to_string(rank) + "</span>";
  // Option numbers start at 1, so a number outside the stored names falls back to OptionHtml
  // instead of indexing past them. The names are held in code page 437 and must be converted to
  // UTF-8, the page's charset, before they are made into HTML.
  if (option < 1 || option > static_cast<int>(explanation.OptionNames.size())) {
    return place + OptionHtml(explanation, option);
  }
  return place + BreakableHtml(CodePage437ToUtf8(explanation.OptionNames[option - 1]));
}

// The place printed is simply the position in the list, so callers must pass the options in
// ranking order, as RankedOptionNumbers returns them. Any other order would put wrong places on
// the headings.
std::string OptionHeaders(const Explanation& explanation, const std::vector<int>& options) {
  std::string out;
  for (std::size_t k = 0; k < options.size(); ++k) {
    out += "<th class=\"num opt\">" + HeadingHtml(explanation, static_cast<int>(k + 1), options[k]) + "</th>";
  }
  return out;
}

// More options than this leave no room beside their columns: the tables set
// their figures smaller, and a file's own winner and warnings go on a line
// under its scores.
constexpr std::size_t RoomyOptions = 5;

// Writes one cell per option in the order given, which must be the order passed to OptionHeaders
// for the same table, or scores end up under the wrong names.
std::string FileScoreCells(const FileExplanation& file, const std::vector<int>& options) {
  std::string out;
  for (int option : options) {
    out += "<td class=\"num\">" + Number(ScoreOf(file.Scores, option));
    // The counts of zeros are stored by option number less one. With Zeros holding 0 and 3, option
    // 2's cell gets "3 at 0" under its score and option 1's gets no note; a list too short for the
    // option adds no note either.
    const std::size_t index = static_cast<std::size_t>(option - 1);
    if (index < file.Zeros.size() && file.Zeros[index] > 0) {
      out += "<span class=\"zeros\">" + std::to_string(file.Zeros[index]) + " at 0</span>";
    }
    out += "</td>";
  }
  return out;
}

// Has two layouts. Up to RoomyOptions options, each file is one row with columns for its own
// winner and its warnings. Beyond that, those two move to a second row under the scores, and the
// table is set smaller.
std::string FilesSection(const Explanation& explanation) {
  const std::vector<int> options = RankedOptionNumbers(explanation);
  const int winner = PanelWinner(explanation);
  const bool roomy = options.size() <= RoomyOptions;
  std::string out = "<section class=\"files\"><h2>Values files</h2>";
  if (explanation.Files.empty()) return out + "<p class=\"none\">No values files.</p></section>";
  // The roomy layout opens a single tbody here and closes it after the loop. The crowded one opens
  // none, because each file brings its own; opening and closing must follow the same test or the
  // markup no longer nests.
  out += std::string(roomy ? "<table class=\"data\">" : "<table class=\"data many\">") +
         "<thead><tr><th>File</th><th>Owner</th>" + OptionHeaders(explanation, options) +
         (roomy ? "<th>Own winner</th><th>Warnings</th>" : "") + "</tr></thead>" + (roomy ? "<tbody>" : "");
  for (const FileExplanation& file : explanation.Files) {
    const bool dissents = file.Winner != winner;
    std::string winnerHtml = OptionHtml(explanation, file.Winner) +
                             (dissents ? " <span class=\"flag\">differs</span>" : "");
    std::string warningsHtml;
    for (const std::string& warning : file.Warnings) warningsHtml += "<div>" + PlainHtml(warning) + "</div>";
    // The row is left open on purpose: the roomy branch still adds two cells to it before closing
    // it, while the crowded branch closes it at once.
    const std::string row = "<tr" + std::string(dissents ? " class=\"dissent\"" : "") + "><td class=\"file\">" +
                            FileHtml(file.File) + "</td><td>" + KeptNameHtml(file.Owner) + "</td>" +
                            FileScoreCells(file, options);
    if (roomy) {
      if (warningsHtml.empty()) warningsHtml = "<span class=\"none\">none</span>";
      out += row + "<td class=\"winner\">" + winnerHtml + "</td><td class=\"warn\">" + warningsHtml + "</td></tr>";
    } else {
      // Both rows of a file share a tbody of class "keep", which stops a page break from parting
      // them in print. The second row has an empty cell under File and one spanning Owner and the
      // options: with 8 options the table has 10 columns, so the span is 9.
      out += "<tbody class=\"keep\">" + row + "</tr><tr" + (dissents ? " class=\"dissent\"" : "") +
             "><td></td><td class=\"more warn\" colspan=\"" + std::to_string(options.size() + 1) +
             "\">Own winner: " + winnerHtml + warningsHtml + "</td></tr></tbody>";
    }
  }
  if (roomy) out += "</tbody>";
  out += "</table><p class=\"caption\">Each file's own score per option; "
         "\xE2\x80\x9CN at 0\xE2\x80\x9D counts the leaves still at 0 for that option.";
  // These names come from a list made elsewhere, while the rows above are marked by comparing each
  // file's winner with the panel's. The two have to agree for the caption to match the highlighted
  // rows.
  if (!explanation.Dissenting.empty()) {
    out += " Own winner differs from the panel's: ";
    for (std::size_t k = 0; k < explanation.Dissenting.size(); ++k) {
      out += (k > 0 ? ", " : "") + FileHtml(explanation.Dissenting[k]);
    }
    out += ".";
  }
  return out + "</p></section>";
}

// Shows how far the files' scores for an option lie apart, with the options as rows in ranking
// order.
std::string SpreadSection(const Explanation& explanation) {
  if (explanation.Spread.empty()) return "";
  std::string out =
      "<section class=\"spread keep\"><h2>Agreement of the values files</h2><table class=\"data\">"
      "<thead><tr><th>Option</th><th class=\"num\">Lowest</th><th class=\"num\">Highest</th>"
      "<th class=\"num\">Mean</th><th class=\"num\">Std. deviation</th></tr></thead><tbody>";
  for (int option : RankedOptionNumbers(explanation)) {
    for (const OptionSpread& spread : explanation.Spread) {
      // The spreads need not be in ranking order, so the list is searched for each ranked option.
      // An option without a spread gets no row.
      if (spread.Option != option) continue;
      out += "<tr><td>" + OptionHtml(explanation, option) + "</td><td class=\"num\">" +
             Number(spread.Min) + "</td><td class=\"num\">" + Number(spread.Max) +
             "</td><td class=\"num\">" + Number(spread.Mean) + "</td><td class=\"num\">" +
             Number(spread.StandardDeviation) + "</td></tr>";
    }
  }
  return out + "</tbody></table></section>";
}

// Breaks the averaged score down by feature, one row each in the order the contributions arrive,
// which has to put a feature's parts beneath it for the indentation to read as a tree. The foot
// repeats the scores so that the columns can be checked against them.
std::string ContributionsSection(const Explanation& explanation) {
  if (explanation.Contributions.empty() || explanation.Ranking.empty()) return "";
  const std::vector<int> options = RankedOptionNumbers(explanation);
  // The last column needs a first and a second option. The same flag guards its heading, its cells
  // and its foot, and so also the reading of options[1].
  const bool lead = options.size() > 1;
  std::string out = std::string("<section class=\"contrib\"><h2>Contributions</h2><table class=\"data") +
                    (options.size() <= RoomyOptions ? "" : " many") + "\"><thead><tr>"
                    "<th>Feature</th><th class=\"num\">Weight</th>" + OptionHeaders(explanation, options);
  // The escapes are the UTF-8 bytes of a minus sign. The blank after them also ends the last
  // escape: a hex escape takes in every hex digit that follows, so a 2 directly behind it would
  // become part of it.
  if (lead) out += "<th class=\"num\">1st \xE2\x88\x92 2nd</th>";
  out += "</tr></thead><tbody>";
  for (const Contribution& contribution : explanation.Contributions) {
    const bool separating = contribution.Path == explanation.Separating;
    // The top level has depth 1 and no indent. Depth 3 gives 2 steps and a padding of 0.4 + 1.1 *
    // 2 = 2.6em; the limit of 12 steps caps it at 13.6em, so a deep tree cannot push the names
    // across the table.
    const int indent = std::clamp(contribution.Depth - 1, 0, 12);
    // Only the last part of the path is printed, because the indent already shows what it belongs
    // to.
    out += "<tr" + std::string(separating ? " class=\"decides\"" : "") + "><td style=\"padding-left:" +
           Fixed(0.4 + 1.1 * indent, 1) + "em\">" +
           KeptNameHtml(contribution.Path.empty() ? Text() : contribution.Path.back()) +
           "</td><td class=\"num\">" + std::to_string(contribution.Weight) + "</td>";
    for (int option : options) out += "<td class=\"num\">" + Number(ScoreOf(contribution.Scores, option)) + "</td>";
    if (lead) {
      // The scores are subtracted first and rounded for print afterwards, so this figure can
      // differ in its last digit from the difference of the two cells printed beside it.
      out += "<td class=\"num lead\">" +
             Number(ScoreOf(contribution.Scores, options[0]) - ScoreOf(contribution.Scores, options[1])) +
             "</td>";
    }
    out += "</tr>";
  }
  out += "</tbody><tfoot><tr><th>Score</th><td></td>";
  for (const RankingEntry& entry : explanation.Ranking) out += "<th class=\"num\">" + ScoreHtml(entry) + "</th>";
  if (lead) out += "<th class=\"num\">" + Number(explanation.Margin) + "</th>";
  out += "</tr></tfoot></table><p class=\"caption\">Each feature's share of the averaged score, in points; "
         "under each feature its parts add up to it, the features at the top to the score";
  if (!explanation.Separating.empty()) out += "; the highlighted row separates the first two options most";
  out += ".";
  // Figures rounded one by one may not add up to their rounded sum, which would look like a
  // mistake in the table; the note is added only when that happens.
  if (!RoundedPartsAddUp(explanation, lead)) out += std::string(" ") + RoundingNote;
  return out + "</p></section>";
}

// Lists each file with the winner that remains without it, and flags the rows where that is not
// the panel's winner.
std::string LeaveOneOutTable(const Explanation& explanation) {
  if (explanation.LeftOut.empty()) return "";
  const int winner = PanelWinner(explanation);
  std::string out = "<div class=\"keep\"><h3>Leave one out</h3><table class=\"data narrow\"><thead><tr>"
                    "<th>File left out</th><th>Winner without it</th></tr></thead><tbody>";
  for (const LeaveOneOut& left : explanation.LeftOut) {
    const bool changes = left.Winner != winner;
    out += "<tr" + std::string(changes ? " class=\"dissent\"" : "") + "><td class=\"file\">" +
           FileHtml(left.File) + "</td><td>" + OptionHtml(explanation, left.Winner) +
           (changes ? " <span class=\"flag\">changes</span>" : "") + "</td></tr>";
  }
  return out + "</tbody></table></div>";
}

// One row per feature with both ways of changing its weight side by side.
std::string WeightTable(const Explanation& explanation) {
  // Each joined row holds a pointer for either way of changing the weight. A null pointer means
  // that way has no change to show, so both must be tested before use.
  const std::vector<WeightRow> rows = JoinedWeightRows(explanation);
  if (rows.empty()) return "";
  std::string out = "<div class=\"keep\"><h3>Weight changes that change the winner</h3>";
  out += "<table class=\"data weights\"><thead><tr><th>Feature</th><th class=\"num\">Weight</th>"
         "<th>Alone <span class=\"how\">(the other weights stay, the group\xE2\x80\x99s sum changes): the nearest "
         "whole weight</span></th>"
         "<th>Within its group <span class=\"how\">(the other weights rescaled, the sum stays)</span></th>"
         "</tr></thead><tbody>";
  // Keeps the front of the list only. The caption's "nearest change first" and the later "none of
  // them nearer" both hold only if the rows arrive in that order, as they are not sorted here.
  const std::size_t shown = std::min(rows.size(), WeightRowsShown);
  for (std::size_t k = 0; k < shown; ++k) {
    const WeightRow& row = rows[k];
    out += "<tr><td>" + PathHtml(explanation, row.Feature) +
           UnratedFlag(explanation, row.Feature) + "</td><td class=\"num\">" + std::to_string(row.Weight) + "</td><td>";
    if (row.Alone != nullptr) {
      // The plus sign is written by hand, since to_string gives a sign to negative numbers only:
      // from 30 to 45 reads "at 45 (+15)", from 30 to 20 "at 20 (-10)".
      const int step = row.Alone->NewWeight - row.Alone->Weight;
      out += "at " + std::to_string(row.Alone->NewWeight) + " (" + (step > 0 ? "+" : "") + std::to_string(step) +
             "): " + OptionHtml(explanation, row.Alone->Winner) + " wins";
    } else {
      out += "<span class=\"none\">none from 0 to 100</span>";
    }
    out += "</td><td>";
    if (row.Group != nullptr) {
      // GroupFlipText is treated as plain text and escaped here, unlike OptionHtml, whose result
      // is already HTML and would show its tags if it were escaped again.
      out += EscapeHtml(GroupFlipText(explanation, *row.Group)) + " of " + std::to_string(row.Group->Sum) + ": " +
             OptionHtml(explanation, row.Group->FlipWinner) + " wins";
    } else {
      out += "<span class=\"none\">none</span>";
    }
    out += "</td></tr>";
  }
  out += "</tbody></table><p class=\"caption\">Nearest change first. The plots below draw the column "
         "\xE2\x80\x9Cwithin its group\xE2\x80\x9D.";
  if (rows.size() > shown) {
    out += " And " + std::to_string(rows.size() - shown) + " more features, none of them nearer (--format json "
           "lists every change).";
  }
  return out + "</p></div>";
}

// Lists the value changes in the order they arrive, so its first row is the change that Sureness
// quotes as the smallest.
std::string ValueTable(const Explanation& explanation) {
  if (explanation.ValueChanges.empty()) return "";
  std::string out = "<div class=\"keep\"><h3>Value changes</h3>";
  out += "<table class=\"data\"><thead><tr><th>File</th><th>Leaf</th><th>Option</th>"
         "<th class=\"num\">Value</th><th class=\"num\">New value</th><th>Winner then</th></tr></thead><tbody>";
  for (const ValueChange& change : explanation.ValueChanges) {
    out += "<tr><td class=\"file\">" + FileHtml(change.File) + "</td><td>" + PathHtml(explanation, change.Feature) +
           UnratedFlag(explanation, change.Feature) + "</td><td>" + OptionHtml(explanation, change.Option) + "</td><td class=\"num\">" +
           std::to_string(change.Value) + "</td><td class=\"num\">" + std::to_string(change.NewValue) +
           "</td><td>" + OptionHtml(explanation, change.Winner) + "</td></tr>";
  }
  return out + "</tbody></table></div>";
}

// Needs two options, since a margin and a change of winner mean nothing with fewer. The sentences
// come before the tables that bear them out, and a table without rows returns an empty string and
// leaves no heading behind.
std::string RobustnessSection(const Explanation& explanation) {
  if (explanation.Ranking.size() < 2) return "";
  std::string out = "<section class=\"robust\"><h2>How sure the ranking is</h2>";
  out += "<table class=\"data margin keep\"><tbody><tr><th>Margin between first and second</th>"
         "<td class=\"num\">" + Number(explanation.Margin) + " points</td></tr></tbody></table>";
  out += Sureness(explanation);
  return out + LeaveOneOutTable(explanation) + WeightTable(explanation) + ValueTable(explanation) +
         "</section>";
}

// ---------------------------------------------------------------- page

const char* const Style = R"CSS(
@page { size: A4; margin: 14mm 13mm 15mm; }
* { box-sizing: border-box; }
html { -webkit-print-color-adjust: exact; print-color-adjust: exact; }
body { margin: 0; background: #eef0f3; color: #1d2430;
  font: 10pt/1.45 "Helvetica Neue", Helvetica, Arial, "Liberation Sans", "DejaVu Sans", sans-serif;
  font-variant-numeric: tabular-nums; }
main { max-width: 184mm; margin: 8mm auto; padding: 10mm 11mm; background: #fff;
  box-shadow: 0 1px 4px rgba(0,0,0,.15); overflow-wrap: normal; }
header { border-bottom: 2px solid #1d2430; padding-bottom: 3mm; margin-bottom: 4mm; }
h1 { font-size: 17pt; margin: 0 0 1mm; letter-spacing: .01em; }
.sub { color: #5b6573; font-size: 9pt; margin: 0; }
.verdict { margin: 0 0 2mm; padding: 2.5mm 3.5mm; background: #f3f6fa; border-left: 4px solid #4e79a7; }
.verdict.likely { border-left-color: #e0a030; }
.verdict.close { border-left-color: #b3261e; background: #fbf2f1; }
.verdict .headline { font-size: 13pt; line-height: 1.4; font-weight: 600; margin: 0 0 1.5mm; }
.verdict .reasons { margin: 0 0 1.5mm; padding-left: 5mm; font-size: 10.5pt; }
.verdict .reasons li { margin: .4mm 0; }
.verdict .leader { margin: 0; font-size: 9.5pt; color: #3a4350; }
h2 { font-size: 12pt; margin: 6mm 0 2mm; padding-bottom: 1mm; border-bottom: 1px solid #c9ced6;
  break-after: avoid; }
h3 { font-size: 10pt; margin: 4mm 0 1.5mm; break-after: avoid; }
table { border-collapse: collapse; width: 100%; overflow-wrap: normal; }
th { text-align: left; font-weight: 600; color: #3a4350; }
.num { text-align: right; white-space: nowrap; }
.chart td, .chart th { padding: 0 1.5mm; vertical-align: middle; }
.chart th { font-size: 8.5pt; padding-bottom: .5mm; }
.chart td { border-top: 1px solid #eceff3; }
.chart .rank { width: 6mm; color: #5b6573; text-align: right; }
.chart .name { width: 36mm; }
.chart .plot { width: auto; padding: 0; }
.chart .score { width: 14mm; font-weight: 600; }
.chart tr.first .name, .chart tr.first .score { font-weight: 700; }
.chart svg { display: block; width: 100%; height: auto; }
svg text { font-size: 9.5px; fill: #5b6573; text-anchor: middle; }
line.grid { stroke: #e3e6eb; stroke-width: 1; }
line.zero { stroke: #7c8592; stroke-width: 1.2; }
line.range { stroke: #1d2430; stroke-width: 1.2; }
circle.dot { fill: #1d2430; fill-opacity: .55; stroke: #fff; stroke-width: .8; }
.legend { list-style: none; padding: 0; margin: 1.5mm 0 0; display: flex; flex-wrap: wrap;
  gap: 1mm 5mm; font-size: 9pt; }
.legend li { display: flex; align-items: center; gap: 1.5mm; }
.swatch { height: 3.2mm; width: auto; flex: none; }
.caption { font-size: 8.5pt; color: #5b6573; margin: 1.5mm 0 0; }
.data { font-size: 9pt; }
.data th, .data td { padding: 1mm 1.6mm; border-bottom: 1px solid #e3e6eb; vertical-align: top; }
.data thead th { border-bottom: 1.5px solid #9aa3ae; font-size: 8.5pt; vertical-align: bottom; }
.data tfoot th, .data tfoot td { border-top: 1.5px solid #9aa3ae; border-bottom: none; }
.data th.opt { white-space: normal; }
.data.many { font-size: 7.5pt; }
.data.many th, .data.many td { padding: .8mm 1mm; }
.data.many thead th { font-size: 7pt; }
.data td.more { padding-top: 0; color: #3a4350; }
.files .data.many tbody tr:first-child td { border-bottom: none; }
.data td.warn { min-width: 30mm; }
.data td.warn { overflow-wrap: anywhere; }
.place { display: block; color: #5b6573; font-weight: 400; }
.data .winner { min-width: 22mm; }
.data.margin { width: auto; font-size: 10pt; }
.data.narrow { width: auto; min-width: 55%; }
.data.margin th { padding-right: 6mm; }
.zeros { display: block; font-size: 7.5pt; color: #b3541e; }
.warn div { color: #b3261e; font-size: 8.5pt; }
.warn div::before { content: "\26A0\00A0"; }
tr.dissent td { background: #fff7e6; }
tr.decides td { background: #eaf1f8; font-weight: 600; }
.flag { font-size: 7.5pt; text-transform: uppercase; letter-spacing: .04em; color: #b3541e; }
.sep { color: #8a93a0; }
.sure { margin: 2mm 0 0; padding-left: 5mm; }
.sure li { margin: .5mm 0; }
.none { color: #5b6573; font-style: italic; }
footer { margin-top: 6mm; font-size: 8pt; color: #8a93a0; border-top: 1px solid #e3e6eb; padding-top: 1.5mm; }
tr, .keep, .legend, .verdict, header, .ranking { break-inside: avoid; }
thead { display: table-header-group; }
@media print {
  body { background: #fff; }
  main { max-width: none; margin: 0; padding: 0; box-shadow: none; }
}
)CSS";

// Where the page's sections override the charts' own styles: names wrap at
// their blanks only.
const char* const PageStyle = R"CSS(
.accept .name, figure.plot figcaption { overflow-wrap: normal; }
.plots { grid-template-columns: repeat(2, minmax(0, 1fr)); gap: 4mm 6mm; }
figure.plot { font-size: 9.5pt; }
.agenda .cells { margin: 1.5mm 0 0; padding-left: 6mm; }
.agenda .cells li { margin: .6mm 0; }
.agenda .unrated { margin: 2mm 0 0; }
.data.heat td.num { min-width: 9mm; }
.data.weights .how { display: block; font-weight: 400; color: #5b6573; }
.cut { display: inline-block; max-width: 34mm; overflow: hidden; text-overflow: ellipsis; white-space: nowrap;
  vertical-align: bottom; }
.data .cut { max-width: 20mm; }
.data th.opt .cut { max-width: 14mm; }
.chart .name .cut, .accept .name .cut { max-width: 34mm; }
.data.many .cut { max-width: 11mm; }
.verdict .cut, .agenda li .cut, .agenda .unrated .cut, .sure .cut { max-width: 60mm; }
h1 .cut { max-width: 100%; }
.nb { white-space: nowrap; }
)CSS";

// Each count picks its own singular or plural, so 1 and 3 give "1 option, 3 values files", and 0
// takes the plural.
std::string Subtitle(const Explanation& explanation) {
  const std::size_t options = explanation.OptionNames.size(), files = explanation.Files.size();
  return std::to_string(options) + (options == 1 ? " option, " : " options, ") + std::to_string(files) +
         (files == 1 ? " values file" : " values files") + "; scores are averaged over the files, in points.";
}

}  // namespace

std::string FormatExplanationHtml(const Explanation& explanation) {
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>";
  out += EscapeHtml(TitleText(explanation));
  // A title element shows tags as text, so the names pass through a style that changes nothing and
  // the whole headline is escaped once here. VerdictBlock does the reverse: its name style escapes
  // each name and adds the markup.
  if (!explanation.Ranking.empty()) out += ": " + EscapeHtml(VerdictHeadline(explanation, [](const std::string& n) { return n; }));
  out += "</title>\n<style>";
  // The order of the style sheets matters: between rules of equal specificity the later one wins,
  // so PageStyle has to follow the charts' styles for its overrides to take effect.
  out += Style;
  out += SensitivityStyle;
  out += AcceptabilityStyle;
  out += PageStyle;
  out += "</style>\n</head>\n<body>\n<main>\n<header><h1>" + BreakableHtml(TitleText(explanation)) +
         "</h1><p class=\"sub\">Ranking of the options. ";
  const std::string when = RunTimeText(explanation.RunTime);
  // A run time that yields no text leaves the sentence out, and the subtitle goes on with the
  // counts.
  if (!when.empty()) out += "Explained on <time>" + when + "</time>. ";
  out += Subtitle(explanation) + "</p></header>\n";
  // The verdict opens the page and the detail follows. A section that returns nothing leaves only
  // its line break, which has no effect on the layout.
  out += VerdictBlock(explanation) + "\n";
  out += RankingSection(explanation) + "\n";
  out += AgendaSection(explanation) + "\n";
  out += FilesSection(explanation) + "\n";
  out += ContributionsSection(explanation) + "\n";
  out += SpreadSection(explanation) + "\n";
  out += RobustnessSection(explanation) + "\n";
  out += SensitivitySection(explanation) + "\n";
  out += AcceptabilitySection(explanation) + "\n";
  // The version is joined to its neighbours by the compiler, so the macro must expand to a string
  // literal; a number or a variable would not compile here.
  out += "<footer>Written by VORNCALC " VORN_VERSION ".</footer>\n</main>\n</body>\n</html>\n";
  return out;
}
