/*
 * Holds the table of static files against the source tree: a known path must give its content type
 * and the very bytes of its file, and near misses must give null.
 */
#include "web/static_files.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace {

std::string SourceFile(const std::string& name) {
  std::ifstream in(std::string(VORN_SOURCE_DIR) + "/web/static/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(StaticFilesTest, ServesTheFilesOfWebStaticAsTheyStand) {
  struct Case {
    const char* Path;
    const char* File;
    const char* Type;
  };
  for (const Case& c : {Case{"/static/form.js", "form.js", "text/javascript; charset=utf-8"},
                        Case{"/static/chair.js", "chair.js", "text/javascript; charset=utf-8"},
                        Case{"/static/form.css", "form.css", "text/css; charset=utf-8"}}) {
    const StaticFile* file = FindStaticFile(c.Path);
    ASSERT_NE(file, nullptr) << c.Path;
    EXPECT_EQ(file->ContentType, c.Type);
    const std::string source = SourceFile(c.File);
    // SourceFile gives an empty text for a file it cannot open, which would equal an empty body
    // and let the next check pass.
    EXPECT_FALSE(source.empty());
    EXPECT_EQ(file->Body, source) << c.Path;
  }
}

TEST(StaticFilesTest, NoOtherPathIsAFile) {
  // The lookup neither decodes, folds case nor resolves dots, so even a path that normalizes to a
  // real one finds nothing.
  for (const char* path : {"/static/", "/static/form.js/", "/static/../static/form.js", "/STATIC/form.js",
                           "static/form.js", "/static/form.js?x", "/static/form.js%00", ""}) {
    EXPECT_EQ(FindStaticFile(path), nullptr) << path;
  }
}

}  // namespace
