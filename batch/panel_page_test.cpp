/*
 * Checks that ExplainPanelPage gives the same page as the command line, keeps calls on several
 * threads apart and leaves the page empty on a failure. The fixture writes two panel directories,
 * and PageOf opens one of them by its relative name. A test that enters a panel must therefore
 * step back out before it calls PageOf.
 */
#include "batch/panel_page.h"

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "batch/batch_run_test.h"
#include "engine/engine_files_test.h"

namespace {

class PanelPageTest : public CalcTest {
 protected:
  // Two panels side by side: the worked example, and the exact tie.
  void SetUp() override {
    CalcTest::SetUp();
    for (const char* name : {"panel", "tie"}) std::filesystem::create_directory(name);
    std::filesystem::current_path("panel");
    WritePanelFiles();
    std::filesystem::current_path("../tie");
    WriteExactTie();
    std::filesystem::current_path("..");
  }

  static std::string PageOf(const char* directory, PanelStatus& status) {
    FileDescriptor opened;
    EXPECT_EQ(OpenPanelDirectory(directory, opened), 0) << directory;
    PanelFiles files;
    files.Directory = opened.Fd;
    ExplainSettings settings;
    // Must equal the --samples value given to the program below, or the two pages could differ.
    settings.Sampling.Samples = 300;
    std::string page;
    status = ExplainPanelPage(files, settings, page);
    return page;
  }
};

TEST_F(PanelPageTest, IsThePageTheProgramPrints) {
  for (const char* directory : {"panel", "tie"}) {
    PanelStatus status;
    const std::string page = PageOf(directory, status);
    EXPECT_EQ(status.End, PanelEnd::Done) << directory;
    const Outcome run = RunVorncalc({"--explain", "--format", "html", "--samples", "300", directory});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(page, run.Out) << directory;
  }
}

// Calls on many threads at once, on two panels, give each panel's page as a
// lone call gives it: no call sees another's records.
TEST_F(PanelPageTest, CallsOnManyThreadsAtOnceKeepToTheirOwnPanel) {
  PanelStatus status;
  const std::string expected[2] = {PageOf("panel", status), PageOf("tie", status)};
  // If the two pages were alike, a mix-up between the panels would go unseen.
  ASSERT_NE(expected[0], expected[1]);
  constexpr int Threads = 6;
  std::vector<std::string> pages(Threads * 3);
  std::vector<std::thread> threads;
  for (int t = 0; t < Threads; ++t) {
    // The vector has its full size before the threads start, and each thread writes its own three
    // places: thread 2 fills 6, 7 and 8. The number t is copied, as the loop goes on changing it.
    threads.emplace_back([&pages, t] {
      for (int k = 0; k < 3; ++k) {
        PanelStatus own;
        pages[t * 3 + k] = PageOf((t + k) % 2 == 0 ? "panel" : "tie", own);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < Threads; ++t) {
    for (int k = 0; k < 3; ++k) EXPECT_EQ(pages[t * 3 + k], expected[(t + k) % 2]) << t << " " << k;
  }
}

TEST_F(PanelPageTest, AFailureLeavesThePageEmpty) {
  std::filesystem::current_path("panel");
  // Three values are too few for the panel's tree, so the reading fails.
  WriteFileBytes("JURY3.VAL", ValuesFileBytes("Short", {80, 60, 40}));
  std::filesystem::current_path("..");
  PanelStatus status;
  EXPECT_EQ(PageOf("panel", status), "");
  EXPECT_EQ(status.End, PanelEnd::Failed);
  EXPECT_EQ(status.Failure.Code, 100);
  EXPECT_EQ(status.Failure.Place, "ReadTreeValues in JURY3.VAL");
}

}  // namespace
