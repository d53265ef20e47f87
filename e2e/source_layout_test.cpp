// The shape of the sources: includes point down the layers, only tests use
// the test support in testing/, and the keyboard knows nothing of the
// terminal back-end that feeds it.
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// The folders of our own includes ("model/text.h" gives model) in a file,
// with the included path.
std::vector<std::string> IncludedPaths(const fs::path& file) {
  static const std::regex include(R"(^\s*#\s*include\s+"([^"]+)\")");
  std::vector<std::string> paths;
  std::ifstream in(file);
  std::smatch match;
  for (std::string line; std::getline(in, line);) {
    if (std::regex_search(line, match, include)) paths.push_back(match[1]);
  }
  return paths;
}

std::string FolderOf(const std::string& included) { return included.substr(0, included.find('/')); }

bool IsTestFile(const fs::path& file) {
  const std::string stem = file.stem().string();
  return stem.size() > 5 && stem.compare(stem.size() - 5, 5, "_test") == 0;
}

std::vector<fs::path> SourcesOf(const std::string& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(fs::path(VORN_SOURCE_DIR) / folder)) {
    const std::string extension = entry.path().extension().string();
    if (extension == ".cpp" || extension == ".h") files.push_back(entry.path());
  }
  return files;
}

TEST(SourceLayoutTest, IncludesPointDownAndOnlyTestsUseTheTestSupport) {
  const std::map<std::string, std::set<std::string>> allowed = {
      {"platform", {"platform"}},
      {"model", {"platform", "model"}},
      {"console", {"platform", "model", "console"}},
      {"calc", {"platform", "model", "console", "calc"}},
      {"valedit", {"platform", "model", "console", "valedit"}},
      {"weights", {"platform", "model", "weights"}},
  };
  for (const auto& [layer, folders] : allowed) {
    for (const fs::path& file : SourcesOf(layer)) {
      for (const std::string& included : IncludedPaths(file)) {
        const std::string folder = FolderOf(included);
        const bool fine = folders.count(folder) > 0 || (folder == "testing" && IsTestFile(file));
        EXPECT_TRUE(fine) << layer << "/" << file.filename().string() << " includes " << included;
      }
    }
  }
}

TEST(SourceLayoutTest, TheKeyboardDoesNotDependOnTheTerminal) {
  for (const char* name : {"platform/keyboard.h", "platform/keyboard.cpp"}) {
    const std::vector<std::string> paths = IncludedPaths(fs::path(VORN_SOURCE_DIR) / name);
    ASSERT_FALSE(paths.empty()) << name << " was not read";
    for (const std::string& included : paths) {
      EXPECT_EQ(included.find("platform/terminal"), std::string::npos) << name << " includes " << included;
    }
  }
}

}  // namespace
