// The verdict and the panel's agenda as JSON values, for the explanation's
// object: `verdict`, `disagreement` and `not_yet_rated`. Each is one value
// in compact form, names in UTF-8 as the glyphs of their bytes.
#pragma once

#include <string>

#include "engine/explanation.h"

// {"class", "headline", "contenders", "reasons": [{"kind", "text", "figures"}]}
std::string VerdictJson(const Explanation& explanation);

// [{"path", "option", "values": [{"file", "value"}], "lowest", "highest",
//   "spread_exact", "sd", "variance_exact", "at_stake", "at_stake_exact",
//   "outlier"}], most at stake first.
std::string DisagreementJson(const Explanation& explanation);

// The paths of the leaves nobody has rated.
std::string NotYetRatedJson(const Explanation& explanation);
