// The engine as a library: a panel's ranking, its explanation and the check
// of its values files, each asked for in one call that returns a status and
// a record. Nothing here reads the current directory, changes it, or ends
// the process, and the calls may be made from many threads at once.
//
//   FileDescriptor directory;
//   if (int error = OpenPanelDirectory("decision", directory)) ...;  // errno
//   PanelFiles files;
//   files.Directory = directory.Fd;
//   PanelRanking ranking;
//   const PanelStatus status = RankPanel(files, PanelSettings(), ranking);
//   if (status.End == PanelEnd::Done) ... ranking.Options[0].Name ...
//
// A panel is a directory, open as a descriptor that the call neither moves
// nor closes, with a weights file and values files in it: by default the
// first "*.WGT" and every "*.VAL" in directory order (the order and the
// names of the programs), or the ones the caller names. Names are the file
// system's bytes; option and feature names are code page 437, as the files
// hold them.
//
// A status says how the call ended: Done, the two ends a program reports
// as "No .WGT file found." and "No .VAL files found.", or Failed with the
// run-time error's code and place ("LoadValuesFile in A.VAL", code 100 for
// a file that ends too soon), which the programs turn into the run-time
// error report and a server into an answer. The record is filled only for
// Done (a check also lists the files it could not read: that is Done).
//
// ExplainPanel's record is what `vorncalc --explain` writes: the text with
// FormatExplanationText (batch/explain_text.h), the JSON with
// WriteExplanationJson (batch/explain_json.h) and the page with
// FormatExplanationHtml (batch/explain_html.h), which returns the whole
// page as a string; all of them read only the record. Ask for LineEnds
// where the page is to be drawn.
//
// Every call reads the files afresh: a values file saved in between counts
// from the next call on. Run-time error 203 (memory exhausted) still ends
// the process, from the program's memory guard.
#pragma once

#include <fcntl.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/exact_score.h"
#include "engine/explanation.h"
#include "engine/score_totals.h"
#include "engine/values_check.h"
#include "platform/file_descriptor.h"
#include "platform/run_status.h"
#include "platform/text_type.h"

// Opens `path` as a panel's directory (search permission needed, as for
// entering it); 0 or the system's code.
int OpenPanelDirectory(const std::string& path, FileDescriptor& directory);

struct PanelFiles {
  int Directory = AT_FDCWD;  // not owned
  Text WeightsFile;          // empty: the first "*.WGT" in the directory
  // None: every "*.VAL" in the directory, in directory order.
  std::optional<std::vector<Text>> ValuesFiles;
};

enum class PanelEnd : unsigned char { Done, NoWeightsFile, NoValuesFiles, Failed };

struct PanelStatus {
  PanelEnd End = PanelEnd::Done;
  RunStatus Failure;  // Failed: the run-time error's code and place
};

struct PanelSettings {
  // Most threads one call reads and scores on; fewer where the process may
  // use fewer processors or there is less work.
  int ThreadLimit = DefaultThreadLimit;
};

// One ranked option as the report shows it.
struct RankedOption {
  Text Name;  // in code page 437
  double Score;
  ExactScore Exact = {};  // the same score as a fraction, where it is known
};

struct PanelRanking {
  Text WeightsFile;  // the one read
  std::int32_t ValuesFileCount = 0;
  std::vector<RankedOption> Options;  // best first
  std::vector<SurplusFile> Surplus;   // files longer than the weights file needs
};

// The ranking of the calculator: every values file scored, the scores
// averaged and ranked, bit for bit as the screen shows them.
PanelStatus RankPanel(const PanelFiles& files, const PanelSettings& settings, PanelRanking& ranking);

struct ExplainSettings {
  PanelSettings Panel;
  int Depth = 1;  // contributions down to this level (1: the top level)
  SamplingSettings Sampling;
  bool LineEnds = true;  // the sensitivity lines' exact ends, which only the page draws
  ExplainStatistics* Statistics = nullptr;  // where given, how the search went
};

// The explained ranking of `vorncalc --explain`.
PanelStatus ExplainPanel(const PanelFiles& files, const ExplainSettings& settings, Explanation& explanation);

struct PanelCheck {
  Text WeightsFile;
  std::vector<Text> OptionNames;  // option 1 first
  ValuesCheck Check;
};

// The check of `vorncalc --check`: each values file's owner, fit, zeros,
// values out of range and copies.
PanelStatus CheckPanel(const PanelFiles& files, const PanelSettings& settings, PanelCheck& check);
