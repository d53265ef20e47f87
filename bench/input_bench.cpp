// Benchmark of the two large text inputs: an outline that `vornwgt build`
// reads and a sheet that `vornval --import` reads, each at 100, 200 and 400
// MB, so that time and memory can be seen to grow with the size alone.
//
//   input_bench VORNWGT VORNVAL DATA_DIRECTORY [RUNS [outline|sheet]]
//
// Writes the inputs when they are missing; with `outline` or `sheet` only
// that input is written and measured. For each size it prints the
// median wall time over RUNS whole-process runs (default 1), the speed, the
// peak memory and that peak as a multiple of the input. The sheet's tree
// (its weights file, loaded whole as the editor loads it) is not part of the
// sheet, so the peak of `vornval --export` on the same files, which loads
// the same tree and values and holds the sheet it writes, is printed beside
// it.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/child_run.h"

namespace {

namespace fs = std::filesystem;

constexpr double Megabyte = 1048576.0;
constexpr int LeavesPerGroup = 100;

// A text of `length` characters that reads like a long feature name.
std::string Padded(std::string text, std::size_t length) {
  static const std::string words = " as the panel weighs it against the others, over five years of use";
  while (text.size() < length) text += words;
  text.resize(length);
  if (text.back() == ' ') text.back() = '.';  // YAML would drop a blank at the end
  return text;
}

// An outline of about `megabytes` MB as people write them: groups of a
// hundred leaves with names of twenty-odd characters, a note on every tenth
// leaf and texts for the options on every twenty-fifth.
void WriteOutline(const fs::path& path, double megabytes) {
  std::ofstream out(path, std::ios::binary);
  out << "options: [Aurora, Brisa, Corvan]\nfeatures:\n";
  std::string group;
  for (long g = 0; out.tellp() < megabytes * Megabyte; ++g) {
    group = "  - name: Group " + std::to_string(g) + "\n    weight: 1\n    features:\n";
    for (int i = 0; i < LeavesPerGroup; ++i) {
      group += "      - name: Feature " + std::to_string(i) + " of group " + std::to_string(g) + "\n";
      group += "        weight: 1\n";
      if (i % 10 == 0) group += "        notes: checked by the panel in week " + std::to_string(i) + "\n";
      if (i % 25 == 0) group += "        texts: [red, green, \"blue, dark\"]\n";
    }
    out << group;
  }
}

// A tree whose sheet is about `megabytes` MB (nine options, names of 200
// characters, so that the tree stays small beside its sheet), its outline
// for vornwgt to build the weights file from, and the sheet with values.
void WriteSheetInputs(const fs::path& directory, double megabytes) {
  std::ofstream outline(directory / "sheet.yaml", std::ios::binary);
  std::ofstream sheet(directory / "sheet.csv", std::ios::binary);
  const char* const options[] = {"Aurora", "Brisa", "Corvan", "Dalton", "Elba", "Fjord", "Gala", "Hoss", "Iris"};
  outline << "options: [";
  sheet << "feature";
  for (int o = 0; o < 9; ++o) {
    outline << (o == 0 ? "" : ", ") << options[o];
    sheet << ',' << options[o];
  }
  outline << "]\nfeatures:\n";
  sheet << '\n';
  std::string rows;
  for (long g = 0; sheet.tellp() < megabytes * Megabyte; ++g) {
    const std::string groupName = Padded("Group " + std::to_string(g), 200);
    outline << "  - name: " << groupName << "\n    weight: 1\n    features:\n";
    rows.clear();
    for (int i = 0; i < LeavesPerGroup; ++i) {
      const std::string leafName = Padded("Leaf " + std::to_string(i) + " of group " + std::to_string(g), 200);
      outline << "      - name: " << leafName << "\n        weight: 1\n";
      rows += '"' + groupName + " > " + leafName + '"';  // the names hold commas
      for (int o = 0; o < 9; ++o) rows.append(1, ',').append(std::to_string((g + i * 7 + o * 13) % 101));
      rows += '\n';
    }
    sheet << rows;
  }
}

void PrintRun(const char* what, const ChildRun& run, double inputBytes) {
  const double megabytes = inputBytes / Megabyte;
  std::printf("  %-24s %8.0f ms  %6.1f MB/s  peak %6ld MB  = %.2f x the input\n", what, run.Milliseconds,
              megabytes / (run.Milliseconds / 1000.0), run.PeakKilobytes / 1024,
              run.PeakKilobytes * 1024.0 / inputBytes);
}

// The sheet in a directory of its own, whose one weights file is its tree's.
bool MeasureSheet(const std::string& vornwgt, const std::string& vornval, const fs::path& directory, int size,
                  int runs) {
  const fs::path sheetDirectory = directory / "sheet";
  fs::create_directories(sheetDirectory);
  if (!fs::exists(sheetDirectory / "SHEET.WGT")) {
    WriteSheetInputs(sheetDirectory, size);
    if (RunChild({vornwgt, "build", "sheet.yaml", "-o", "SHEET.WGT", "--force"}, "/dev/null",
                 sheetDirectory.string()).Status != 0) {
      std::fprintf(stderr, "input_bench: cannot build the sheet's weights file\n");
      return false;
    }
  }
  const double sheetBytes = static_cast<double>(fs::file_size(sheetDirectory / "sheet.csv"));
  std::printf("%d MB: sheet %.1f MB (its weights file %.1f MB)\n", size, sheetBytes / Megabyte,
              fs::file_size(sheetDirectory / "SHEET.WGT") / Megabyte);
  PrintRun("vornval --import sheet",
           MeasureChild({vornval, "--import", "sheet.csv", "NEW.VAL"}, "/dev/null", runs, sheetDirectory.string()),
           sheetBytes);
  PrintRun("vornval --export (same)",
           MeasureChild({vornval, "--export", "NEW.VAL"}, "/dev/null", runs, sheetDirectory.string()), sheetBytes);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: input_bench VORNWGT VORNVAL DATA_DIRECTORY [RUNS [outline|sheet]]\n");
    return 2;
  }
  const std::string part = argc > 5 ? argv[5] : "";
  if (!part.empty() && part != "outline" && part != "sheet") {
    std::fprintf(stderr, "input_bench: the part is outline or sheet, not '%s'\n", part.c_str());
    return 2;
  }
  const bool outlines = part != "sheet";
  const bool sheets = part != "outline";
  const std::string vornwgt = fs::absolute(argv[1]).string();
  const std::string vornval = fs::absolute(argv[2]).string();
  const fs::path data = fs::absolute(argv[3]);
  const int runs = argc > 4 ? std::max(1, std::atoi(argv[4])) : 1;
  for (const int size : {100, 200, 400}) {
    const fs::path directory = data / (std::to_string(size) + "MB");
    fs::create_directories(directory);
    if (outlines) {
      const fs::path outline = directory / "outline.yaml";
      if (!fs::exists(outline)) WriteOutline(outline, size);
      const double outlineBytes = static_cast<double>(fs::file_size(outline));
      std::printf("%d MB: outline %.1f MB\n", size, outlineBytes / Megabyte);
      PrintRun("vornwgt build outline",
               MeasureChild({vornwgt, "build", "outline.yaml", "-o", "OUTLINE.WGT", "--force"}, "/dev/null", runs,
                            directory.string()),
               outlineBytes);
    }
    if (sheets && !MeasureSheet(vornwgt, vornval, directory, size, runs)) return 1;
  }
  return 0;
}
