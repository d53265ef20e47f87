// vorncalc --check as text.
#pragma once

#include <string>
#include <vector>

#include "engine/values_check.h"
#include "platform/text_type.h"

// The report of a check, in code page 437, one file after another; fits 80
// columns.
// "ANNA.VAL.save: recovery file of ANNA.VAL, written after it; not counted,
// vornval ANNA.VAL offers to take its values" (UTF-8).
std::string RecoveryFileLine(const RecoveryFile& file);

std::string FormatValuesCheck(const ValuesCheck& check, const std::vector<Text>& optionNames);
