#include "calc/explain_json.h"

#include <cmath>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "calc/report.h"
#include "model/text.h"
#include "platform/codepage.h"

namespace {

using Json = nlohmann::ordered_json;

Json Utf8(const std::string& text) { return CodePage437ToUtf8(text); }

Json Path(const FeaturePath& path) {
  Json names = Json::array();
  for (const Text& name : path) names.push_back(Utf8(name));
  return names;
}

// A number in full; JSON has none for infinity or NaN.
Json Number(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }

Json Numbers(const std::vector<double>& values) {
  Json list = Json::array();
  for (double value : values) list.push_back(Number(value));
  return list;
}

struct Writer {
  const Explanation& Of;

  Json Option(int option) const {
    if (option < 1 || option > static_cast<int>(Of.OptionNames.size())) return nullptr;
    return Utf8(Of.OptionNames[static_cast<std::size_t>(option - 1)]);
  }

  Json Object() const {
    Json out = Json::object();
    Json& options = out["options"] = Json::array();
    for (const Text& name : Of.OptionNames) options.push_back(Utf8(name));
    Json& ranking = out["ranking"] = Json::array();
    for (const RankingEntry& entry : Of.Ranking) {
      // The report's two decimals, as a number.
      const double score = std::isfinite(entry.Score)
                               ? std::strtod(TrimLeft(ScoreText(entry.Score)).c_str(), nullptr)
                               : entry.Score;
      ranking.push_back({{"rank", entry.Rank}, {"option", Option(entry.Option)},
                         {"score", Number(score)}});
    }
    Json& files = out["files"] = Json::array();
    for (const FileExplanation& file : Of.Files) {
      Json warnings = Json::array();
      for (const std::string& warning : file.Warnings) warnings.push_back(Utf8(warning));
      files.push_back({{"file", Utf8(file.File)}, {"owner", Utf8(file.Owner)},
                       {"scores", Numbers(file.Scores)}, {"winner", Option(file.Winner)},
                       {"zeros", file.Zeros}, {"warnings", warnings}});
    }
    Json& contributions = out["contributions"] = Json::array();
    for (const Contribution& c : Of.Contributions) {
      contributions.push_back(
          {{"path", Path(c.Path)}, {"weight", c.Weight}, {"scores", Numbers(c.Scores)}});
    }
    Json& spread = out["spread"] = Json::array();
    for (const OptionSpread& s : Of.Spread) {
      spread.push_back({{"option", Option(s.Option)}, {"min", Number(s.Min)},
                        {"max", Number(s.Max)}, {"mean", Number(s.Mean)},
                        {"sd", Number(s.StandardDeviation)}});
    }
    out["margin"] = Number(Of.Margin);
    Json& left = out["leave_one_out"] = Json::array();
    for (const LeaveOneOut& l : Of.LeftOut) {
      left.push_back({{"file", Utf8(l.File)}, {"winner", Option(l.Winner)}});
    }
    Json& weights = out["weight_changes"] = Json::array();
    for (const WeightChange& w : Of.WeightChanges) {
      weights.push_back({{"path", Path(w.Path)}, {"weight", w.Weight},
                         {"new_weight", w.NewWeight}, {"winner", Option(w.Winner)}});
    }
    Json& values = out["value_changes"] = Json::array();
    for (const ValueChange& v : Of.ValueChanges) {
      values.push_back({{"file", Utf8(v.File)}, {"path", Path(v.Path)},
                        {"option", Option(v.Option)}, {"value", v.Value},
                        {"new_value", v.NewValue}, {"winner", Option(v.Winner)}});
    }
    return out;
  }
};

}  // namespace

// The library reports failures by exceptions; none leaves this function.
std::string FormatExplanationJson(const Explanation& explanation) {
  try {
    return Writer{explanation}.Object().dump(2, ' ', false, Json::error_handler_t::replace) +
           "\n";
  } catch (...) {
    return "";
  }
}
