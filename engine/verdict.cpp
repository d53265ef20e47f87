/*
 * Decides how firmly the first option of a ranking holds its place and gives at most three reasons
 * for it. JudgeVerdict has Find collect the signs against the winner, then tests the classes from
 * too close through likely to clear, so the first that applies wins. Reasons are added in order of
 * importance, because the list is cut from its end. The helpers that build reasons index into the
 * explanation with what Find stored, so they may be called only after the matching finding was
 * tested.
 */
#include "engine/verdict.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace {

// An index of -1 means nothing was found. Weight, GroupWeight and Value are only ever -1 or 0, as
// the first entry of their list decides; GroupWeight counts in NearestFlips, which in turn holds
// indexes into Sensitivity.
struct Findings {
  int Winner = 0, Second = 0;
  bool Tied = false;
  std::int64_t Agreeing = 0, Files = 0;
  bool AllDiffer = false;
  std::ptrdiff_t LeftOut = -1;       // the first file whose leaving out changes the winner
  std::ptrdiff_t Weight = -1;        // the first weight change within the limit
  std::ptrdiff_t GroupWeight = -1;   // the nearest flip within its group, within the limit
  std::ptrdiff_t Value = -1;         // the smallest value change
  std::ptrdiff_t LowestModel = -1;   // the model where the winner comes first least often
  double LowestShare = 1;
};

// Needs at least two ranked options; JudgeVerdict returns earlier for fewer.
Findings Find(const Explanation& e) {
  Findings found;
  found.Winner = e.Ranking[0].Option;
  found.Second = e.Ranking[1].Option;
  const Figure& margin = e.Margin;
  // The exact margin decides where it is known; the floating-point one is only the fallback.
  found.Tied = margin.Exact.Known ? margin.Exact.Numerator == 0 : margin.Real == 0;
  found.Files = static_cast<std::int64_t>(e.Files.size());
  std::set<int> winners;
  for (const FileExplanation& file : e.Files) {
    found.Agreeing += file.Winner == found.Winner;
    winners.insert(file.Winner);
  }
  // As many different winners as files means no two files agree: winners 1, 2 and 3 from three
  // files do, 1, 2 and 2 do not. A lone file would meet this trivially, hence the minimum of two.
  found.AllDiffer = found.Files >= 2 && static_cast<std::int64_t>(winners.size()) == found.Files;
  for (std::size_t k = 0; k < e.LeftOut.size() && found.LeftOut < 0; ++k) {
    if (e.LeftOut[k].Winner != found.Winner) found.LeftOut = static_cast<std::ptrdiff_t>(k);
  }
  // Both lists come nearest first.
  if (!e.WeightChanges.empty() && std::abs(e.WeightChanges[0].NewWeight - e.WeightChanges[0].Weight) <= WeightLimit) {
    found.Weight = 0;
  }
  // If the nearest flip lies beyond the limit, so do the others, and looking at entry 0 is enough.
  if (!e.NearestFlips.empty()) {
    const WeightSensitivity& s = e.Sensitivity[e.NearestFlips[0]];
    if (std::fabs(s.FlipWeight - s.Weight) <= WeightLimit) found.GroupWeight = 0;
  }
  // Unlike the weights, a value change counts whatever its size.
  if (!e.ValueChanges.empty()) found.Value = 0;
  for (std::size_t m = 0; m < e.Acceptability.size(); ++m) {
    // A model without samples has no share to compare and could otherwise pass for the lowest.
    if (e.Acceptability[m].Samples <= 0) continue;
    const double share = WinnerShare(e, m);
    // The first model with samples is taken even at a share of 1; after that only a smaller share
    // replaces it, so equal shares keep the earlier model.
    if (found.LowestModel < 0 || share < found.LowestShare) {
      found.LowestModel = static_cast<std::ptrdiff_t>(m);
      found.LowestShare = share;
    }
  }
  return found;
}

VerdictReason Reason(ReasonKind kind, int winner, std::size_t entry = 0) {
  VerdictReason reason;
  reason.Kind = kind;
  reason.Winner = winner;
  reason.Entry = entry;
  return reason;
}

VerdictReason FilesReason(const Findings& found) {
  VerdictReason reason = Reason(ReasonKind::Files, found.Winner);
  reason.Count = found.Agreeing;
  reason.Of = found.Files;
  reason.AllDiffer = found.AllDiffer;
  return reason;
}

VerdictReason SamplesReason(const Explanation& e, const Findings& found) {
  VerdictReason reason = Reason(ReasonKind::Samples, found.Winner, static_cast<std::size_t>(found.LowestModel));
  reason.Amount = Figure(found.LowestShare);
  return reason;
}

// The reason's Winner is the runner-up here, the option the margin is measured against.
VerdictReason MarginReason(const Explanation& e, const Findings& found) {
  VerdictReason reason = Reason(found.Tied ? ReasonKind::Tie : ReasonKind::Margin, found.Second);
  reason.Amount = e.Margin;
  return reason;
}

VerdictReason GroupReason(const Explanation& e, const Findings& found) {
  const WeightSensitivity& s = e.Sensitivity[e.NearestFlips[0]];
  // The entry is an index into Sensitivity, not into NearestFlips.
  VerdictReason reason = Reason(ReasonKind::GroupWeightChange, s.FlipWinner, e.NearestFlips[0]);
  reason.Amount = Figure(s.FlipWeight, FlipFractionOf(e, s));
  (void)found;
  return reason;
}

// Options count from 1 and slots from 0. A number outside the list is ignored.
void AddContender(std::vector<bool>& in, int option) {
  if (option >= 1 && static_cast<std::size_t>(option) <= in.size()) in[static_cast<std::size_t>(option - 1)] = true;
}

// Marks options first and lists them afterwards by walking the ranking, so each marked option
// comes once per ranking entry and the best comes first. Every ranked option must have a name in
// OptionNames, as its slot is read without a range check.
std::vector<int> Contenders(const Explanation& e, const Findings& found) {
  std::vector<bool> in(e.OptionNames.size(), false);
  AddContender(in, found.Winner);
  if (found.Tied) AddContender(in, found.Second);
  for (const LeaveOneOut& left : e.LeftOut) AddContender(in, left.Winner);
  for (const FileExplanation& file : e.Files) AddContender(in, file.Winner);
  // Find needs only the nearest change, but here each one within the limit may bring in another
  // option.
  for (const WeightChange& change : e.WeightChanges) {
    if (std::abs(change.NewWeight - change.Weight) <= WeightLimit) AddContender(in, change.Winner);
  }
  for (std::size_t k : e.NearestFlips) {
    const WeightSensitivity& s = e.Sensitivity[k];
    if (std::fabs(s.FlipWeight - s.Weight) <= WeightLimit) AddContender(in, s.FlipWinner);
  }
  for (const RankAcceptability& model : e.Acceptability) {
    if (model.Samples <= 0) continue;
    for (std::size_t o = 0; o < model.Shares.size(); ++o) {
      // Index 0 is the share of samples in which the option comes first.
      if (!model.Shares[o].empty() && model.Shares[o][0] >= ContenderShare) AddContender(in, static_cast<int>(o + 1));
    }
  }
  std::vector<int> contenders;
  for (const RankingEntry& entry : e.Ranking) {
    if (in[static_cast<std::size_t>(entry.Option - 1)]) contenders.push_back(entry.Option);
  }
  return contenders;
}

}  // namespace

// The share of one model's samples that put the top-ranked option first, or 0 where the model has
// no entry for it. `model` must be a valid index into Acceptability.
double WinnerShare(const Explanation& explanation, std::size_t model) {
  if (explanation.Ranking.empty()) return 0;
  const RankAcceptability& entry = explanation.Acceptability[model];
  const std::size_t winner = static_cast<std::size_t>(explanation.Ranking[0].Option - 1);
  if (winner >= entry.Shares.size() || entry.Shares[winner].empty()) return 0;
  return entry.Shares[winner][0];
}

PanelVerdict JudgeVerdict(const Explanation& e) {
  PanelVerdict verdict;
  if (e.Ranking.empty()) return verdict;
  const int winner = e.Ranking[0].Option;
  verdict.Contenders = {winner};
  // Must come before Find, which reads the second entry of the ranking.
  if (e.Ranking.size() < 2) {
    verdict.Reasons.push_back(Reason(ReasonKind::OneOption, winner));
    return verdict;
  }
  const Findings found = Find(e);
  // Fewer than half: 1 of 3 files is few (2 < 3), 2 of 4 is not (4 < 4 fails).
  const bool fewAgree = found.Files >= 2 && 2 * found.Agreeing < found.Files;
  const bool rarelyFirst = found.LowestModel >= 0 && found.LowestShare < 0.5;
  std::vector<VerdictReason>& reasons = verdict.Reasons;
  auto addFileChanges = [&] {
    if (found.LeftOut >= 0) {
      reasons.push_back(Reason(ReasonKind::LeaveOneOut, e.LeftOut[static_cast<std::size_t>(found.LeftOut)].Winner,
                               static_cast<std::size_t>(found.LeftOut)));
    }
  };
  auto addWeightAndValue = [&] {
    if (found.Weight >= 0) reasons.push_back(Reason(ReasonKind::WeightChange, e.WeightChanges[0].Winner, 0));
    if (found.GroupWeight >= 0) reasons.push_back(GroupReason(e, found));
    if (found.Value >= 0) reasons.push_back(Reason(ReasonKind::ValueChange, e.ValueChanges[0].Winner, 0));
  };
  // Any one of these is enough, however good the other signs are. A changed weight or value alone
  // leads only to the next class.
  if (found.Tied || found.LeftOut >= 0 || fewAgree || rarelyFirst) {
    verdict.Class = VerdictClass::TooClose;
    verdict.Contenders = Contenders(e, found);
    if (found.Tied) reasons.push_back(MarginReason(e, found));
    if (fewAgree) reasons.push_back(FilesReason(found));
    addFileChanges();
    if (rarelyFirst) reasons.push_back(SamplesReason(e, found));
    addWeightAndValue();
  } else if (found.Weight >= 0 || found.GroupWeight >= 0 || found.Value >= 0 ||
             (found.LowestModel >= 0 && found.LowestShare < ClearShare)) {
    verdict.Class = VerdictClass::Likely;
    if (found.Agreeing < found.Files) reasons.push_back(FilesReason(found));
    if (found.LowestModel >= 0 && found.LowestShare < ClearShare) reasons.push_back(SamplesReason(e, found));
    addWeightAndValue();
    // At least one reason is already there, since each condition of this class adds one. If it is
    // the only one, the margin goes before it: a lone value change gives the margin, then the
    // value change.
    if (reasons.size() < 2) reasons.insert(reasons.begin(), MarginReason(e, found));
  } else {
    verdict.Class = VerdictClass::Clear;
    reasons.push_back(MarginReason(e, found));
    reasons.push_back(Reason(ReasonKind::Stable, winner));
    // The third reason is the lowest share where a model has samples, otherwise how many files
    // agree.
    if (found.LowestModel >= 0) {
      reasons.push_back(SamplesReason(e, found));
    } else {
      reasons.push_back(FilesReason(found));
    }
  }
  // Drops the least important reasons: after a tie, few agreeing files and a changed winner when a
  // file is left out, the samples and weights no longer show.
  if (reasons.size() > 3) reasons.resize(3);
  return verdict;
}
