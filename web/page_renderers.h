// The pages as the routes send them: the evaluator's and the chair's page
// from their records, and the few files under /static/ that the pages load.
#pragma once

#include <string>
#include <string_view>

#include "web/page_model.h"

std::string EvaluatorHtml(const EvaluatorPage& page);
std::string ChairHtml(const ChairPage& page);

// The file served under `path`: false when there is none.
bool StaticFileOf(std::string_view path, std::string& contentType, std::string& body);
