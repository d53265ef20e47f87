// The files the pages load: their script and their style, carried by the
// program (made from web/static/ at build time) and served from memory.
#pragma once

#include <string_view>

struct StaticFile {
  std::string_view Path;         // as the pages name it, "/static/form.js"
  std::string_view ContentType;  // with its charset
  std::string_view Body;
};

// The file served under `path`, or null: only these few paths are files.
const StaticFile* FindStaticFile(std::string_view path);
