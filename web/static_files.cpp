/*
 * Finds a page's script or style by exact comparison with a fixed table of three paths; the
 * pointer returned stays valid while the program runs.
 */
#include "web/static_files.h"

#include <array>

#include "web/page_model.h"
#include "web/static_data.inc"

namespace {

constexpr std::array<StaticFile, 3> Files = {{
    {FormScriptPath, "text/javascript; charset=utf-8", FormScriptBody},
    {ChairScriptPath, "text/javascript; charset=utf-8", ChairScriptBody},
    {StylePath, "text/css; charset=utf-8", StyleBody},
}};

}  // namespace

const StaticFile* FindStaticFile(std::string_view path) {
  for (const StaticFile& file : Files) {
    if (file.Path == path) return &file;
  }
  return nullptr;
}
