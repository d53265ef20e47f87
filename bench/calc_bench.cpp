// Benchmark of the calculator on a stress directory: 9 options, 1,000 inner
// features of 100 leaves each, 100 values files (about 180 MB).
//
//   calc_bench VORNCALC DATA_DIRECTORY [RUNS [EARLIER_VORNCALC]]
//
// Makes the directory when it is missing, then prints medians over RUNS
// whole-process runs (default 7) of `vorncalc --report` against `cat` of the
// same files, on every processor and pinned to processors 0 and 1 (as on a
// 2-core machine), of `vorncalc --explain --format json --samples 0`
// against the report, of the same with the default 10,000 samples of each
// model, the peak memory of the runs, `--explain` on the bundled examples,
// the loads of the weights file in-process (the report's, which reads only
// the features' shapes, and the tree's), and the scoring phase in-process
// with 1, 2, 4, 8 threads and as many as the machine has. An earlier build
// of vorncalc, where given, has its `--explain --format json` timed beside
// `--samples 0`. Then `vorncalc --explain --samples 0` against `--report` on
// two shapes that once made the explanation quadratic: a chain 100,000
// levels deep whose every weight changes the winner, and an exact tie over
// 10,000 leaves.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/sampling_floor.h"
#include "engine/score_totals.h"
#include "engine/scoring.h"
#include "model/weights_file.h"
#include "platform/worker_thread.h"
#include "testing/portable_random.h"
#include "testing/weights_writer.h"

namespace {

namespace fs = std::filesystem;

// Builds input files of known shape, runs the calculator on them as child processes and turns the
// measured times and peak memory into printed medians and ratios. main makes or reuses the stress
// directory, then takes its runs in rounds through RunProgram, keeping one list of samples for
// each command. The derived figures, such as the cost of the samples, are differences and
// quotients of those medians. The scoring phase is measured inside this process instead, on the
// shared `Loaded` state and from within the data directory. The two special shapes come last, in
// directories of their own beside the stress directory.
constexpr int InnerFeatures = 1000;
// 1,000 x 100 gives 100,000 leaves; with 9 options of two bytes each, one values file holds
// 900,000 values, about 1.8 MB.
constexpr int LeavesEach = 100;
constexpr int ValuesFiles = 100;
// The count of names sets how many values each leaf takes in a values file, so the weights and
// values files must be made from the same list.
const std::vector<std::string> OptionNames = {"Alpha", "Bravo", "Charlie", "Delta", "Echo",
                                              "Foxtrot", "Golf", "Hotel", "India"};

std::string ValuesFileName(int k) {
  char name[32];
  std::snprintf(name, sizeof name, "EVAL%03d.VAL", k);
  return name;
}

void MakeStressDirectory(const fs::path& directory) {
  fs::create_directories(directory);
  // A fixed seed lets a remade directory hold the same ratings, so that timings from separate runs
  // can be compared.
  std::mt19937 random(1987);
  WeightsFixture fixture;
  fixture.Options = OptionNames;
  for (int f = 0; f < InnerFeatures; ++f) {
    WeightsFixtureNode inner{"Group " + std::to_string(f + 1), "", 1, {}, {}};
    for (int l = 0; l < LeavesEach; ++l) {
      inner.Children.push_back({"Item " + std::to_string(l + 1), "", 1, {}, {}});
    }
    // The move hands over the 100 children without copying them; `inner` is built afresh on the
    // next pass, so nothing reads it afterwards.
    fixture.Features.push_back(std::move(inner));
  }
  WriteFileBytes((directory / "STRESS.WGT").string(), WeightsFileBytes(fixture));
  // One buffer of 900,000 values serves each file in turn; the loop below overwrites every element
  // before it is written out.
  std::vector<std::int16_t> values(static_cast<std::size_t>(InnerFeatures) * LeavesEach *
                                   OptionNames.size());
  for (int k = 1; k <= ValuesFiles; ++k) {
    // The generator runs on from file to file, so the contents of EVAL002.VAL depend on the draws
    // made for EVAL001.VAL. Changing the order or number of draws changes the files that follow.
    for (std::int16_t& value : values) value = static_cast<std::int16_t>(DrawBetween(random, 0, 100));
    WriteFileBytes((directory / ValuesFileName(k)).string(),
                   ValuesFileBytes("Evaluator " + std::to_string(k), values));
  }
}

// Looks for the expected names only, not for sizes or contents. After a change to the constants,
// the option names or the seed, delete the directory by hand, or the old files go on being
// measured.
bool StressDirectoryComplete(const fs::path& directory) {
  if (!fs::exists(directory / "STRESS.WGT")) return false;
  for (int k = 1; k <= ValuesFiles; ++k) {
    if (!fs::exists(directory / ValuesFileName(k))) return false;
  }
  return true;
}

// A chain of 100,000 levels, weight 100 each, over one leaf; three files
// rate A below B, so that the weight 0 of any level ties them and A wins.
void MakeChainDirectory(const fs::path& directory) {
  fs::create_directories(directory);
  WriteFileBytes((directory / "CHAIN.WGT").string(), DeepWeightsFileBytes(100000, {"A", "B"}));
  for (int k = 0; k < 3; ++k) {
    // The pair is A's value, then B's: 60 and 70, 61 and 69, 62 and 68. B leads in every file, by
    // 10, 8 and 6, while the file numbers start at 1.
    WriteFileBytes((directory / ValuesFileName(k + 1)).string(),
                   ValuesFileBytes("Evaluator", {static_cast<std::int16_t>(60 + k),
                                                 static_cast<std::int16_t>(70 - k)}));
  }
}

// 10,000 leaves of weight 100 that every one of 20 files rates alike for A
// and B: an exact tie at every weight of every leaf, which one step of any
// value breaks.
void MakeTieDirectory(const fs::path& directory) {
  fs::create_directories(directory);
  constexpr int Leaves = 10000;
  WriteFileBytes((directory / "TIE.WGT").string(), WideWeightsFileBytes(Leaves, {"A", "B"}));
  for (int k = 0; k < 20; ++k) {
    std::vector<std::int16_t> values;
    for (int leaf = 0; leaf < Leaves; ++leaf) {
      // The values run from 30 to 70 and then repeat: in the first file leaf 0 gets 30, leaf 40
      // gets 70 and leaf 41 gets 30 again. Adding k shifts the pattern by one leaf for each file,
      // so the files differ while the tie holds.
      const std::int16_t value = static_cast<std::int16_t>(30 + (leaf + k) % 41);
      // Pushed once for A and once for B, since a values file lists the options of one leaf side
      // by side. Two different values here would break the tie.
      values.push_back(value);
      values.push_back(value);
    }
    WriteFileBytes((directory / ValuesFileName(k + 1)).string(), ValuesFileBytes("Evaluator", values));
  }
}

// What one child process cost. The last two fields have defaults and are printed only for the
// unsampled JSON explanation.
struct RunResult {
  double Milliseconds;
  // From ru_maxrss, which Linux gives in kilobytes; the printing code divides by 1024 for
  // megabytes.
  long PeakKilobytes;
  // The exit status, or -1 when the child was ended by a signal. 126 means that the set-up before
  // the program failed, 127 that it could not be started.
  int Status;
  double SystemMilliseconds = 0;
  // Page faults served without reading from disk, such as the first touch of fresh memory.
  long MinorFaults = 0;
};

// Runs a program with its standard output on /dev/null, on the given
// processors (none: wherever the system puts it); wall time and the child's
// own peak resident memory.
RunResult RunProgram(const std::vector<std::string>& arguments, const std::vector<int>& processors = {}) {
  // The pointers lead into the strings of `arguments`, which must stay unchanged until the exec.
  // execvp wants non-const pointers but does not write through them.
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  // execvp finds the end of the list by this null pointer.
  argv.push_back(nullptr);
  // Started before the fork, so the wall time includes creating the process and loading the
  // program, for `cat` and vorncalc alike.
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child < 0) {
    std::fprintf(stderr, "cannot start %s\n", argv[0]);
    std::exit(1);
  }
  if (child == 0) {
    // Set between fork and exec: the mask survives the exec and is inherited by the threads the
    // program starts, while this process keeps its own.
    if (!processors.empty()) {
      cpu_set_t set;
      CPU_ZERO(&set);
      for (int processor : processors) CPU_SET(processor, &set);
      // The child leaves by _exit, here and below, because exit would flush its copy of the
      // parent's buffered output and print those lines twice.
      if (sched_setaffinity(0, sizeof set, &set) != 0) _exit(126);
    }
    const int null = open("/dev/null", O_WRONLY);
    if (null < 0 || dup2(null, STDOUT_FILENO) < 0) _exit(126);
    execvp(argv[0], argv.data());
    // Reached only when execvp fails, since on success it does not return.
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  // wait4 reports the usage of this one child. getrusage for children would give the highest peak
  // among all those waited for so far, and a small run after a large one would show the large
  // one's memory.
  wait4(child, &status, 0, &usage);
  const auto end = std::chrono::steady_clock::now();
  // System time comes as seconds and microseconds: 1 s and 250,000 us make 1,250 ms.
  return {std::chrono::duration<double, std::milli>(end - start).count(), usage.ru_maxrss,
          WIFEXITED(status) ? WEXITSTATUS(status) : -1,
          static_cast<double>(usage.ru_stime.tv_sec) * 1e3 + static_cast<double>(usage.ru_stime.tv_usec) / 1e3,
          usage.ru_minflt};
}

// Takes a copy, so the caller's samples keep their order. With an even count it returns the upper
// of the two middle values: of 4 samples, the third smallest. The list must not be empty, which
// main ensures by making at least one run.
double Median(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

// Binary megabytes: 180,000,000 bytes print as 171.7.
double Megabytes(double bytes) { return bytes / (1024.0 * 1024.0); }

// The scoring phase in this process: every values file read and scored.
void MeasureScoringPhase(const fs::path& directory, int runs) {
  // The names used below are relative, so the process moves into the data directory and returns at
  // the end.
  const fs::path home = fs::current_path();
  fs::current_path(directory);
  Workspace files;
  files.WeightsFileName = "STRESS.WGT";
  ScoringPlan plan;
  // The report's load first, as a report run starts: the shapes, no tree.
  const auto shapesStart = std::chrono::steady_clock::now();
  {
    // The inner block ends the life of the shapes before the tree is loaded. The clock is read
    // after the block, so freeing them counts in the report's figure.
    FeatureShapes shapes;
    LoadWeightsShapes(files, shapes);
    // The option count is read from the shared state, so this must follow the load.
    plan = MakeScoringPlan(shapes, Loaded.OptionCount);
  }
  const auto shapesPrepared = std::chrono::steady_clock::now();
  std::printf("in-process: LoadWeightsShapes and MakeScoringPlan (the report's load) %.1f ms\n",
              std::chrono::duration<double, std::milli>(shapesPrepared - shapesStart).count());
  const auto start = std::chrono::steady_clock::now();
  LoadWeightsFile(files);
  const auto loaded = std::chrono::steady_clock::now();
  // Replaces the plan made from the shapes; the scoring runs below use this one.
  plan = MakeScoringPlan(Loaded.TreeRoot, Loaded.OptionCount);
  const auto prepared = std::chrono::steady_clock::now();
  std::printf("in-process: LoadWeightsFile %.1f ms, MakeScoringPlan %.1f ms\n",
              std::chrono::duration<double, std::milli>(loaded - start).count(),
              std::chrono::duration<double, std::milli>(prepared - loaded).count());
  const int hardware = UsableProcessors();
  std::vector<int> counts;
  for (int threads : {1, 2, 4, 8}) {
    // Strictly less, so that the machine's own count, added after the loop, does not appear twice:
    // 6 processors give 1, 2, 4, 6, and 4 give 1, 2, 4.
    if (threads < hardware) counts.push_back(threads);
  }
  counts.push_back(hardware);
  ScoreArray first{};
  bool identical = true;
  std::vector<Text> names;
  // Listed once, outside the timed part. AT_FDCWD stands for the current directory, hence the
  // change of directory above.
  if (Failed(ListValuesFiles(AT_FDCWD, names))) std::printf("the values files cannot be listed\n");
  std::printf("scoring phase in-process (median of %d):\n", runs);
  for (int threads : counts) {
    // The same plan serves every thread count; only its limit changes between rounds.
    plan.ThreadLimit = threads;
    PanelTotals totals;
    std::vector<double> samples;
    for (int run = 0; run < runs; ++run) {
      const auto start = std::chrono::steady_clock::now();
      if (Failed(SumValuesFiles(plan, names, totals))) std::printf("a values file cannot be read\n");
      samples.push_back(std::chrono::duration<double, std::milli>(
                            std::chrono::steady_clock::now() - start).count());
    }
    // The single-thread totals are the reference. The counts begin with 1, so it is set before the
    // first comparison, which then compares it with itself. Only the last run of each thread count
    // is compared.
    if (threads == 1) first = totals.Scores;
    // Options are numbered from 1. Comparing the bits is stricter than ==, which takes 0.0 and
    // -0.0 as equal; a difference in the last bit from another order of adding shows too. One
    // mismatch keeps the answer at NO.
    for (int i = 1; i <= Loaded.OptionCount; ++i) {
      identical = identical && std::bit_cast<std::uint64_t>(first[i]) ==
                                   std::bit_cast<std::uint64_t>(totals.Scores[i]);
    }
    std::printf("  %2d thread%s  %8.1f ms\n", threads, threads == 1 ? " " : "s", Median(samples));
  }
  std::printf("  totals bit-identical across thread counts: %s\n", identical ? "yes" : "NO");
  fs::current_path(home);
}

// `--explain` (and its JSON, where its size does not grow with the depth
// times the changes) against `--report` on the chain and the tie.
bool MeasureExplanationShapes(const std::string& program, const fs::path& stress, int runs) {
  struct Shape {
    const char* Name;
    void (*Make)(const fs::path&);
    // Whether the JSON is timed as well; it also chooses the directory's suffix below.
    bool Json;
  };
  const Shape shapes[] = {{"chain of 100,000 levels", MakeChainDirectory, false},
                          {"exact tie over 10,000 leaves", MakeTieDirectory, true}};
  std::printf("explanations that were once quadratic, without samples (median of %d):\n", runs);
  for (const Shape& shape : shapes) {
    // A stress directory `data` gets the neighbours `data-chain` and `data-tie`. They lie outside
    // it, so they do not enter the file list and sizes that main collects. The suffix hangs on
    // Json alone, so a further shape needs a suffix of its own.
    const fs::path directory = stress.string() + (shape.Json ? "-tie" : "-chain");
    // Written anew each time, with no test for existing files, so a change to the makers takes
    // effect on the next run.
    shape.Make(directory);
    const std::vector<std::string> report = {program, "--report", directory.string()};
    const std::vector<std::string> text = {program, "--explain", "--samples", "0", directory.string()};
    const std::vector<std::string> json = {program, "--explain", "--format", "json", "--samples", "0",
                                           directory.string()};
    std::vector<double> reportTimes, textTimes, jsonTimes;
    for (int run = 0; run < runs; ++run) {
      reportTimes.push_back(RunProgram(report).Milliseconds);
      const RunResult explained = RunProgram(text);
      if (explained.Status != 0) {
        std::fprintf(stderr, "vorncalc --explain failed on %s\n", directory.c_str());
        // Ends the benchmark through main, so the short time of a failed explanation does not
        // enter a median.
        return false;
      }
      textTimes.push_back(explained.Milliseconds);
      if (shape.Json) jsonTimes.push_back(RunProgram(json).Milliseconds);
    }
    const double reportMedian = Median(reportTimes), textMedian = Median(textTimes);
    std::printf("  %s:\n", shape.Name);
    std::printf("    vorncalc --report                 %8.1f ms\n", reportMedian);
    std::printf("    vorncalc --explain --samples 0    %8.1f ms   (%.2f x --report; target 3 x)\n",
                textMedian, textMedian / reportMedian);
    // Without this test the chain would ask for the median of an empty list.
    if (shape.Json) {
      const double jsonMedian = Median(jsonTimes);
      std::printf("    ... --format json --samples 0     %8.1f ms   (%.2f x --report; target 3 x)\n",
                  jsonMedian, jsonMedian / reportMedian);
    }
  }
  return true;
}

// `vorncalc --explain` (the text, with the default samples) on each bundled
// example, whole process.
void MeasureExamples(const std::string& program, int runs) {
  std::printf("bundled examples, vorncalc --explain with 10,000 samples of each model (median of %d):\n", runs);
  double together = 0;
  for (const char* name : {"cars", "panel"}) {
    const std::string directory = std::string(VORN_SOURCE_DIR) + "/examples/" + name;
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) times.push_back(RunProgram({program, "--explain", directory}).Milliseconds);
    // Adds the medians of the two examples, which is not the median of their sums: 18 ms and 24 ms
    // make 42 ms.
    together += Median(times);
    std::printf("  examples/%-6s %8.1f ms\n", name, Median(times));
  }
  std::printf("  together        %8.1f ms   (target under 50 ms)\n", together);
}

}  // namespace

// Returns 2 for unusable arguments, 1 when a checked vorncalc run fails and 0 otherwise. The quick
// checks of the arguments come before the slow making of the data.
int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: calc_bench VORNCALC DATA_DIRECTORY [RUNS [EARLIER_VORNCALC]]\n");
    return 2;
  }
  // Absolute paths stay valid when the scoring phase changes directory. They also keep execvp from
  // searching PATH: a bare `vorncalc` means the file in the current directory.
  const std::string program = fs::absolute(argv[1]).string();
  const fs::path directory = fs::absolute(argv[2]);
  // atoi gives 0 for text that is not a number, and the lower bound turns that, like 0 or a
  // negative count, into one run.
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 7;
  if (argc > 4 && !fs::exists(argv[4])) {
    std::fprintf(stderr, "calc_bench: no earlier vorncalc at %s\n", argv[4]);
    return 2;
  }
  if (!StressDirectoryComplete(directory)) {
    std::printf("making the stress directory %s ...\n", directory.c_str());
    MakeStressDirectory(directory);
  }
  std::vector<std::string> files;
  double bytes = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
    // Takes in whatever the directory holds, so a stray file there adds to the work of `cat` and
    // to the size printed.
    files.push_back(entry.path().string());
    bytes += static_cast<double>(entry.file_size());
  }
  // The directory is listed in no set order; sorting gives `cat` the same sequence each time.
  std::sort(files.begin(), files.end());
  std::vector<std::string> cat = {"cat"};
  cat.insert(cat.end(), files.begin(), files.end());
  const std::vector<std::string> report = {program, "--report", directory.string()};
  const std::vector<std::string> explain = {program, "--explain", "--format", "json", "--samples", "0",
                                            directory.string()};
  // Differs from `explain` only in leaving out `--samples 0`, so the difference of their times is
  // the cost of the samples.
  const std::vector<std::string> sampled = {program, "--explain", "--format", "json", directory.string()};
  const std::string earlier = argc > 4 ? fs::absolute(argv[4]).string() : "";
  // Built in either case; the test on `earlier` in the loop decides whether it is run.
  const std::vector<std::string> earlierExplain = {earlier, "--explain", "--format", "json", directory.string()};

  // Tree only: the weights file and one values file.
  const fs::path single = directory.string() + "-one";
  fs::create_directories(single);
  for (const char* name : {"STRESS.WGT", "EVAL001.VAL"}) {
    // The link's target is absolute because `directory` is; a relative one would be looked up from
    // the directory that holds the link.
    if (!fs::exists(single / name)) fs::create_symlink(directory / name, single / name);
  }
  const std::vector<std::string> reportSingle = {program, "--report", single.string()};

  RunProgram(cat);  // into the page cache
  // An untimed run that shows the command works before the loop, which records times without
  // testing the status.
  if (RunProgram(report).Status != 0) {
    std::fprintf(stderr, "vorncalc --report failed on %s\n", directory.c_str());
    return 1;
  }
  if (RunProgram(explain).Status != 0) {
    std::fprintf(stderr, "vorncalc --explain failed on %s\n", directory.c_str());
    return 1;
  }
  std::vector<double> catTimes, reportTimes, singleTimes, pinnedCatTimes, pinnedReportTimes;
  std::vector<double> explainTimes, pinnedExplainTimes, sampledTimes, pinnedSampledTimes, earlierTimes;
  std::vector<RunResult> explainRuns;
  // Peaks keep the highest value over the runs, while times are reduced to medians.
  long peak = 0, singlePeak = 0, explainPeak = 0, sampledPeak = 0, earlierPeak = 0;
  const std::vector<int> twoProcessors = {0, 1};
  // Each round runs every command once, so a slow spell of the machine is spread over all of them
  // instead of falling on one.
  for (int run = 0; run < runs; ++run) {
    catTimes.push_back(RunProgram(cat).Milliseconds);
    const RunResult result = RunProgram(report);
    reportTimes.push_back(result.Milliseconds);
    peak = std::max(peak, result.PeakKilobytes);
    const RunResult one = RunProgram(reportSingle);
    singleTimes.push_back(one.Milliseconds);
    singlePeak = std::max(singlePeak, one.PeakKilobytes);
    pinnedCatTimes.push_back(RunProgram(cat, twoProcessors).Milliseconds);
    pinnedReportTimes.push_back(RunProgram(report, twoProcessors).Milliseconds);
    const RunResult explained = RunProgram(explain);
    explainTimes.push_back(explained.Milliseconds);
    // Kept whole, not just as a time, for the line that prints each run's system time and faults.
    explainRuns.push_back(explained);
    explainPeak = std::max(explainPeak, explained.PeakKilobytes);
    pinnedExplainTimes.push_back(RunProgram(explain, twoProcessors).Milliseconds);
    const RunResult withSamples = RunProgram(sampled);
    sampledTimes.push_back(withSamples.Milliseconds);
    sampledPeak = std::max(sampledPeak, withSamples.PeakKilobytes);
    pinnedSampledTimes.push_back(RunProgram(sampled, twoProcessors).Milliseconds);
    if (!earlier.empty()) {
      const RunResult before = RunProgram(earlierExplain);
      earlierTimes.push_back(before.Milliseconds);
      earlierPeak = std::max(earlierPeak, before.PeakKilobytes);
    }
  }
  const double catMedian = Median(catTimes);
  const double reportMedian = Median(reportTimes);
  std::printf("stress directory: %zu files, %.1f MB, %d options, %d leaves\n", files.size(),
              Megabytes(bytes), static_cast<int>(OptionNames.size()), InnerFeatures * LeavesEach);
  std::printf("whole-process runs (median of %d), on %d processors (vorncalc scores on %d threads):\n",
              runs, UsableProcessors(), std::min(UsableProcessors(), DefaultThreadLimit));
  std::printf("  cat (to /dev/null)      %8.1f ms\n", catMedian);
  std::printf("  vorncalc --report       %8.1f ms   (%.2f x cat)\n", reportMedian,
              reportMedian / catMedian);
  std::printf("  vorncalc --report, 1 values file  %8.1f ms\n", Median(singleTimes));
  const double explainMedian = Median(explainTimes);
  std::printf("  vorncalc --explain --format json --samples 0  %8.1f ms   (%.2f x cat, target 3 x; %.2f x "
              "--report)\n",
              explainMedian, explainMedian / catMedian, explainMedian / reportMedian);
  // Each run's wall and system time and page faults: a run slower than
  // the others shows whether the system's work on fresh memory made it so.
  std::printf("    each run:");
  for (const RunResult& run : explainRuns) {
    std::printf(" %.0f ms (%.0f ms system, %ld faults)", run.Milliseconds, run.SystemMilliseconds, run.MinorFaults);
  }
  std::printf("\n");
  const double sampledMedian = Median(sampledTimes);
  std::printf("  vorncalc --explain --format json, 10,000 samples of each of 3 models  %8.1f ms   (%.1f x "
              "--report)\n",
              sampledMedian, sampledMedian / reportMedian);
  // The second and third figures are both 1,000 inner features plus 100,000 leaves, 101,000 in
  // all. The 10,000 must match vorncalc's default, since `sampled` names no number of samples.
  const SamplingWork work{10000, InnerFeatures + static_cast<std::int64_t>(InnerFeatures) * LeavesEach,
                          InnerFeatures + static_cast<std::int64_t>(InnerFeatures) * LeavesEach, ValuesFiles,
                          static_cast<int>(OptionNames.size())};
  const SamplingFloor floor = EstimateSamplingFloor(work, UsableProcessors());
  // The cost of the samples is a difference of two medians: 900 ms with them and 300 ms without
  // leave 600 ms, which is 2.4 times a floor of 250 ms.
  std::printf("    the samples %8.1f ms; the floor's estimate %.1f ms on %d processors (%.1f x the floor; target "
              "3 x)\n",
              sampledMedian - explainMedian, floor.WallMilliseconds, UsableProcessors(),
              (sampledMedian - explainMedian) / floor.WallMilliseconds);
  std::printf("    (the floor: %.2f ns a uniform draw, %.2f ns an exponential draw, %.3f ns a multiply-add on one "
              "processor; %.0f ms of CPU)\n",
              floor.UniformNanoseconds, floor.ExponentialNanoseconds, floor.MultiplyAddNanoseconds,
              floor.CpuMilliseconds);
  if (!earlier.empty()) {
    const double earlierMedian = Median(earlierTimes);
    // The sign is printed: 300 ms now against 280 ms earlier gives +20.0, and a negative figure
    // means that the present build is quicker.
    std::printf("  %s --explain --format json (earlier)  %8.1f ms; --samples 0 now takes %+.1f ms more\n",
                earlier.c_str(), earlierMedian, explainMedian - earlierMedian);
  }
  const double pinnedCat = Median(pinnedCatTimes);
  const double pinnedReport = Median(pinnedReportTimes);
  std::printf("pinned to processors 0 and 1, as on a 2-core machine (median of %d):\n", runs);
  std::printf("  cat (to /dev/null)      %8.1f ms\n", pinnedCat);
  // Pinned times are divided by the pinned `cat`, so both sides of the ratio had the same two
  // processors.
  std::printf("  vorncalc --report       %8.1f ms   (%.2f x cat)\n", pinnedReport, pinnedReport / pinnedCat);
  const double pinnedExplain = Median(pinnedExplainTimes);
  std::printf("  vorncalc --explain --format json --samples 0  %8.1f ms   (%.2f x cat, target 3 x; %.2f x "
              "--report)\n",
              pinnedExplain, pinnedExplain / pinnedCat, pinnedExplain / pinnedReport);
  const double pinnedSampled = Median(pinnedSampledTimes);
  std::printf("  vorncalc --explain --format json, 10,000 samples of each of 3 models  %8.1f ms   (%.1f x "
              "--report)\n",
              pinnedSampled, pinnedSampled / pinnedReport);
  // The floor is not estimated again for the pinned runs; its CPU time is split evenly over two
  // processors, so 800 ms of CPU become 400 ms.
  std::printf("    the samples %8.1f ms; the floor's estimate on 2 processors %.1f ms (%.1f x the floor)\n",
              pinnedSampled - pinnedExplain, floor.CpuMilliseconds / 2,
              (pinnedSampled - pinnedExplain) / (floor.CpuMilliseconds / 2));
  std::printf("peak memory of vorncalc --report: %.1f MB (with 1 values file: %.1f MB; "
              "the 100 files add %.1f MB)\n",
              peak / 1024.0, singlePeak / 1024.0, (peak - singlePeak) / 1024.0);
  // The casts matter because both peaks are whole numbers: 300,000 over 200,000 would otherwise
  // give 1 instead of 1.5.
  std::printf("peak memory of vorncalc --explain --format json --samples 0: %.1f MB (%.2f x --report; "
              "target 2 x)\n",
              explainPeak / 1024.0, static_cast<double>(explainPeak) / static_cast<double>(peak));
  std::printf("peak memory of vorncalc --explain --format json with the samples: %.1f MB (%.2f x --report; "
              "target 2 x)\n",
              sampledPeak / 1024.0, static_cast<double>(sampledPeak) / static_cast<double>(peak));
  if (!earlier.empty()) std::printf("peak memory of the earlier --explain --format json: %.1f MB\n", earlierPeak / 1024.0);
  MeasureExamples(program, runs);
  // Runs after the child processes of the stress directory have been measured, since it loads the
  // whole tree into this process.
  MeasureScoringPhase(directory, runs);
  if (!MeasureExplanationShapes(program, directory, runs)) return 1;
  return 0;
}
