/*
 * Holds one complete sample outline as a raw string literal, so its quotes, brackets and line
 * breaks stand in the source just as they are printed. The sample keeps the rules its own comments
 * give: the top weights are 40 + 35 + 25, those under Cost 70 + 30 and those under Comfort 50 + 25
 * + 25, each list making 100.
 */
#include "weights/example_outline.h"

// A const at namespace scope is local to its file unless declared extern before, so the include
// above gives this one its external linkage. The text starts right after the opening parenthesis,
// which spares a blank first line. A closing parenthesis followed by a double quote would end the
// literal early.
const char* const ExampleOutline = R"(# An outline of a decision for vornwgt. Edit it, then write the weights
# file with:   vornwgt build decision.yaml     (gives DECISION.WGT)
#
# options: the alternatives being compared, 0 to 9 names.
options: [Aurora Compact, Brisa Estate, Corvan Hybrid, Dalton SUV]

# features: what the options are rated on. Each feature has
#   name      required; at most 255 characters
#   weight    required; a whole number, its share in percent of its parent
#             (the weights of one list should add up to 100)
#   notes     optional; a line the evaluators see with the feature
#   texts     optional; one text per option, shown beside its value
#   features  optional; the feature's own features. Evaluators rate only
#             the features without features of their own (the leaves).
#   was       optional; the feature's name before a rename, or its whole
#             path before a move ([Cost, Price]), so its values follow it
# Once evaluators have begun, `vornwgt build --force` moves the values
# files beside the weights file to the changed tree, feature by name and
# option by name; each file is kept first as NAME.VAL.1.
features:
  - name: Cost
    weight: 40
    notes: price and five years of upkeep
    features:
      - name: Price
        weight: 70
        texts: ["21 900", "27 400", "31 000", "38 500"]
      - name: Upkeep
        weight: 30
        notes: service, insurance and fuel per year
  - name: Comfort
    weight: 35
    features:
      - {name: Seats, weight: 50}
      - {name: Noise, weight: 25}
      - {name: Ride, weight: 25}
  - name: Safety
    weight: 25
    notes: the latest independent crash test
    texts: [4 stars, 5 stars, 5 stars, 4 stars]
)";
