/*
 * Puts an Explanation's verdict into English: a headline, one sentence per reason, and a line for
 * a cell the evaluators disagree on. VerdictReasonTexts has ReasonText word a reason as a clause,
 * then adds the capital and the full stop. Names are converted to UTF-8 first and then passed
 * through the caller's NameStyle, so the same wording serves output that marks names and output
 * that leaves them plain. The two Key functions give fixed words instead of sentences, for
 * verdict_json.cpp.
 */
#include "batch/verdict_text.h"

#include <cstdlib>

#include "batch/share_text.h"
#include "engine/score_text.h"
#include "engine/verdict.h"
#include "platform/codepage.h"
#include "platform/file_name_text.h"

namespace {

// Options count from 1. A sentence needs a word where the JSON has null, hence "(none)", which
// does not go through the name style.
std::string OptionName(const Explanation& e, int option, const NameStyle& name) {
  if (option < 1 || option > static_cast<int>(e.OptionNames.size())) return "(none)";
  return name(CodePage437ToUtf8(e.OptionNames[static_cast<std::size_t>(option - 1)]));
}

std::string PathName(const Explanation& e, std::int32_t feature, const NameStyle& name) {
  std::string out;
  for (const Text& part : FeaturePathOf(e, feature).Names()) {
    out += (out.empty() ? "" : " > ") + name(CodePage437ToUtf8(part));
  }
  return out;
}

std::string Points(const Figure& figure) {
  const std::string text = FigureText(figure);
  // A lead too small for two decimals must not read as none: a figure above zero that prints as
  // "0.00" is worded "less than 0.01 points", while an exact zero stays "0.00 points".
  if (text == "0.00" && Below(Figure(0, {true, 0, 1}), figure)) return "less than 0.01 points";
  return text + (text == "1.00" ? " point" : " points");
}

std::string ModelPhrase(SamplingModel model) {
  switch (model) {
    case SamplingModel::Weights: return "the weights drawn at random";
    case SamplingModel::Near: return "the weights drawn near the panel's own";
    case SamplingModel::Files: return "the values files drawn again";
  }
  return "";
}

std::string Unrated(const Explanation& e, std::int32_t feature) {
  return IsUnrated(e, feature) ? " (not yet rated)" : "";
}

// Needs a ranking that is not empty, as it reads Ranking[0]; VerdictReasonTexts sees to that.
// r.Entry must fit the list that r.Kind selects, since it is not checked here.
std::string ReasonText(const Explanation& e, const VerdictReason& r, const NameStyle& name) {
  const std::string winner = OptionName(e, e.Ranking[0].Option, name);
  const std::string other = OptionName(e, r.Winner, name);
  switch (r.Kind) {
    case ReasonKind::OneOption: return "there is no other option to compare with";
    case ReasonKind::Tie:
      return winner + " and " + other + " are tied exactly; " + winner + " is ranked first only by the order of the options";
    case ReasonKind::Margin: return winner + " leads " + other + " by " + Points(r.Amount);
    case ReasonKind::Files:
      // AllDiffer goes before the counts, which would hide that no two files agree.
      if (r.AllDiffer) return "each evaluator has a different winner";
      if (r.Count == r.Of) return "every values file has " + winner + " as its own winner";
      return "only " + std::to_string(r.Count) + " of the " + std::to_string(r.Of) + " values files have " + winner +
             " as their own winner";
    case ReasonKind::LeaveOneOut: {
      std::size_t more = 0;
      // The count includes the file named in the text, so one is taken off below: 4 gives "any one
      // of 3 other files".
      for (const LeaveOneOut& left : e.LeftOut) more += left.Winner != e.Ranking[0].Option;
      std::string text = "leaving out " + name(NameInUtf8(e.LeftOut[r.Entry].File)) + " makes " + other + " the winner";
      if (more == 2) text += "; leaving out one other file does too";
      if (more > 2) text += "; leaving out any one of " + std::to_string(more - 1) + " other files does too";
      return text;
    }
    case ReasonKind::WeightChange: {
      const WeightChange& c = e.WeightChanges[r.Entry];
      const int step = std::abs(c.NewWeight - c.Weight);
      return "a weight change of " + std::to_string(step) + (step == 1 ? " point" : " points") + " makes " + other +
             " the winner (" + PathName(e, c.Feature, name) + Unrated(e, c.Feature) + ": " + std::to_string(c.Weight) +
             " -> " + std::to_string(c.NewWeight) + ")";
    }
    case ReasonKind::GroupWeightChange: {
      const WeightSensitivity& s = e.Sensitivity[r.Entry];
      // The target need not be whole, so it goes through FigureText: a weight of 35 that flips at
      // 271000/4101 reads "from 35 to 66.08".
      return "moving " + PathName(e, s.Feature, name) + Unrated(e, s.Feature) + " within its group from " +
             std::to_string(s.Weight) + " to " + FigureText(r.Amount) + " makes " + other + " the winner";
    }
    case ReasonKind::ValueChange: {
      const ValueChange& c = e.ValueChanges[r.Entry];
      return "changing one value makes " + other + " the winner (" + name(NameInUtf8(c.File)) + ", " +
             PathName(e, c.Feature, name) + Unrated(e, c.Feature) + ", " + OptionName(e, c.Option, name) + ": " +
             std::to_string(c.Value) + " -> " + std::to_string(c.NewValue) + ")";
    }
    case ReasonKind::Samples: {
      const RankAcceptability& model = e.Acceptability[r.Entry];
      const std::string share = ShareText(r.Amount.Real, model.Samples);
      // From 0.9 up the share is worded as a floor, below that as "only". The first wording speaks
      // for every model, so r.Amount has to be the lowest share among them; it is not compared
      // here.
      if (r.Amount.Real >= 0.9) {
        return winner + " comes first in at least " + share + " of the samples under every model (lowest with " +
               ModelPhrase(model.Model) + ")";
      }
      return winner + " comes first in only " + share + " of the samples with " + ModelPhrase(model.Model);
    }
    case ReasonKind::Stable:
      return "no single file left out, no weight changed by up to " + std::to_string(WeightLimit) +
             " points and no single value changed makes another option the winner";
  }
  return "";
}

// Changes an ASCII letter only, so a first character of several bytes or an opening mark from the
// name style stays as it is.
std::string Capitalised(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

}  // namespace

std::string VerdictHeadline(const Explanation& e, const NameStyle& name) {
  if (e.Ranking.empty()) return "There are no options to rank.";
  const std::string winner = OptionName(e, e.Ranking[0].Option, name);
  if (e.Ranking.size() == 1) return winner + " is the only option.";
  switch (e.Verdict.Class) {
    case VerdictClass::Clear: return winner + " is the clear winner.";
    case VerdictClass::Likely: return winner + " is the likely winner.";
    case VerdictClass::TooClose: break;
  }
  const std::vector<int>& c = e.Verdict.Contenders;
  std::string names;
  for (std::size_t k = 0; k < c.size(); ++k) {
    // The last name is joined by "and", those before it by commas: three contenders read "A, B and
    // C".
    if (k > 0) names += k + 1 == c.size() ? " and " : ", ";
    names += OptionName(e, c[k], name);
  }
  if (c.size() < 2) return winner + " leads, but the race is too close to call.";
  return names + " are too close to call; " + winner + " is ranked first.";
}

std::vector<std::string> VerdictReasonTexts(const Explanation& e, const NameStyle& name) {
  std::vector<std::string> texts;
  if (e.Ranking.empty()) return texts;
  // One sentence per reason, in order; VerdictJson matches them by position, so none may be left
  // out.
  for (const VerdictReason& reason : e.Verdict.Reasons) texts.push_back(Capitalised(ReasonText(e, reason, name)) + ".");
  return texts;
}

const char* VerdictClassKey(VerdictClass verdictClass) {
  switch (verdictClass) {
    case VerdictClass::Clear: return "clear";
    case VerdictClass::Likely: return "likely";
    case VerdictClass::TooClose: return "too_close";
  }
  return "";
}

const char* ReasonKindKey(ReasonKind kind) {
  switch (kind) {
    case ReasonKind::OneOption: return "one_option";
    case ReasonKind::Tie: return "tie";
    case ReasonKind::Margin: return "margin";
    case ReasonKind::Files: return "files";
    case ReasonKind::LeaveOneOut: return "leave_one_out";
    case ReasonKind::WeightChange: return "weight_change";
    case ReasonKind::GroupWeightChange: return "group_weight_change";
    case ReasonKind::ValueChange: return "value_change";
    case ReasonKind::Samples: return "samples";
    case ReasonKind::Stable: return "stable";
  }
  return "";
}

std::string ShortFileName(const std::string& file) {
  const std::string name = NameInUtf8(file);
  const std::size_t dot = name.rfind('.');
  // Drops a dot with three bytes after it: "north.val" has 9 bytes and its dot at 5, leaving
  // "north". A name that is nothing but such an ending, or has a longer one, stays whole.
  if (dot != std::string::npos && dot > 0 && name.size() - dot == 4) return name.substr(0, dot);
  return name;
}

std::string DisagreementText(const Explanation& e, const DisagreementCell& cell, const NameStyle& name) {
  std::string text = PathName(e, cell.Feature, name) + ", " + OptionName(e, cell.Option, name) + ":";
  for (std::size_t f = 0; f < cell.Values.size() && f < e.Files.size(); ++f) {
    // File and value go through the name style as one string, so a style that keeps blanks also
    // keeps a value beside its file.
    text += (f > 0 ? ", " : " ") + name(ShortFileName(e.Files[f].File) + " " + std::to_string(cell.Values[f]));
  }
  text += " (standard deviation " + FigureText(cell.StandardDeviation);
  // A negative Outlier, or one past the files, leaves the remark out.
  if (cell.Outlier >= 0 && static_cast<std::size_t>(cell.Outlier) < e.Files.size()) {
    text += "; " + name(ShortFileName(e.Files[static_cast<std::size_t>(cell.Outlier)].File)) +
            " stands furthest from the others";
  }
  return text + "); worth up to " + Points(cell.AtStake) + " of the margin";
}
