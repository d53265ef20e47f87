#include "batch/explain_command.h"

#include <utility>

#include "batch/check_text.h"
#include "batch/directory_run.h"
#include "batch/explain_html.h"
#include "batch/explain_json.h"
#include "batch/explain_text.h"
#include "batch/run_heading.h"
#include "engine/calculator_state.h"
#include "engine/explain.h"
#include "engine/values_check.h"

namespace {

struct ExplainRun {
  const Command& Of;
  std::FILE* Err;
  Explanation Result;
};

int ExplainIn(void* context) {
  ExplainRun& run = *static_cast<ExplainRun*>(context);
  // The explanation names features but needs no tree.
  FeatureShapes shapes;
  FeatureNames names;
  if (!LoadDirectoryFeatures(run.Err, shapes, &names)) return 1;
  // Only the page draws the ends of the sensitivity lines.
  run.Result = ExplainRanking(std::move(shapes), std::move(names), run.Of.Depth, nullptr, run.Of.Sampling,
                              run.Of.Format == ReportFormat::Html);
  run.Result.RecoveryFiles = RecoveryFilesHere();
  if (run.Result.Files.empty()) {
    std::fputs("No .VAL files found.\n", run.Err);
    return 1;
  }
  run.Result.Title = Calc.Files.WeightsFileName;
  return 0;
}

struct CheckRun {
  std::FILE* Err;
  ValuesCheck Result;
};

int CheckIn(void* context) {
  CheckRun& run = *static_cast<CheckRun*>(context);
  if (!LoadDirectoryWeights(run.Err)) return 1;
  run.Result = CheckValuesFiles(Calc.Files.WeightsFileName);
  if (run.Result.Files.empty()) {
    std::fputs("No .VAL files found.\n", run.Err);
    return 1;
  }
  return 0;
}

}  // namespace

int RunExplain(const Command& command, std::FILE* out, std::FILE* err) {
  ExplainRun run{command, err, {}};
  const std::int64_t started = RunTimeNow();
  if (int status = InDirectory(command.Directory, err, ExplainIn, &run)) return status;
  run.Result.RunTime = started;
  if (command.Format == ReportFormat::Html) return WriteOutput(FormatExplanationHtml(run.Result), out, err);
  if (command.Format != ReportFormat::Json) {
    return WriteOutput(FormatExplanationText(run.Result, command.Brief), out, err);
  }
  return WriteExplanationJson(run.Result, out, err);
}

int RunCheck(const Command& command, std::FILE* out, std::FILE* err) {
  CheckRun run{err, {}};
  if (int status = InDirectory(command.Directory, err, CheckIn, &run)) return status;
  std::vector<Text> names;
  for (int i = 1; i <= Loaded.OptionCount; ++i) names.push_back(Calc.Files.OptionNames[i]);
  if (int status = WriteOutput(FormatValuesCheck(run.Result, names), out, err)) return status;
  const bool failed = !run.Result.AllFit || (command.Strict && run.Result.AnyWarning);
  return failed ? 1 : 0;
}
