// The chair's page: one row for each evaluator and, once a values file is
// in, the live explanation beside it.
#pragma once

#include <string>

#include "web/page_model.h"

// The whole HTML document; every name escaped.
std::string ChairPageHtml(const ChairPage& page);
