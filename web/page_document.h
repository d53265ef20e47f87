// The frame both pages share: the document's head with the style and
// script files (nothing inline, so a policy without inline script and
// style holds), and its end.
#pragma once

#include <string>
#include <string_view>

// From <!DOCTYPE html> to the opening <body>, with `title` (HTML already
// escaped) and the script file at `scriptPath`.
std::string DocumentStart(const std::string& titleHtml, std::string_view scriptPath);

std::string DocumentEnd();

// A count with its noun, "1 value" or "3 values".
std::string CountOf(long long count, std::string_view one, std::string_view many);
