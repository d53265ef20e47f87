// The evaluator's page: the outline as the editor shows it, one number
// field per leaf and option, the progress, the save state and the list of
// the values still at 0 before "I have finished".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "web/page_model.h"

// The list of values still at 0 links to this many at most, in outline
// order, and counts the rest: a new file of a large tree is all zeros.
constexpr std::size_t ZeroLinksShown = 100;

// The whole HTML document. Every name, note and text is shown as its code
// page 437 glyphs and escaped; fields, labels and links go leaf by leaf and
// across the options, so Tab runs across the options and then down.
std::string EvaluatorPageHtml(const EvaluatorPage& page);

// "34 of 40 values entered".
std::string ProgressText(std::int64_t entered, std::int64_t cells);

// The cells of `page` that are not 0.
std::int64_t EnteredCells(const EvaluatorPage& page);
