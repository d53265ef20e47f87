// The two-decimal text of a score, as every face of the calculator shows it.
#pragma once

#include <string>

#include "engine/exact_score.h"
#include "platform/text_type.h"

// The score in fixed point with two decimals, right-aligned in 6 columns;
// longer texts are written whole, however long. Where the exact score is
// known it is rounded half away from zero, so that 76.525 gives 76.53 and
// 45/8 gives 5.63, as a calculator or a spreadsheet shows them. Otherwise
// the real is rounded as it is held: to the nearest hundredth, a value
// exactly halfway between two hundredths (an odd multiple of 1/8, such as
// 12.125) away from zero, and 2.675, held as 2.67499..., down. A score
// that is not a finite number is "nan", "inf" or "-inf".
Text ScoreText(double score, const ExactScore& exact = {});

// The same text without the blanks in front: "5.63", "-0.50", "nan".
std::string ScoreDigits(double score, const ExactScore& exact = {});

// Four blanks, the name filled with dots to 24 columns, then the score text
// with its blanks turned into dots: "    A........................70.40".
// Neither part is ever cut.
std::string ReportLine(const Text& name, double score, const ExactScore& exact = {});
