// Benchmark of vornwgt on the largest trees it promises to carry: a million
// top-level features and a chain 100,000 levels deep.
//
//   wgt_bench VORNWGT DATA_DIRECTORY [RUNS]
//
// Writes both weights files (with the test kit's writer) when they are
// missing, then prints, for `vornwgt show` and for `vornwgt build` of the
// outline it printed, the median wall time over RUNS whole-process runs
// (default 3), the peak memory of a run, and whether the rebuilt file holds
// the same bytes from offset 44 on.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/child_run.h"
#include "testing/weights_writer.h"

namespace {

namespace fs = std::filesystem;

void Bench(const std::string& vornwgt, const fs::path& directory, const char* label, const std::string& name,
           const std::string& (*bytes)(), int runs) {
  const fs::path weights = directory / (name + ".WGT");
  if (!fs::exists(weights)) WriteFileBytes(weights.string(), bytes());
  const std::string original = ReadFileBytes(weights.string());
  const fs::path outline = directory / (name + ".yaml");
  const fs::path rebuilt = directory / (name + "2.WGT");
  const ChildRun show = MeasureChild({vornwgt, "show", weights.string()}, outline.string(), runs);
  const ChildRun build =
      MeasureChild({vornwgt, "build", outline.string(), "-o", rebuilt.string(), "--force"}, "/dev/null", runs);
  const bool same = ReadFileBytes(rebuilt.string()).substr(44) == original.substr(44);
  std::printf("%s (%.1f MB, outline %.1f MB)\n", label, original.size() / 1048576.0,
              fs::file_size(outline) / 1048576.0);
  std::printf("  show:  %8.0f ms, peak %6ld MB\n", show.Milliseconds, show.PeakKilobytes / 1024);
  std::printf("  build: %8.0f ms, peak %6ld MB, same bytes from offset 44: %s\n", build.Milliseconds,
              build.PeakKilobytes / 1024, same ? "yes" : "NO");
}

const std::string& Wide() {
  static const std::string bytes = WideWeightsFileBytes(1'000'000, {"A", "B"});
  return bytes;
}

const std::string& Deep() {
  static const std::string bytes = DeepWeightsFileBytes(100'000, {"A", "B"});
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: wgt_bench VORNWGT DATA_DIRECTORY [RUNS]\n");
    return 2;
  }
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
  const fs::path directory = argv[2];
  fs::create_directories(directory);
  const std::string vornwgt = fs::absolute(argv[1]).string();
  Bench(vornwgt, directory, "a million top-level features", "WIDE", Wide, runs);
  Bench(vornwgt, directory, "a chain 100,000 levels deep", "DEEP", Deep, runs);
  return 0;
}
