// The explanation page of a panel as one string: what
// `vorncalc --explain --format html DIR` prints, made in the caller's
// process, for a server that shows it while the panel rates. The call
// holds nothing between calls and may be made from many threads at once.
#pragma once

#include <string>

#include "engine/panel_run.h"

// The page of ExplainPanel's explanation of `files` (the sensitivity lines'
// exact ends are formed whatever settings.LineEnds says: the page draws
// them). `page` is filled only when the status is Done.
PanelStatus ExplainPanelPage(const PanelFiles& files, const ExplainSettings& settings, std::string& page);
