/*
 * Writes parts of an Explanation as JSON text. VerdictJson pairs a reason's sentence from
 * VerdictReasonTexts with the numbers behind it from Figures; DisagreementJson and NotYetRatedJson
 * list cells and paths. Small helpers turn figures, options and paths into JSON values, and
 * Compact turns a finished value into text. Objects keep the order in which their keys are
 * assigned, so moving an assignment changes the output.
 */
#include "batch/verdict_json.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "batch/verdict_text.h"
#include "engine/figure.h"
#include "platform/codepage.h"
#include "platform/file_name_text.h"

namespace {

using Json = nlohmann::ordered_json;

// JSON has no way to write infinity or NaN, so such values become null.
Json Real(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }

// The fraction goes out as a string, which keeps it exact where a reader could round a JSON
// number; an empty one becomes null.
Json Exact(const Figure& figure) {
  const std::string fraction = FractionText(figure);
  return fraction.empty() ? Json(nullptr) : Json(fraction);
}

// Options are numbered from 1, so option 1 is OptionNames[0]; 0 or a number past the end gives
// null instead of a read outside the list.
Json OptionJson(const Explanation& e, int option) {
  if (option < 1 || option > static_cast<int>(e.OptionNames.size())) return nullptr;
  return CodePage437ToUtf8(e.OptionNames[static_cast<std::size_t>(option - 1)]);
}

Json PathJson(const Explanation& e, std::int32_t feature) {
  Json path = Json::array();
  for (const Text& name : FeaturePathOf(e, feature).Names()) path.push_back(CodePage437ToUtf8(name));
  return path;
}

const char* ModelKey(SamplingModel model) {
  switch (model) {
    case SamplingModel::Weights: return "weights";
    case SamplingModel::Near: return "near";
    case SamplingModel::Files: return "files";
  }
  return "";
}

// r.Entry is an index into the list that belongs to r.Kind, such as LeftOut for LeaveOneOut, and
// is used unchecked: the reasons and the lists must come from the same Explanation.
Json Figures(const Explanation& e, const VerdictReason& r) {
  Json figures = Json::object();
  switch (r.Kind) {
    case ReasonKind::OneOption:
    case ReasonKind::Stable:
      break;
    case ReasonKind::Tie:
    case ReasonKind::Margin:
      // For these two kinds r.Winner holds the option behind the leader, not one that would take
      // over.
      figures["runner_up"] = OptionJson(e, r.Winner);
      figures["margin"] = Real(r.Amount.Real);
      figures["margin_exact"] = Exact(r.Amount);
      break;
    case ReasonKind::Files:
      figures["own_winner"] = r.Count;
      figures["files"] = r.Of;
      figures["all_differ"] = r.AllDiffer;
      break;
    case ReasonKind::LeaveOneOut:
      figures["file"] = NameInUtf8(e.LeftOut[r.Entry].File);
      figures["winner"] = OptionJson(e, r.Winner);
      break;
    case ReasonKind::WeightChange: {
      const WeightChange& c = e.WeightChanges[r.Entry];
      figures["path"] = PathJson(e, c.Feature);
      figures["weight"] = c.Weight;
      figures["new_weight"] = c.NewWeight;
      figures["winner"] = OptionJson(e, r.Winner);
      break;
    }
    case ReasonKind::GroupWeightChange: {
      const WeightSensitivity& s = e.Sensitivity[r.Entry];
      figures["path"] = PathJson(e, s.Feature);
      figures["weight"] = s.Weight;
      figures["sum"] = s.Sum;
      figures["flip_weight"] = Real(r.Amount.Real);
      figures["flip_weight_exact"] = Exact(r.Amount);
      figures["side"] = s.FlipAbove ? "above" : "below";
      figures["winner"] = OptionJson(e, r.Winner);
      break;
    }
    case ReasonKind::ValueChange: {
      const ValueChange& c = e.ValueChanges[r.Entry];
      figures["file"] = NameInUtf8(c.File);
      figures["path"] = PathJson(e, c.Feature);
      figures["option"] = OptionJson(e, c.Option);
      figures["value"] = c.Value;
      figures["new_value"] = c.NewValue;
      figures["winner"] = OptionJson(e, r.Winner);
      break;
    }
    case ReasonKind::Samples: {
      const RankAcceptability& model = e.Acceptability[r.Entry];
      figures["model"] = ModelKey(model.Model);
      figures["samples"] = model.Samples;
      figures["share"] = Real(r.Amount.Real);
      break;
    }
  }
  return figures;
}

// The name style for JSON: names pass unchanged, and escaping is left to dump.
std::string Plain(const std::string& utf8) { return utf8; }

// An indent of -1 keeps the value on one line. With replace, bytes that are not valid UTF-8 become
// the replacement character, where the default handler would throw.
std::string Compact(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace

std::string VerdictJson(const Explanation& e) {
  Json verdict = Json::object();
  if (e.Ranking.empty()) return "null";
  verdict["class"] = VerdictClassKey(e.Verdict.Class);
  verdict["headline"] = VerdictHeadline(e, Plain);
  Json contenders = Json::array();
  for (int option : e.Verdict.Contenders) contenders.push_back(OptionJson(e, option));
  verdict["contenders"] = contenders;
  const std::vector<std::string> texts = VerdictReasonTexts(e, Plain);
  Json reasons = Json::array();
  for (std::size_t k = 0; k < e.Verdict.Reasons.size(); ++k) {
    const VerdictReason& reason = e.Verdict.Reasons[k];
    Json entry = Json::object();
    entry["kind"] = ReasonKindKey(reason.Kind);
    entry["text"] = k < texts.size() ? texts[k] : "";
    entry["figures"] = Figures(e, reason);
    reasons.push_back(entry);
  }
  verdict["reasons"] = reasons;
  return Compact(verdict);
}

std::string DisagreementJson(const Explanation& e) {
  if (e.Disagreement.empty()) return "[]";
  // The array is put together by hand so that a cell has a line to itself and is still compact
  // within: four blanks before a cell, two before the closing bracket.
  std::string out = "[";
  for (std::size_t k = 0; k < e.Disagreement.size(); ++k) {
    const DisagreementCell& cell = e.Disagreement[k];
    Json entry = Json::object();
    entry["path"] = PathJson(e, cell.Feature);
    entry["option"] = OptionJson(e, cell.Option);
    Json values = Json::array();
    // Value f belongs to file f; the shorter of the two lists ends the loop.
    for (std::size_t f = 0; f < cell.Values.size() && f < e.Files.size(); ++f) {
      values.push_back(Json{{"file", NameInUtf8(e.Files[f].File)}, {"value", cell.Values[f]}});
    }
    entry["values"] = values;
    entry["lowest"] = cell.Lowest;
    entry["highest"] = cell.Highest;
    entry["spread_exact"] = std::to_string(cell.Highest - cell.Lowest);
    entry["sd"] = Real(cell.StandardDeviation.Real);
    entry["variance_exact"] = Exact(cell.StandardDeviation);
    entry["at_stake"] = Real(cell.AtStake.Real);
    entry["at_stake_exact"] = Exact(cell.AtStake);
    // A negative index is ruled out before the cast, which would turn it into a huge one; without
    // a valid index the entry is null.
    entry["outlier"] = cell.Outlier >= 0 && static_cast<std::size_t>(cell.Outlier) < e.Files.size()
                           ? Json(NameInUtf8(e.Files[static_cast<std::size_t>(cell.Outlier)].File))
                           : Json(nullptr);
    out += (k == 0 ? "\n    " : ",\n    ") + Compact(entry);
  }
  return out + "\n  ]";
}

std::string NotYetRatedJson(const Explanation& e) {
  Json list = Json::array();
  for (std::int32_t feature : e.Unrated) list.push_back(PathJson(e, feature));
  return Compact(list);
}
