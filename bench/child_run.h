// Benchmark support: one of the programs run as a child process, timed from
// start to end, with the peak memory the child itself used.
#pragma once

#include <string>
#include <vector>

struct ChildRun {
  double Milliseconds;
  long PeakKilobytes;
  int Status;  // the exit status; -1 when the child did not exit
};

// Runs arguments[0] (searched in PATH) in `directory` (empty: the current
// one), standard output into `output`, standard error on /dev/null.
ChildRun RunChild(const std::vector<std::string>& arguments, const std::string& output,
                  const std::string& directory = "");

// The median time and the highest peak memory of `runs` runs; a run that
// fails ends the benchmark.
ChildRun MeasureChild(const std::vector<std::string>& arguments, const std::string& output, int runs,
                      const std::string& directory = "");
