// Texts of the report page: names, paths and figures as HTML.
#pragma once

#include <string>
#include <vector>

#include "engine/explanation.h"
#include "platform/text_type.h"

// `text` (UTF-8) with & < > " ' written as character references.
std::string EscapeHtml(const std::string& text);

// A name or text of the files: its code-page-437 glyphs, escaped; fit for
// an attribute.
std::string NameHtml(const Text& text);
// The same name for an element of the explanation's page, as BreakableHtml
// writes it.
std::string KeptNameHtml(const Text& text);

// A file name or a message: kept when it is plain UTF-8 already
// (IsPlainUtf8, platform/codepage.h), otherwise read as code page 437 like
// the names, so every byte shows as a glyph.
std::string PlainHtml(const std::string& text);

// `text` (UTF-8) escaped, for a name in an element: the page breaks it at
// its blanks only, never inside a word. A name with a word longer than
// LongestWord characters stands on one line in a span of class "cut",
// which the page cuts short with an ellipsis where it has no room, the
// whole name in its title; a word with a hyphen or a slash stands in a span
// of class "nb" that keeps it on one line.
constexpr std::size_t LongestWord = 16;
std::string BreakableHtml(const std::string& text);

// A file name as PlainHtml reads it, as BreakableHtml writes it.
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

// Option `option`'s name escaped, for an attribute; a dash for none.
std::string OptionText(const Explanation& explanation, int option);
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
