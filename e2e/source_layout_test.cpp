// The shape of the sources: includes point down the layers, no unit comes
// back to itself through its includes, only tests use the test support in
// testing/, and the keyboard knows nothing of the terminal back-end that
// feeds it.
#include <algorithm>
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

// What each folder of the system may include: the folders below it. The
// engine draws nothing and asks no key; the calculator's screen program and
// its batch faces both stand on it and never on each other; the programs'
// entry points in main/ stand on top.
const std::map<std::string, std::set<std::string>>& AllowedIncludes() {
  static const std::map<std::string, std::set<std::string>> allowed = {
      {"platform", {"platform"}},
      {"model", {"platform", "model"}},
      {"console", {"platform", "model", "console"}},
      {"engine", {"platform", "model", "engine"}},
      {"calc", {"platform", "model", "console", "engine", "calc"}},
      {"batch", {"platform", "model", "engine", "batch"}},
      {"valedit", {"platform", "model", "console", "valedit"}},
      {"weights", {"platform", "model", "weights"}},
      {"web", {"platform", "model", "engine", "batch", "web"}},
      {"main", {"platform", "calc", "batch", "valedit", "weights", "web"}},
  };
  return allowed;
}

TEST(SourceLayoutTest, IncludesPointDownAndOnlyTestsUseTheTestSupport) {
  for (const auto& [layer, folders] : AllowedIncludes()) {
    const std::vector<fs::path> files = SourcesOf(layer);
    EXPECT_FALSE(files.empty()) << layer << " has no sources";
    for (const fs::path& file : files) {
      for (const std::string& included : IncludedPaths(file)) {
        const std::string folder = FolderOf(included);
        const bool fine = folders.count(folder) > 0 || (folder == "testing" && IsTestFile(file));
        EXPECT_TRUE(fine) << layer << "/" << file.filename().string() << " includes " << included;
      }
    }
  }
}

// A folder of the system's sources that the rule above does not name would
// escape it.
TEST(SourceLayoutTest, EveryFolderOfTheSystemHasItsRule) {
  const std::set<std::string> aside = {"bench", "build", "cmake", "doc", "e2e", "examples",
                                       "fuzz", "man", "scripts", "testing"};
  for (const auto& entry : fs::directory_iterator(VORN_SOURCE_DIR)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_directory() || name[0] == '.' || aside.count(name) > 0 ||
        name.rfind("build", 0) == 0) {
      continue;
    }
    if (SourcesOf(name).empty()) continue;
    EXPECT_EQ(AllowedIncludes().count(name), 1u) << name << "/ has sources but no include rule";
  }
}

// A unit is a header with its source ("engine/scoring" for scoring.h and
// scoring.cpp); a unit's files include others' headers. No unit may come
// back to itself through those includes.
TEST(SourceLayoutTest, NoUnitIncludesItselfThroughOthers) {
  std::map<std::string, std::set<std::string>> uses;
  for (const auto& [layer, folders] : AllowedIncludes()) {
    for (const fs::path& file : SourcesOf(layer)) {
      if (IsTestFile(file)) continue;
      const std::string unit = layer + "/" + file.stem().string();
      uses[unit];
      for (const std::string& included : IncludedPaths(file)) {
        const std::string target = included.substr(0, included.rfind('.'));
        if (target != unit && AllowedIncludes().count(FolderOf(included)) > 0) {
          uses[unit].insert(target);
        }
      }
    }
  }
  // Depth-first search with colours: 1 on the current path, 2 finished.
  std::map<std::string, int> colour;
  std::vector<std::string> path;
  std::vector<std::string> circle;
  auto visit = [&](auto&& self, const std::string& unit) -> void {
    colour[unit] = 1;
    path.push_back(unit);
    for (const std::string& next : uses[unit]) {
      if (!circle.empty()) break;
      if (colour[next] == 1) {
        circle.assign(std::find(path.begin(), path.end(), next), path.end());
        circle.push_back(next);
      } else if (colour[next] == 0) {
        self(self, next);
      }
    }
    path.pop_back();
    colour[unit] = 2;
  };
  for (const auto& [unit, targets] : uses) {
    if (colour[unit] == 0 && circle.empty()) visit(visit, unit);
  }
  std::string shown;
  for (const std::string& unit : circle) shown += (shown.empty() ? "" : " -> ") + unit;
  EXPECT_TRUE(circle.empty()) << "circle: " << shown;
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
