/*
 * Passes each page record on to its renderer and looks up the static files.
 */
#include "web/page_renderers.h"

#include "web/page_chair.h"
#include "web/page_evaluator.h"
#include "web/static_files.h"

std::string EvaluatorHtml(const EvaluatorPage& page) { return EvaluatorPageHtml(page); }

std::string ChairHtml(const ChairPage& page) { return ChairPageHtml(page); }

bool StaticFileOf(std::string_view path, std::string& contentType, std::string& body) {
  const StaticFile* file = FindStaticFile(path);
  // On a miss both out-parameters keep what the caller had in them.
  if (file == nullptr) return false;
  contentType = file->ContentType;
  body = file->Body;
  return true;
}
