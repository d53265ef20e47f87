// The page fuzz target's check on its seeds and on inputs it found a fault
// with, and on pages whose fault the check must see.
#include "fuzz/page_harness.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "testing/html_check.h"

namespace {

namespace fs = std::filesystem;

// Binary mode matters because the inputs hold arbitrary bytes, 0xFF separators among them.
std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(PageHarnessTest, SeedsAndFoundInputsRenderEscaped) {
  int seeds = 0;
  for (const char* kind : {"corpus", "regressions"}) {
    const fs::path directory = fs::path(VORN_FUZZ_DIR) / kind / "page_escape";
    // A kind without a directory is skipped, so there need not be any regressions; only corpus
    // files count as seeds.
    if (!fs::is_directory(directory)) continue;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
      if (!entry.is_regular_file()) continue;
      if (std::string(kind) == "corpus") ++seeds;
      const std::string input = Bytes(entry.path());
      const std::vector<std::string> faults =
          RenderPagesInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
      EXPECT_TRUE(faults.empty()) << entry.path() << ": " << (faults.empty() ? "" : faults[0]);
    }
  }
  // Without this floor a wrong directory would pass with nothing rendered.
  EXPECT_GE(seeds, 5);
}

// The check the target relies on finds what an unescaped text would leave.
TEST(PageHarnessTest, TheCheckSeesWhatEscapingPrevents) {
  // Each case is appended to this head, whose body and html stay open; the first case expects no
  // fault even so.
  const std::string head = "<!DOCTYPE html>\n<html lang=\"en\"><body>";
  struct Case {
    const char* Html;
    const char* Fault;
  };
  // Both "not plain UTF-8" cases are needed: 0xC3 opens a two-byte sequence that '<' cannot
  // finish, while 0x1B is valid UTF-8 but a control character.
  const Case cases[] = {
      {"<p>fine &amp; &lt;b&gt;</p>", ""},
      {"<p><img src=\"x\"></p>", "element <img>"},
      {"<p>a > b</p>", "bare '>'"},
      {"<p>a & b</p>", "bare '&'"},
      {"<p class=\"x\" onclick=\"y\">", "attribute onclick"},
      {"<p class=x>", "unquoted attribute"},
      {"<a href=\"javascript:x\">", "link with a scheme"},
      {"<script src=\"/static/form.js\">alert(1)</script>", "inline script"},
      {"<script>alert(1)</script>", "script without a source of its own"},
      {"<p>\xC3</p>", "not plain UTF-8"},
      {"<p>\x1B</p>", "not plain UTF-8"},
      {"<div style=\"color:red\">", "attribute style"},
  };
  for (const Case& c : cases) {
    const std::string fault = HtmlFault(head + c.Html);
    // The clean case needs an exact comparison, since searching for an empty text succeeds in any
    // string and would hide a fault.
    if (std::string(c.Fault).empty()) {
      EXPECT_EQ(fault, "") << c.Html;
    } else {
      EXPECT_NE(fault.find(c.Fault), std::string::npos) << c.Html << " gave: " << fault;
    }
  }
}

}  // namespace
