#include "batch/panel_page.h"

#include "batch/explain_html.h"

PanelStatus ExplainPanelPage(const PanelFiles& files, const ExplainSettings& settings, std::string& page) {
  page.clear();
  ExplainSettings drawn = settings;
  drawn.LineEnds = true;
  Explanation explanation;
  const PanelStatus status = ExplainPanel(files, drawn, explanation);
  if (status.End == PanelEnd::Done) page = FormatExplanationHtml(explanation);
  return status;
}
