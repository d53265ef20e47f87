/*
 * Turns an explanation into JSON text in UTF-8. FormatExplanationJson makes a Writer for a single
 * call of Object, which first converts the option names and then appends the keys to Out in a
 * fixed order. List and Value leave the punctuation between keys to Key, and option numbers become
 * names through the table filled at the start. An exception on the way gives an empty string
 * instead of partial JSON.
 */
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

// The object is written key by key and list item by list item, each one
// formed and serialised by the library, so that a long list never stands in
// memory as a whole tree: one item a line.
struct Writer {
  // Held by reference, so the explanation must outlive the writer.
  const Explanation& Of;
  std::string Out;
  bool FirstKey = true;
  std::vector<Json> Names;  // the option names in UTF-8, converted once

  // Option numbers count from 1, so option 2 is Names[1]. A number outside the table, such as 0,
  // becomes null. Names must be filled before the first call.
  Json Option(int option) const {
    if (option < 1 || option > static_cast<int>(Names.size())) return nullptr;
    return Names[static_cast<std::size_t>(option - 1)];
  }

  // The replace handler writes U+FFFD for bytes that are not valid UTF-8; the default one would
  // throw and lose the whole result.
  static std::string Dump(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
  }

  // The first key opens the object and each later one writes the comma before itself, so values
  // never end with one.
  void Key(const char* name) {
    Out += FirstKey ? "{\n  " : ",\n  ";
    FirstKey = false;
    Out += Dump(Json(name)) + ": ";
  }
  void Value(const char* name, const Json& value) {
    Key(name);
    Out += Dump(value);
  }
  template <typename Item, typename Make>
  void List(const char* name, const std::vector<Item>& items, Make make) {
    Key(name);
    if (items.empty()) {
      Out += "[]";
      return;
    }
    Out += "[";
    for (std::size_t k = 0; k < items.size(); ++k) {
      Out += k == 0 ? "\n    " : ",\n    ";
      Out += Dump(make(items[k]));
    }
    Out += "\n  ]";
  }

  // Works once per writer: a second call would append the names again and find FirstKey already
  // cleared.
  std::string Object() {
    for (const Text& name : Of.OptionNames) Names.push_back(Utf8(name));
    List("options", Of.OptionNames, [](const Text& name) { return Utf8(name); });
    // The score goes through the report's text and back, so 70.4 becomes "70.40" and then 70.4
    // again. Infinity and NaN skip the text and end as null.
    List("ranking", Of.Ranking, [&](const RankingEntry& entry) {
      // The report's two decimals, as a number.
      const double score = std::isfinite(entry.Score)
                               ? std::strtod(TrimLeft(ScoreText(entry.Score, entry.Exact)).c_str(),
                                             nullptr)
                               : entry.Score;
      return Json{{"rank", entry.Rank}, {"option", Option(entry.Option)}, {"score", Number(score)}};
    });
    List("files", Of.Files, [&](const FileExplanation& file) {
      Json warnings = Json::array();
      for (const std::string& warning : file.Warnings) warnings.push_back(Utf8(warning));
      return Json{{"file", Utf8(file.File)}, {"owner", Utf8(file.Owner)},
                  {"scores", Numbers(file.Scores)}, {"winner", Option(file.Winner)},
                  {"zeros", file.Zeros}, {"warnings", warnings}};
    });
    List("contributions", Of.Contributions, [](const Contribution& c) {
      return Json{{"path", Path(c.Path)}, {"weight", c.Weight}, {"scores", Numbers(c.Scores)}};
    });
    List("spread", Of.Spread, [&](const OptionSpread& s) {
      return Json{{"option", Option(s.Option)}, {"min", Number(s.Min)}, {"max", Number(s.Max)},
                  {"mean", Number(s.Mean)}, {"sd", Number(s.StandardDeviation)}};
    });
    Value("margin", Number(Of.Margin));
    List("leave_one_out", Of.LeftOut, [&](const LeaveOneOut& l) {
      return Json{{"file", Utf8(l.File)}, {"winner", Option(l.Winner)}};
    });
    List("weight_changes", Of.WeightChanges, [&](const WeightChange& w) {
      Json item = Json::object();
      item["path"] = Path(w.Path);
      item["weight"] = w.Weight;
      item["new_weight"] = w.NewWeight;
      item["winner"] = Option(w.Winner);
      return item;
    });
    List("value_changes", Of.ValueChanges, [&](const ValueChange& v) {
      return Json{{"file", Utf8(v.File)}, {"path", Path(v.Path)}, {"option", Option(v.Option)},
                  {"value", v.Value}, {"new_value", v.NewValue}, {"winner", Option(v.Winner)}};
    });
    // Closes the brace that the first Key call wrote.
    Out += "\n}\n";
    return std::move(Out);
  }
};

}  // namespace

// The library reports failures by exceptions; none leaves this function.
std::string FormatExplanationJson(const Explanation& explanation) {
  try {
    return Writer{explanation, {}, true, {}}.Object();
  } catch (...) {
    // Empty text marks failure; a success holds at least the keys.
    return "";
  }
}
