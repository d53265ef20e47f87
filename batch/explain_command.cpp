/*
 * Runs the explanation and the check along the same path: open the directory, call the engine,
 * turn its end into a status, write the result. A step that fails returns its status at once, so
 * nothing reaches `out` unless the engine's call ended Done.
 */
#include "batch/explain_command.h"

#include "batch/check_text.h"
#include "batch/directory_run.h"
#include "batch/explain_html.h"
#include "batch/explain_json.h"
#include "batch/explain_text.h"
#include "batch/run_heading.h"
#include "engine/panel_run.h"

int RunExplain(const Command& command, std::FILE* out, std::FILE* err, RunStatus& failure) {
  FileDescriptor directory;
  if (!OpenRunDirectory(command.Directory, err, directory)) return 1;
  PanelFiles files;
  files.Directory = directory.Fd;
  ExplainSettings settings;
  settings.Depth = command.Depth;
  settings.Sampling = command.Sampling;
  // Only the page draws the ends of the sensitivity lines.
  settings.LineEnds = command.Format == ReportFormat::Html;
  Explanation explanation;
  // Taken before the engine's call, so the time shown is the start of the run however long the
  // sampling takes.
  const std::int64_t started = RunTimeNow();
  if (int exit = EndOfCall(ExplainPanel(files, settings, explanation), err, failure)) return exit;
  explanation.RunTime = started;
  explanation.RecoveryFiles = RecoveryFilesIn(directory.Fd);
  if (command.Format == ReportFormat::Html) return WriteOutput(FormatExplanationHtml(explanation), out, err);
  // ParseCommandLine refuses csv with --explain, which leaves text as the only other format.
  if (command.Format != ReportFormat::Json) {
    return WriteOutput(FormatExplanationText(explanation, command.Brief), out, err);
  }
  return WriteExplanationJson(explanation, out, err);
}

int RunCheck(const Command& command, std::FILE* out, std::FILE* err, RunStatus& failure) {
  FileDescriptor directory;
  if (!OpenRunDirectory(command.Directory, err, directory)) return 1;
  PanelFiles files;
  files.Directory = directory.Fd;
  PanelCheck check;
  if (int exit = EndOfCall(CheckPanel(files, PanelSettings(), check), err, failure)) return exit;
  if (int status = WriteOutput(FormatValuesCheck(check.Check, check.OptionNames), out, err)) return status;
  // Decided after writing, so a failed check still shows its findings. Warnings alone give 0, or 1
  // with Strict.
  const bool failed = !check.Check.AllFit || (command.Strict && check.Check.AnyWarning);
  return failed ? 1 : 0;
}
