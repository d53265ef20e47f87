// The shape of the sources: includes point down the layers, no unit comes
// back to itself through its includes, only tests use the test support in
// testing/, the keyboard knows nothing of the terminal back-end that feeds
// it, the engine and the batch faces keep no state between calls, and only
// the programs end the process.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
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

// ------------------------------------------------- the library holds no state

// The text of a source with its comments, string and character literals
// blanked, so that the scans below see only code.
std::string CodeOf(const std::string& text) {
  std::string code = text;
  for (std::size_t i = 0; i < code.size(); ++i) {
    if (code.compare(i, 2, "//") == 0) {
      while (i < code.size() && code[i] != '\n') code[i++] = ' ';
    } else if (code.compare(i, 2, "/*") == 0) {
      const std::size_t end = std::min(code.size(), code.find("*/", i + 2) + 2);
      for (; i < end; ++i) code[i] = code[i] == '\n' ? '\n' : ' ';
      --i;
    } else if (code.compare(i, 3, "R\"(") == 0) {
      const std::size_t end = std::min(code.size(), code.find(")\"", i + 3) + 2);
      for (std::size_t k = i + 1; k + 1 < end; ++k) code[k] = code[k] == '\n' ? '\n' : ' ';
      i = end - 1;
    } else if (code[i] == '"' || (code[i] == '\'' && (i == 0 || !std::isxdigit(static_cast<unsigned char>(code[i - 1]))))) {
      const char quote = code[i];
      for (++i; i < code.size() && code[i] != quote; ++i) {
        if (code[i] == '\\') code[i++] = ' ';
        if (i < code.size() && code[i] != '\n') code[i] = ' ';
      }
    }
  }
  return code;
}

std::string ReadSource(const fs::path& file) {
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\n");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\n") - first + 1);
}

std::string FirstWord(const std::string& text) {
  std::size_t end = 0;
  while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_')) ++end;
  return text.substr(0, end);
}

bool HasWord(const std::string& text, const std::string& word) {
  return std::regex_search(text, std::regex("\\b" + word + "\\b"));
}

// Whether a declaration names an object that cannot change: constexpr, or
// const on the object itself (after the last '*' of a pointer).
bool DeclaresConstant(const std::string& declaration) {
  const std::string head = declaration.substr(0, declaration.find_first_of("={[("));
  if (HasWord(head, "constexpr")) return true;
  const std::size_t star = head.find_last_of('*');
  return HasWord(star == std::string::npos ? head : head.substr(star), "const");
}

// Whether a statement that ends in ';' defines or declares a variable that
// can change. Functions, types, aliases and assertions are not variables;
// a statement with a parameter list before any initializer is taken for a
// function.
bool MutableVariable(std::string statement) {
  statement = Trimmed(std::regex_replace(statement, std::regex(R"(\[\[[^\]]*\]\])"), ""));
  const std::string first = FirstWord(statement);
  static const std::set<std::string> notVariables = {"",       "using",     "typedef", "template",
                                                     "friend", "namespace", "return",  "static_assert"};
  if (notVariables.count(first) > 0) return false;
  if (first == "struct" || first == "class" || first == "enum" || first == "union") {
    const std::size_t body = statement.rfind("{}");
    if (body == std::string::npos || Trimmed(statement.substr(body + 2)).empty()) return false;
  }
  if (HasWord(statement, "operator")) return false;  // operator== is a function
  const std::size_t initializer = statement.find_first_of("={");
  const std::size_t parameters = statement.find('(');
  if (parameters != std::string::npos && (initializer == std::string::npos || parameters < initializer)) return false;
  return !DeclaresConstant(statement);
}

// The variables of a source that can change and outlive a call: those at
// namespace scope (also `extern` ones and class members declared static)
// and the static and thread-local ones inside functions.
std::vector<std::string> MutableGlobals(const std::string& source) {
  const std::string code = CodeOf(source);
  std::vector<std::string> found;
  struct Block {
    bool Namespace;
    std::string Head;  // the statement before its '{'
  };
  std::vector<Block> blocks;
  std::string statement;
  auto atNamespaceScope = [&] {
    return std::all_of(blocks.begin(), blocks.end(), [](const Block& b) { return b.Namespace; });
  };
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (c == '#' && Trimmed(statement).empty()) {  // a preprocessor line
      while (i < code.size() && code[i] != '\n') ++i;
      continue;
    }
    if (c == '{') {
      const std::string head = Trimmed(statement);
      const bool space = std::regex_search(head, std::regex(R"(^(inline\s+)?namespace\b|^extern\s*"[^"]*"$)"));
      blocks.push_back({space, head});
      statement.clear();
    } else if (c == '}') {
      if (blocks.empty()) continue;
      const Block closed = blocks.back();
      blocks.pop_back();
      // A brace initializer or a type's body goes on to its ';'; a
      // function's body ends its definition.
      const bool function = closed.Head.find('(') != std::string::npos && closed.Head.find('=') == std::string::npos;
      statement = closed.Namespace || function ? "" : closed.Head + "{}";
    } else if (c == ';') {
      const std::string done = Trimmed(statement);
      statement.clear();
      const bool scoped = atNamespaceScope();
      const std::string first = FirstWord(done);
      const bool held = first == "static" || first == "thread_local" ||
                        (first == "inline" && HasWord(done, "static"));
      if ((scoped || held) && MutableVariable(done)) found.push_back(done);
    } else {
      statement += c;
    }
  }
  return found;
}

TEST(SourceLayoutTest, TheScanForMutableGlobalsFindsThem) {
  struct Case {
    const char* Source;
    std::size_t Found;
  };
  const Case cases[] = {
      {"ScoringPlan Plan;", 1},
      {"int ScoringThreadLimit = 8;", 1},
      {"namespace { std::mutex EngineLock; }", 1},
      {"extern CalculatorState Calc;", 1},
      {"ScoringPlan Plan{};", 1},
      {"const char* Name = \"a;b\";", 1},
      {"struct Counter { int N; } Counts;", 1},
      {"int Next() { static int count = 0; return ++count; }", 1},
      {"struct S { static int Made; };", 1},
      {"thread_local Buffer Scratch;", 1},
      {"constexpr int Limit = 8;", 0},
      {"const Text Banner = \"x\";", 0},
      {"extern const char* const UsageLine;", 0},
      {"static const std::regex include(\"a\");", 0},
      {"int Sum(int a, int b);", 0},
      {"bool operator==(const Path& a, const Path& b);", 0},
      {"int Sum(int a, int b) { int total = a + b; return total; }", 0},
      {"struct Plan { int Depth = 0; std::vector<int> Steps; };", 0},
      {"using Row = std::vector<int>;", 0},
      {"enum class End : unsigned char { Done, Failed };", 0},
      {"// ScoringPlan Plan;\n/* int Count; */", 0},
      {"#include <vector>\nnamespace a { constexpr std::size_t Chunk = 64; }", 0},
      {"template <typename T> struct Ref { T* Object; };", 0},
      {"auto Run = [](int n) { return n; };", 1},
      {"const auto Run = [](int n) { return n; };", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MutableGlobals(c.Source).size(), c.Found) << c.Source;
  }
}

// The engine and the batch faces a server calls hold no state of their own
// between calls: every record they use is passed in. (Tests keep fixtures.)
TEST(SourceLayoutTest, TheEngineAndTheBatchFacesHoldNoMutableGlobal) {
  for (const char* layer : {"engine", "batch"}) {
    for (const fs::path& file : SourcesOf(layer)) {
      if (IsTestFile(file)) continue;
      for (const std::string& variable : MutableGlobals(ReadSource(file))) {
        ADD_FAILURE() << layer << "/" << file.filename().string() << " holds " << variable;
      }
    }
  }
}

// Only the programs end the process or move it to another directory: the
// entry points in main/ and the screen programs (calc/, valedit/ and the
// screen support in console/), which turn a status into the run-time error
// report. Below them a failure comes back as a status. The files named here
// are the screen programs' own ends, kept in the layers the screens share:
// the report itself, the terminal's hang-up, the key script of the screen
// tests, the memory guard, and the Must forms of the file reads that the
// screens' loaders call (LoadWeightsFile, LoadValuesFile).
TEST(SourceLayoutTest, OnlyTheProgramsEndTheProcessOrChangeDirectory) {
  const std::set<std::string> screenEnds = {
      "platform/run_error.h",  "platform/run_error.cpp", "platform/terminal.cpp",  "platform/keyboard.cpp",
      "platform/large_block.cpp", "platform/byte_file.cpp", "platform/directory.cpp", "model/weights_file.cpp", "model/values_file.cpp",
      "model/file_names.cpp"};
  const std::regex ending(R"(\b(exit|_Exit|quick_exit|abort|RunError|EndProgram|EndOnFailure|chdir|fchdir)\s*\()");
  for (const std::string layer : {"platform", "model", "engine", "batch", "weights"}) {
    for (const fs::path& file : SourcesOf(layer)) {
      const std::string name = layer + "/" + file.filename().string();
      if (IsTestFile(file) || screenEnds.count(name) > 0) continue;
      const std::string code = CodeOf(ReadSource(file));
      std::smatch match;
      if (std::regex_search(code, match, ending)) ADD_FAILURE() << name << " calls " << match[1];
    }
  }
  // The scan finds a call where there is one.
  EXPECT_TRUE(std::regex_search(CodeOf("  if (bad) RunError(100, place);"), ending));
  EXPECT_FALSE(std::regex_search(CodeOf("  // RunError(100, place) ends it\n  x = \"chdir(\";"), ending));
}

}  // namespace
