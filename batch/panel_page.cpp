/*
 * Runs the explanation and renders it in one call, stamped with the time read before the run.
 */
#include "batch/panel_page.h"

#include "batch/explain_html.h"
#include "batch/run_heading.h"

PanelStatus ExplainPanelPage(const PanelFiles& files, const ExplainSettings& settings, std::string& page) {
  // Cleared first, so no earlier page outlasts a failure.
  page.clear();
  ExplainSettings drawn = settings;
  drawn.LineEnds = true;
  Explanation explanation;
  const std::int64_t started = RunTimeNow();
  const PanelStatus status = ExplainPanel(files, drawn, explanation);
  explanation.RunTime = started;
  if (status.End == PanelEnd::Done) page = FormatExplanationHtml(explanation);
  return status;
}
