// The ranked report: one line per option, best first.
#pragma once

#include "platform/text_type.h"

// The score in fixed point with two decimals, right-aligned in 6 columns
// (longer texts are not cut). Rounded to the nearest hundredth from the
// value as it is held; a value exactly halfway between two hundredths is
// rounded away from zero (12.125 gives 12.13, -0.375 gives -0.38).
Text ScoreText(double score);

// Four blanks, the name filled with dots to 24 columns, then the score text
// with its blanks turned into dots: "    A........................70.40".
// Neither part is ever cut.
std::string ReportLine(const Text& name, double score);

// Clears the screen, writes the option at each rank position on rows 1, 3,
// 5, ... (each line cut at column 80), then the final press-any-key pause.
void ShowReport();
