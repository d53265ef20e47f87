// vorncalc --check as text.
#pragma once

#include <string>
#include <vector>

#include "engine/values_check.h"
#include "platform/text_type.h"

// The report of a check, in code page 437, one file after another; fits 80
// columns.
std::string FormatValuesCheck(const ValuesCheck& check, const std::vector<Text>& optionNames);
