// The verdict in words, the same for the text and the page: a headline
// such as "Brisa Estate is the clear winner." and one sentence per reason.
// UTF-8; the names are the glyphs of their code-page-437 bytes, each passed
// through `name` so that a face can keep it whole or mark it up.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/explanation.h"

using NameStyle = std::function<std::string(const std::string& utf8Name)>;

std::string VerdictHeadline(const Explanation& explanation, const NameStyle& name);
std::vector<std::string> VerdictReasonTexts(const Explanation& explanation, const NameStyle& name);

// "clear", "likely", "too_close": the class as JSON names it.
const char* VerdictClassKey(VerdictClass verdictClass);
// "margin", "leave_one_out", ...: the reason's kind as JSON names it.
const char* ReasonKindKey(ReasonKind kind);

// "ANNA" for "ANNA.VAL": a file as the agenda names it among its values.
std::string ShortFileName(const std::string& file);
// One cell of the agenda in words, "Domain knowledge, Priya Raman: ANNA 20,
// SOFIA 90, LEE 85 (standard deviation 31.89; ANNA stands furthest from
// the others); worth up to 3.10 points of the margin".
std::string DisagreementText(const Explanation& explanation, const DisagreementCell& cell, const NameStyle& name);
