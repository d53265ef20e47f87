// The explained ranking as one self-contained HTML5 page for the panel to
// keep, print or mail: inline CSS and SVG only, no script, nothing fetched.
#pragma once

#include <string>

#include "engine/explanation.h"

// The whole page in UTF-8. Names and texts of the record are shown as the
// glyphs of their code-page-437 bytes, escaped, so no name can act as markup.
std::string FormatExplanationHtml(const Explanation& explanation);
