#include "batch/explain_json.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "batch/acceptability_text.h"
#include "batch/run_heading.h"
#include "batch/verdict_json.h"
#include "engine/figure.h"
#include "engine/scoring.h"
#include "engine/work_sharing.h"
#include "model/text.h"
#include "platform/codepage.h"
#include "platform/file_name_text.h"

namespace {

using Json = nlohmann::ordered_json;

// A number in full; JSON has none for infinity or NaN.
Json Number(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }

Json Numbers(const std::vector<Figure>& figures) {
  Json list = Json::array();
  for (const Figure& figure : figures) list.push_back(Number(figure.Real));
  return list;
}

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
  std::string Out = {};
  bool FirstKey = true;
  std::vector<std::string> Names = {};  // the option names as JSON strings
  std::unordered_map<std::string, std::string> Escaped = {};  // code page 437 text -> JSON string
  std::unordered_map<std::string, std::string> EscapedFiles = {};  // file name -> JSON string
  // Where given, the output goes there piece by piece as it is formed.
  std::FILE* Sink = nullptr;
  bool WriteFailed = false;
  std::vector<std::int32_t> Chain = {};  // a path's features, bottom up

  void Flush(bool always = false) {
    if (Sink == nullptr || (!always && Out.size() < (std::size_t{1} << 20))) return;
    if (!WriteFailed && std::fwrite(Out.data(), 1, Out.size(), Sink) != Out.size()) WriteFailed = true;
    Out.clear();
  }

  static std::string Dump(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
  }
  static std::string StringOf(const std::string& text) { return Dump(Json(CodePage437ToUtf8(text))); }

  void Put(const char* text) { Out += text; }
  void PutText(const std::string& text) { Out += StringOf(text); }
  // Printable ASCII is the same in code page 437 and UTF-8, and JSON
  // escapes none of it but the quote and the backslash.
  static bool PlainText(const std::string& text) {
    for (const char c : text) {
      if (c < 0x20 || c > 0x7E || c == '"' || c == '\\') return false;
    }
    return true;
  }
  void PutName(const std::string& text) {
    if (PlainText(text)) {
      Out += '"';
      Out += text;
      Out += '"';
      return;
    }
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
  void PutNumber(const Figure& figure) { PutNumber(figure.Real); }
  void PutNumbers(const std::vector<Figure>& figures) { Out += Dump(Numbers(figures)); }
  // A figure's exact value as a fraction string, null where out of range.
  void PutExact(const Figure& figure) {
    const std::string fraction = FractionText(figure);
    if (fraction.empty()) {
      Out += "null";
    } else {
      Out += '"';
      Out += fraction;
      Out += '"';
    }
  }
  void PutExacts(const std::vector<Figure>& figures) {
    Out += '[';
    for (std::size_t k = 0; k < figures.size(); ++k) {
      if (k > 0) Out += ',';
      PutExact(figures[k]);
    }
    Out += ']';
  }
  // The same digits, shortest round trip, without a tree for each number:
  // for the long lists. A whole number keeps its ".0", as the library
  // writes it.
  void PutQuickNumber(double value) {
    if (!std::isfinite(value)) {
      Out += "null";
      return;
    }
    char digits[32];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
    Out.append(digits, end.ptr);
    if (std::find_if(digits, end.ptr, [](char c) { return c == '.' || c == 'e'; }) == end.ptr) Out += ".0";
  }
  void PutQuickNumbers(const double* values, std::size_t count) {
    Out += '[';
    for (std::size_t k = 0; k < count; ++k) {
      if (k > 0) Out += ',';
      PutQuickNumber(values[k]);
    }
    Out += ']';
  }
  // The path of a feature of Of.Features, from the top down.
  void PutFeaturePath(std::int32_t feature) {
    Chain.clear();
    for (std::int32_t f = feature; f >= 0; f = Of.Features[static_cast<std::size_t>(f)].Parent) Chain.push_back(f);
    Out += '[';
    for (std::size_t k = Chain.size(); k-- > 0;) {
      PutName(Of.Features[static_cast<std::size_t>(Chain[k])].Name);
      if (k > 0) Out += ',';
    }
    Out += ']';
  }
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
    const std::vector<Text> names = path.Names();
    for (std::size_t k = 0; k < names.size(); ++k) {
      if (k > 0) Out += ',';
      PutName(names[k]);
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
  template <typename Items, typename Put>
  void List(const char* name, const Items& items, Put put) {
    Key(name);
    if (items.empty()) {
      Out += "[]";
      return;
    }
    Out += "[";
    for (std::size_t k = 0; k < items.size(); ++k) {
      Out += k == 0 ? "\n    " : ",\n    ";
      put(items[k]);
      Flush();
    }
    Out += "\n  ]";
  }

  void PutWeightChange(const WeightChange& w) {
    Put("{\"path\":");
    PutFeaturePath(w.Feature);
    Put(",\"weight\":");
    PutWhole(w.Weight);
    Put(",\"new_weight\":");
    PutWhole(w.NewWeight);
    Put(",\"winner\":");
    PutOption(w.Winner);
    Put("}");
  }

  // Entry k of the sensitivity.
  void PutSensitivity(std::size_t k) {
    const WeightSensitivity& s = Of.Sensitivity[k];
    const std::size_t options = Of.OptionNames.size();
    Put("{\"path\":");
    PutFeaturePath(s.Feature);
    Put(",\"weight\":");
    PutWhole(s.Weight);
    Put(",\"sum\":");
    PutWhole(s.Sum);
    Put(",\"at_0\":[");
    for (std::size_t o = 1; o <= options; ++o) {
      if (o > 1) Out += ',';
      PutQuickNumber(SensitivityScore(Of, k, static_cast<int>(o), 0));
    }
    Put("],\"at_sum\":[");
    for (std::size_t o = 1; o <= options; ++o) {
      if (o > 1) Out += ',';
      PutQuickNumber(SensitivityScore(Of, k, static_cast<int>(o), static_cast<double>(s.Sum)));
    }
    Put("]");
    Put(",\"flip\":");
    if (!s.Flips) {
      Put("null}");
      return;
    }
    Put("{\"weight\":");
    PutQuickNumber(s.FlipWeight);
    Put(",\"weight_exact\":");
    const ExactScore flip = FlipFractionOf(Of, s);
    if (flip.Known) {
      Out += '"';
      Out += DecimalText(flip.Numerator);
      if (flip.Denominator != 1) {
        Out += '/';
        Out += DecimalText(flip.Denominator);
      }
      Out += '"';
    } else {
      Put("null");
    }
    static const char* const Sides[] = {"\"below\"", "\"above\"", "\"at\""};
    Put(",\"side\":");
    Put(Sides[static_cast<int>(SideOf(s))]);
    Put(",\"winner\":");
    PutOption(s.FlipWinner);
    Put("}}");
  }

  void PutAcceptability(const RankAcceptability& a) {
    static const char* const Models[] = {"weights", "near", "files"};
    Put("{\"model\":\"");
    Put(Models[static_cast<int>(a.Model)]);
    Put("\",\"samples\":");
    PutWhole(a.Samples);
    Put(",\"seed\":");
    Out += std::to_string(a.Seed);
    if (a.Model == SamplingModel::Near) {
      Put(",\"spread\":");
      PutNumber(a.Spread);
    }
    static const char* const Fixed[] = {"null", "\"no_rescalable_group\"", "\"all_scores_zero\"",
                                        "\"files_alike\""};
    Put(",\"varies\":");
    Put(a.Fixed == FixedSamples::Varied ? "true" : "false");
    Put(",\"fixed_by\":");
    Put(Fixed[static_cast<int>(a.Fixed)]);
    Put(",\"most_often_first\":[");
    const std::vector<int> most = MostOftenFirst(Of, a);
    for (std::size_t k = 0; k < most.size(); ++k) {
      if (k > 0) Put(",");
      PutOption(most[k]);
    }
    Put("]");
    Put(",\"ranks\":[");
    for (std::size_t o = 0; o < a.Shares.size(); ++o) {
      Put(o == 0 ? "{\"option\":" : ",{\"option\":");
      PutOption(static_cast<int>(o + 1));
      Put(",\"shares\":");
      PutQuickNumbers(a.Shares[o].data(), a.Shares[o].size());
      Put(",\"first_standard_error\":");
      PutQuickNumber(a.FirstError[o]);
      Put("}");
    }
    Put("],\"pairwise\":[");
    for (std::size_t o = 0; o < a.Pairwise.size(); ++o) {
      if (o > 0) Put(",");
      PutQuickNumbers(a.Pairwise[o].data(), a.Pairwise[o].size());
    }
    Put("]}");
  }

  // A long list, written in chunks on threads and joined in order.
  void LongList(const char* name, std::size_t count, void (*put)(Writer&, std::size_t));
  // A chunk of it, after what stands before it; `text` is left empty.
  void PutChunk(std::string& text);

  std::string Object() {
    // Room for the long lists at a typical length of their lines, unless
    // the output goes out piece by piece.
    if (Sink == nullptr) {
      Out.reserve(1024 + 80 * (Of.WeightChanges.size() + Of.ValueChanges.size() + Of.LeftOut.size()) +
                  (64 + 24 * Of.OptionNames.size()) * (Of.Contributions.size() + Of.Files.size()) +
                  (160 + 40 * Of.OptionNames.size()) * Of.Sensitivity.size());
    }
    for (const Text& name : Of.OptionNames) Names.push_back(StringOf(name));
    Key("title");
    PutUtf8(TitleText(Of));
    Key("run_time");
    if (Of.RunTime < 0) {
      Put("null");
    } else {
      PutUtf8(RunTimeIso(Of.RunTime));
    }
    Key("verdict");
    Out += VerdictJson(Of);
    List("options", Of.OptionNames, [&](const Text& name) { PutText(name); });
    List("ranking", Of.Ranking, [&](const RankingEntry& entry) {
      Put("{\"rank\":");
      PutWhole(entry.Rank);
      Put(",\"option\":");
      PutOption(entry.Option);
      Put(",\"score\":");
      // The report's two decimals, written as --report writes them (81.60).
      if (std::isfinite(entry.Score.Real)) {
        Out += FigureText(entry.Score);
      } else {
        PutNumber(entry.Score);
      }
      Put(",\"score_exact\":");
      PutExact(entry.Score);
      Put("}");
    });
    List("files", Of.Files, [&](const FileExplanation& file) {
      Put("{\"file\":");
      PutFileName(file.File);
      Put(",\"owner\":");
      PutText(file.Owner);
      Put(",\"scores\":");
      PutNumbers(file.Scores);
      Put(",\"scores_exact\":");
      PutExacts(file.Scores);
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
    List("recovery_files", Of.RecoveryFiles, [&](const RecoveryFile& file) {
      Put("{\"file\":");
      PutFileName(file.Name);
      Put(",\"values_file\":");
      PutFileName(file.ValuesFile);
      Put(file.Newer ? ",\"newer\":true}" : ",\"newer\":false}");
    });
    List("contributions", Of.Contributions, [&](const Contribution& c) {
      Put("{\"path\":");
      PutPath(c.Path);
      Put(",\"weight\":");
      PutWhole(c.Weight);
      Put(",\"scores\":");
      PutNumbers(c.Scores);
      Put(",\"scores_exact\":");
      PutExacts(c.Scores);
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
      Put(",\"min_exact\":");
      PutExact(s.Min);
      Put(",\"max_exact\":");
      PutExact(s.Max);
      Put(",\"mean_exact\":");
      PutExact(s.Mean);
      Put(",\"variance_exact\":");
      PutExact(s.StandardDeviation);
      Put("}");
    });
    Key("margin");
    PutNumber(Of.Margin);
    Key("margin_exact");
    PutExact(Of.Margin);
    List("leave_one_out", Of.LeftOut, [&](const LeaveOneOut& l) {
      Put("{\"file\":");
      PutFileName(l.File);
      Put(",\"winner\":");
      PutOption(l.Winner);
      Put("}");
    });
    LongList("weight_changes", Of.WeightChanges.size(),
             [](Writer& w, std::size_t k) { w.PutWeightChange(w.Of.WeightChanges[k]); });
    List("value_changes", Of.ValueChanges, [&](const ValueChange& v) {
      Put("{\"file\":");
      PutFileName(v.File);
      Put(",\"path\":");
      PutFeaturePath(v.Feature);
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
    LongList("sensitivity", Of.Sensitivity.size(), [](Writer& w, std::size_t k) { w.PutSensitivity(k); });
    List("acceptability", Of.Acceptability, [&](const RankAcceptability& a) { PutAcceptability(a); });
    Key("disagreement");
    Out += DisagreementJson(Of);
    Key("not_yet_rated");
    Out += NotYetRatedJson(Of);
    Out += "\n}\n";
    Flush(true);
    return std::move(Out);
  }
};

// Chunks of a long list, each written into a text of its own by a writer
// of its own on threads, and written out in order as they are done by
// whichever thread finds the next one done (the others go on meanwhile).
// At most Window chunks stand taken or done and not yet written out, so
// that they and not the whole list stand in memory; the texts of written
// chunks are taken again, so that their memory is reused, and each
// thread's writer keeps the texts it escaped. A failure in a thread is
// caught there and reported.
constexpr std::size_t ListChunk = 512;
constexpr std::size_t Window = 16;

struct ChunkWindow {
  Writer* Whole = nullptr;
  void (*PutItem)(Writer&, std::size_t) = nullptr;
  std::size_t Count = 0, Chunks = 0;
  std::vector<std::string> Texts;  // chunk c in Texts[c % Window]
  std::vector<bool> Done;          // per slot of Texts
  std::vector<Writer> Pieces;      // one per thread
  // Under Lock:
  std::size_t NextPiece = 0;
  std::size_t Next = 0;     // the next chunk to take
  std::size_t Written = 0;  // chunks written out
  bool Writing = false;     // a thread is writing one out
  bool Failed = false;
  std::mutex Lock;
  std::condition_variable Changed;
};

void FormatChunk(ChunkWindow& job, Writer& piece, std::size_t chunk) {
  const std::size_t first = chunk * ListChunk;
  const std::size_t end = std::min(job.Count, first + ListChunk);
  piece.Out.clear();
  for (std::size_t k = first; k < end; ++k) {
    piece.Out += k == 0 ? "\n    " : ",\n    ";
    job.PutItem(piece, k);
  }
}

// Writes out the chunks that are done, in order, unless another thread is.
void WriteOutDone(ChunkWindow& job, std::unique_lock<std::mutex>& hold) {
  while (!job.Writing && !job.Failed && job.Written < job.Chunks && job.Done[job.Written % Window]) {
    job.Writing = true;
    std::string& text = job.Texts[job.Written % Window];
    hold.unlock();
    bool written = true;
    try {
      job.Whole->PutChunk(text);
    } catch (...) {
      written = false;
    }
    hold.lock();
    job.Failed = job.Failed || !written;
    job.Done[job.Written % Window] = false;
    ++job.Written;
    job.Writing = false;
    job.Changed.notify_all();
  }
}

void WindowChunks(ChunkWindow& job) {
  std::unique_lock<std::mutex> hold(job.Lock);
  Writer& piece = job.Pieces[job.NextPiece++];
  for (;;) {
    WriteOutDone(job, hold);
    if (job.Failed || job.Written == job.Chunks) break;
    if (job.Next < job.Chunks && job.Next < job.Written + Window) {
      const std::size_t chunk = job.Next++;
      hold.unlock();
      bool formed = true;
      try {
        FormatChunk(job, piece, chunk);
      } catch (...) {
        formed = false;
      }
      hold.lock();
      if (!formed) {
        job.Failed = true;
        job.Changed.notify_all();
        break;
      }
      job.Texts[chunk % Window].swap(piece.Out);
      job.Done[chunk % Window] = true;
      job.Changed.notify_all();
      continue;
    }
    job.Changed.wait(hold);  // the window is full, or every chunk is taken
  }
}

void Writer::PutChunk(std::string& text) {
  if (Sink != nullptr) {
    if (!WriteFailed && std::fwrite(text.data(), 1, text.size(), Sink) != text.size()) WriteFailed = true;
  } else {
    Out += text;
  }
  text.clear();
}

void Writer::LongList(const char* name, std::size_t count, void (*put)(Writer&, std::size_t)) {
  if (count < 2 * ListChunk) {
    Key(name);
    if (count == 0) {
      Out += "[]";
      return;
    }
    Out += "[";
    for (std::size_t k = 0; k < count; ++k) {
      Out += k == 0 ? "\n    " : ",\n    ";
      put(*this, k);
    }
    Out += "\n  ]";
    Flush();
    return;
  }
  Key(name);
  Out += "[";
  Flush(true);  // what stands before the list goes out first
  ChunkWindow window;
  window.Whole = this;
  window.PutItem = put;
  window.Count = count;
  window.Chunks = (count + ListChunk - 1) / ListChunk;
  window.Texts.resize(Window);
  window.Done.assign(Window, false);
  const int threads = ThreadsFor(DefaultThreadLimit, window.Chunks);
  for (int t = 0; t < threads; ++t) window.Pieces.push_back(Writer{Of, {}, true, Names});
  OnThreads(threads, [&] { WindowChunks(window); });
  if (window.Failed) throw std::bad_alloc();
  Out += "\n  ]";
}

}  // namespace

// The library reports failures by exceptions; none leaves these functions.
std::string FormatExplanationJson(const Explanation& explanation) {
  try {
    return Writer{explanation}.Object();
  } catch (...) {
    return "";
  }
}

int WriteExplanationJson(const Explanation& explanation, std::FILE* out, std::FILE* err) {
  bool failed = false;
  try {
    Writer writer{explanation, {}, true, {}, {}};
    writer.Sink = out;
    writer.Object();
    failed = writer.WriteFailed || std::fflush(out) != 0;
  } catch (...) {
    std::fputs("vorncalc: not enough memory for the JSON output\n", err);
    return 1;
  }
  if (failed) {
    std::fprintf(err, "vorncalc: cannot write the report: %s\n", std::strerror(errno));
    return 1;
  }
  return 0;
}
