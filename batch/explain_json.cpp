#include "batch/explain_json.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <new>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "engine/score_text.h"
#include "engine/work_sharing.h"
#include "model/text.h"
#include "platform/codepage.h"
#include "platform/file_name_text.h"

namespace {

using Json = nlohmann::ordered_json;

// A number in full; JSON has none for infinity or NaN.
Json Number(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }

Json Numbers(const std::vector<double>& values) {
  Json list = Json::array();
  for (double value : values) list.push_back(Number(value));
  return list;
}

// The object is written key by key and list item by list item, one item a
// line, straight into the output: the library escapes every text and
// writes every unrounded number, and the punctuation around them is
// written here, so that no list stands in memory as a tree. A text that
// comes again (a feature's name in many paths, a file's name) is escaped
// once.
struct Writer {
  const Explanation& Of;
  std::string Out;
  bool FirstKey = true;
  std::vector<std::string> Names;  // the option names as JSON strings
  std::unordered_map<std::string, std::string> Escaped;  // code page 437 text -> JSON string
  std::unordered_map<std::string, std::string> EscapedFiles;  // file name -> JSON string

  static std::string Dump(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
  }
  static std::string StringOf(const std::string& text) { return Dump(Json(CodePage437ToUtf8(text))); }

  void Put(const char* text) { Out += text; }
  void PutText(const std::string& text) { Out += StringOf(text); }
  void PutName(const std::string& text) {
    auto [entry, fresh] = Escaped.try_emplace(text);
    if (fresh) entry->second = StringOf(text);
    Out += entry->second;
  }
  // A file's name as the file system has it: its own characters when it is
  // UTF-8, the glyphs of its bytes otherwise.
  void PutFileName(const std::string& name) {
    auto [entry, fresh] = EscapedFiles.try_emplace(name);
    if (fresh) entry->second = Dump(Json(NameInUtf8(name)));
    Out += entry->second;
  }
  void PutUtf8(const std::string& text) { Out += Dump(Json(text)); }
  void PutWhole(std::int64_t value) {
    char digits[24];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
    Out.append(digits, end.ptr);
  }
  void PutNumber(double value) { Out += Dump(Number(value)); }
  void PutNumbers(const std::vector<double>& values) { Out += Dump(Numbers(values)); }
  void PutOption(int option) {
    if (option < 1 || option > static_cast<int>(Names.size())) {
      Out += "null";
    } else {
      Out += Names[static_cast<std::size_t>(option - 1)];
    }
  }
  void PutPath(const FeaturePath& path) {
    Out += '[';
    for (std::size_t k = 0; k < path.size(); ++k) {
      if (k > 0) Out += ',';
      PutName(path[k]);
    }
    Out += ']';
  }
  template <typename Whole>
  void PutWholes(const std::vector<Whole>& values) {
    Out += '[';
    for (std::size_t k = 0; k < values.size(); ++k) {
      if (k > 0) Out += ',';
      PutWhole(values[k]);
    }
    Out += ']';
  }

  void Key(const char* name) {
    Out += FirstKey ? "{\n  \"" : ",\n  \"";
    FirstKey = false;
    Out += name;
    Out += "\": ";
  }
  // A list of items, each written by `put`.
  template <typename Item, typename Put>
  void List(const char* name, const std::vector<Item>& items, Put put) {
    Key(name);
    if (items.empty()) {
      Out += "[]";
      return;
    }
    Out += "[";
    for (std::size_t k = 0; k < items.size(); ++k) {
      Out += k == 0 ? "\n    " : ",\n    ";
      put(items[k]);
    }
    Out += "\n  ]";
  }

  void PutWeightChange(const WeightChange& w) {
    Put("{\"path\":");
    PutPath(w.Path);
    Put(",\"weight\":");
    PutWhole(w.Weight);
    Put(",\"new_weight\":");
    PutWhole(w.NewWeight);
    Put(",\"winner\":");
    PutOption(w.Winner);
    Put("}");
  }

  // The longest list, written in chunks on threads and joined in order.
  void WeightChanges();

  std::string Object() {
    // Room for the long lists at a typical length of their lines.
    Out.reserve(1024 + 80 * (Of.WeightChanges.size() + Of.ValueChanges.size() + Of.LeftOut.size()) +
                (64 + 24 * Of.OptionNames.size()) * (Of.Contributions.size() + Of.Files.size()));
    for (const Text& name : Of.OptionNames) Names.push_back(StringOf(name));
    List("options", Of.OptionNames, [&](const Text& name) { PutText(name); });
    List("ranking", Of.Ranking, [&](const RankingEntry& entry) {
      Put("{\"rank\":");
      PutWhole(entry.Rank);
      Put(",\"option\":");
      PutOption(entry.Option);
      Put(",\"score\":");
      // The report's two decimals, written as --report writes them (81.60).
      if (std::isfinite(entry.Score)) {
        Out += TrimLeft(ScoreText(entry.Score, entry.Exact));
      } else {
        PutNumber(entry.Score);
      }
      Put("}");
    });
    List("files", Of.Files, [&](const FileExplanation& file) {
      Put("{\"file\":");
      PutFileName(file.File);
      Put(",\"owner\":");
      PutText(file.Owner);
      Put(",\"scores\":");
      PutNumbers(file.Scores);
      Put(",\"winner\":");
      PutOption(file.Winner);
      Put(",\"zeros\":");
      PutWholes(file.Zeros);
      Put(",\"warnings\":[");
      for (std::size_t k = 0; k < file.Warnings.size(); ++k) {
        if (k > 0) Put(",");
        PutUtf8(file.Warnings[k]);
      }
      Put("]}");
    });
    List("contributions", Of.Contributions, [&](const Contribution& c) {
      Put("{\"path\":");
      PutPath(c.Path);
      Put(",\"weight\":");
      PutWhole(c.Weight);
      Put(",\"scores\":");
      PutNumbers(c.Scores);
      Put("}");
    });
    List("spread", Of.Spread, [&](const OptionSpread& s) {
      Put("{\"option\":");
      PutOption(s.Option);
      Put(",\"min\":");
      PutNumber(s.Min);
      Put(",\"max\":");
      PutNumber(s.Max);
      Put(",\"mean\":");
      PutNumber(s.Mean);
      Put(",\"sd\":");
      PutNumber(s.StandardDeviation);
      Put("}");
    });
    Key("margin");
    PutNumber(Of.Margin);
    List("leave_one_out", Of.LeftOut, [&](const LeaveOneOut& l) {
      Put("{\"file\":");
      PutFileName(l.File);
      Put(",\"winner\":");
      PutOption(l.Winner);
      Put("}");
    });
    WeightChanges();
    List("value_changes", Of.ValueChanges, [&](const ValueChange& v) {
      Put("{\"file\":");
      PutFileName(v.File);
      Put(",\"path\":");
      PutPath(v.Path);
      Put(",\"option\":");
      PutOption(v.Option);
      Put(",\"value\":");
      PutWhole(v.Value);
      Put(",\"new_value\":");
      PutWhole(v.NewValue);
      Put(",\"winner\":");
      PutOption(v.Winner);
      Put("}");
    });
    Out += "\n}\n";
    return std::move(Out);
  }
};

// Chunks of the weight changes, each written into a text of its own by a
// writer of its own. A failure in a thread is caught there and reported.
struct WeightChangeChunks {
  const Writer* Whole = nullptr;
  std::vector<std::string> Texts;
  std::atomic<std::size_t> Next{0};
  std::atomic<bool> Failed{false};
};

constexpr std::size_t WeightChangeChunk = 2048;

void WriteWeightChangeChunks(void* shared) {
  WeightChangeChunks& job = *static_cast<WeightChangeChunks*>(shared);
  const std::vector<WeightChange>& items = job.Whole->Of.WeightChanges;
  try {
    Writer piece{job.Whole->Of, {}, true, job.Whole->Names, {}};
    for (;;) {
      const std::size_t chunk = job.Next.fetch_add(1);
      if (chunk >= job.Texts.size()) break;
      const std::size_t end = std::min(items.size(), (chunk + 1) * WeightChangeChunk);
      piece.Out.clear();
      for (std::size_t k = chunk * WeightChangeChunk; k < end; ++k) {
        piece.Out += k == 0 ? "\n    " : ",\n    ";
        piece.PutWeightChange(items[k]);
      }
      job.Texts[chunk] = piece.Out;
    }
  } catch (...) {
    job.Failed = true;
  }
}

void Writer::WeightChanges() {
  const std::vector<WeightChange>& items = Of.WeightChanges;
  if (items.size() < 2 * WeightChangeChunk) {
    List("weight_changes", items, [&](const WeightChange& w) { PutWeightChange(w); });
    return;
  }
  Key("weight_changes");
  WeightChangeChunks job;
  job.Whole = this;
  job.Texts.resize((items.size() + WeightChangeChunk - 1) / WeightChangeChunk);
  OnThreads(ThreadsFor(job.Texts.size()), WriteWeightChangeChunks, &job);
  if (job.Failed) throw std::bad_alloc();
  Out += "[";
  for (const std::string& text : job.Texts) Out += text;
  Out += "\n  ]";
}

}  // namespace

// The library reports failures by exceptions; none leaves this function.
std::string FormatExplanationJson(const Explanation& explanation) {
  try {
    return Writer{explanation, {}, true, {}, {}}.Object();
  } catch (...) {
    return "";
  }
}
