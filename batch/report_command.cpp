#include "batch/report_command.h"

#include <cmath>
#include <cstdio>

#include "batch/directory_run.h"
#include "engine/figure.h"
#include "engine/score_text.h"
#include "engine/values_check.h"
#include "model/text.h"
#include "platform/codepage.h"
#include "platform/file_name_text.h"

namespace {

std::string ToUtf8(const Text& text) { return CodePage437ToUtf8(text); }

// Quoted when the name holds a comma, a quote, CR or LF; quotes doubled.
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// The score as the report rounds it; JSON has no number for infinity or NaN.
std::string JsonScore(const RankedOption& option) {
  return std::isfinite(option.Score) ? TrimLeft(ScoreText(option.Score, option.Exact)) : "null";
}

// The score's exact fraction in lowest terms, as the explanation's JSON
// writes it; null where it is not known.
std::string JsonExactScore(const RankedOption& option) {
  const std::string fraction = FractionText(Figure(option.Score, option.Exact));
  return fraction.empty() ? "null" : "\"" + fraction + "\"";
}

}  // namespace

std::string FormatReport(const std::vector<RankedOption>& ranking, ReportFormat format) {
  std::string out;
  if (format == ReportFormat::Csv) out += "rank,option,score\n";
  if (format == ReportFormat::Json) out += ranking.empty() ? "[]\n" : "[\n";
  for (std::size_t k = 0; k < ranking.size(); ++k) {
    const RankedOption& option = ranking[k];
    const std::string rank = std::to_string(k + 1);
    switch (format) {
      case ReportFormat::Text:
      case ReportFormat::Html:  // a page only for --explain: the command line refuses it here
        out += ToUtf8(ReportLine(option.Name, option.Score, option.Exact)) + "\n";
        break;
      case ReportFormat::Csv:
        out += rank + "," + CsvField(ToUtf8(option.Name)) + "," +
               TrimLeft(ScoreText(option.Score, option.Exact)) + "\n";
        break;
      case ReportFormat::Json:
        out += "  {\"rank\": " + rank + ", \"option\": " + JsonString(ToUtf8(option.Name)) +
               ", \"score\": " + JsonScore(option) + ", \"score_exact\": " + JsonExactScore(option) + "}" +
               (k + 1 < ranking.size() ? ",\n" : "\n");
        break;
    }
  }
  if (format == ReportFormat::Json && !ranking.empty()) out += "]\n";
  return out;
}

int RunReport(const Command& command, std::FILE* out, std::FILE* err, RunStatus& failure) {
  FileDescriptor directory;
  if (!OpenRunDirectory(command.Directory, err, directory)) return 1;
  PanelFiles files;
  files.Directory = directory.Fd;
  PanelRanking ranking;
  const PanelStatus status = RankPanel(files, PanelSettings(), ranking);
  // A file longer than the weights file needs is ranked by its first
  // values, as the calculator reads it, with one warning line for it.
  for (const SurplusFile& file : ranking.Surplus) {
    const std::string line = "vorncalc: warning: " + NameInUtf8(file.File) + ": " +
                             SurplusWarning(file.Bytes, ranking.WeightsFile) + "\n";
    std::fputs(line.c_str(), err);
  }
  if (int exit = EndOfCall(status, err, failure)) return exit;
  return WriteOutput(FormatReport(ranking.Options, command.Format), out, err);
}
