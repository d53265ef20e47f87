// Benchmark of vornwgt on the largest trees it promises to carry: a million
// top-level features and a chain 100,000 levels deep.
//
//   wgt_bench VORNWGT DATA_DIRECTORY [RUNS]
//
// Writes both weights files (with the test kit's writer) when they are
// missing, then prints, for `vornwgt show` and for `vornwgt build` of the
// outline it printed, the median wall time over RUNS whole-process runs
// (default 3), the peak memory of a run, and whether the rebuilt file holds
// the same bytes from offset 44 on. Then `vornwgt build --force` of that
// outline with one leaf inserted before all others, over the weights file
// with a values file beside it: every value moves by one leaf.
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

// The outline `vornwgt show` printed, with a new first leaf of weight 0.
std::string WithNewFirstLeaf(const std::string& outline) {
  const std::string features = "features:\n";
  const std::size_t at = outline.find(features) + features.size();
  const bool flat = outline.find("level:") != std::string::npos;
  return outline.substr(0, at) + (flat ? "  - {name: New, level: 1, weight: 0}\n" : "  - {name: New, weight: 0}\n") +
         outline.substr(at);
}

void BenchMove(const std::string& vornwgt, const fs::path& directory, const std::string& name, int runs) {
  const std::string weights = ReadFileBytes((directory / (name + ".WGT")).string());
  const fs::path panel = directory / ("move-" + name);
  fs::create_directories(panel);
  const std::string changed = (panel / "changed.yaml").string();
  WriteFileBytes(changed, WithNewFirstLeaf(ReadFileBytes((directory / (name + ".yaml")).string())));
  // Two options on every leaf: a million of them in the wide tree, one at the
  // end of the chain.
  const std::size_t leaves = name == "WIDE" ? 1'000'000 : 1;
  std::vector<std::int16_t> values(2 * leaves);
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<std::int16_t>(i % 101);
  const std::string jury = ValuesFileBytes("Jury", values);
  values.insert(values.begin(), {0, 0});
  const std::string expected = ValuesFileBytes("Jury", values);
  std::vector<double> times;
  long peak = 0;
  bool moved = true;
  for (int run = 0; run < runs; ++run) {
    fs::remove_all(panel / "JURY.VAL.1");
    WriteFileBytes((panel / "PANEL.WGT").string(), weights);
    WriteFileBytes((panel / "JURY.VAL").string(), jury);
    const ChildRun result =
        RunChild({vornwgt, "build", changed, "-o", (panel / "PANEL.WGT").string(), "--force"}, "/dev/null");
    if (result.Status != 0) {
      std::fprintf(stderr, "run failed with status %d\n", result.Status);
      std::exit(1);
    }
    times.push_back(result.Milliseconds);
    peak = std::max(peak, result.PeakKilobytes);
    moved = moved && ReadFileBytes((panel / "JURY.VAL").string()) == expected &&
            ReadFileBytes((panel / "JURY.VAL.1").string()) == jury;
  }
  std::sort(times.begin(), times.end());
  std::printf("  build --force, a leaf inserted first, a values file of %.1f MB beside it:\n", jury.size() / 1048576.0);
  std::printf("         %8.0f ms, peak %6ld MB, every value moved by one leaf: %s\n", times[times.size() / 2],
              peak / 1024, moved ? "yes" : "NO");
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
  // A started program's peak memory is never below the peak of this process
  // (the system counts what the process had when it started the program), so
  // the small tree comes first.
  Bench(vornwgt, directory, "a chain 100,000 levels deep", "DEEP", Deep, runs);
  BenchMove(vornwgt, directory, "DEEP", runs);
  Bench(vornwgt, directory, "a million top-level features", "WIDE", Wide, runs);
  BenchMove(vornwgt, directory, "WIDE", runs);
  return 0;
}
