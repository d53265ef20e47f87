// Texts of the report page: names, paths and figures as HTML.
#pragma once

#include <string>
#include <vector>

#include "engine/explanation.h"
#include "platform/text_type.h"

// `text` (UTF-8) with & < > " ' written as character references.
std::string EscapeHtml(const std::string& text);

// A name or text of the files: its code-page-437 glyphs, escaped.
std::string NameHtml(const Text& text);

// A file name or a message: kept when it is plain UTF-8 already
// (IsPlainUtf8, platform/codepage.h), otherwise read as code page 437 like
// the names, so every byte shows as a glyph.
std::string PlainHtml(const std::string& text);

// `text` (UTF-8) escaped, with words kept whole but for a run of more than
// 16 characters without a blank, which may break anywhere (a span of class
// "long"): a long name wraps inside its table cell or its line instead of
// widening the page, and a short word never breaks.
std::string BreakableHtml(const std::string& text);

// A file name as PlainHtml reads it, breakable as above.
std::string FileHtml(const std::string& name);

// Every figure of the page with the report's two decimals and rounding,
// from its exact value where it is known.
std::string Number(const Figure& figure);

// An option's averaged score exactly as the ranked report shows it.
std::string ScoreHtml(const RankingEntry& entry);

// The names of a path, with a separator between them.
std::string PathHtml(const FeaturePath& path);
// The path of a feature of explanation.Features.
std::string PathHtml(const Explanation& explanation, std::int32_t feature);

// Option `option`'s name, or a dash for none.
std::string OptionHtml(const Explanation& explanation, int option);

// Entry `option` (1-based) of a list in option order; 0 when it is missing.
Figure ScoreOf(const std::vector<Figure>& scores, int option);

// The value, or 0 where it is not finite.
double Finite(double value);

// The value with `decimals` decimals, for coordinates of a drawing.
std::string Fixed(double value, int decimals);

// The option at rank 1, or 0.
int PanelWinner(const Explanation& explanation);
