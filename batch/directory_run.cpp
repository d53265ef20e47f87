#include "batch/directory_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/calculator_state.h"
#include "engine/scoring.h"
#include "model/weights_file.h"
#include "platform/directory.h"
#include "platform/file_replace.h"
#include "platform/migration_record.h"

namespace {

bool FindDirectoryWeights(std::FILE* err) {
  for (const RolledBackSave& save : RollBackInterruptedSaves(".", {"*.VAL", "*.WGT"})) {
    std::fprintf(err, "vorncalc: %s\n", RollBackNotice(save).c_str());
  }
  if (!FinishMigrationsBeforeReading("vorncalc", err)) return false;
  DirectorySearch search;
  Text name;
  if (!FindFirst(search, "*.WGT", name)) {
    std::fputs("No .WGT file found.\n", err);
    return false;
  }
  Calc.Files.WeightsFileName = name;
  return true;
}

}  // namespace

bool LoadDirectoryWeights(std::FILE* err) {
  if (!FindDirectoryWeights(err)) return false;
  LoadWeightsFile(Calc.Files);
  PrepareScores(Loaded.TreeRoot);
  return true;
}

bool LoadDirectoryPlan(std::FILE* err) {
  FeatureShapes shapes;
  return LoadDirectoryFeatures(err, shapes, nullptr);
}

bool LoadDirectoryFeatures(std::FILE* err, FeatureShapes& shapes, FeatureNames* names) {
  if (!FindDirectoryWeights(err)) return false;
  LoadWeightsShapes(Calc.Files, shapes, names);
  PrepareScores(shapes);
  return true;
}

int InDirectory(const std::string& directory, std::FILE* err, int (*work)(void*), void* context) {
  const int home = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (chdir(directory.c_str()) != 0) {
    std::fprintf(err, "vorncalc: cannot enter directory '%s': %s\n", directory.c_str(),
                 std::strerror(errno));
    if (home >= 0) close(home);
    return 1;
  }
  int status = work(context);
  if (home >= 0) {
    if (fchdir(home) != 0) status = status == 0 ? 1 : status;
    close(home);
  }
  return status;
}

int WriteOutput(const std::string& text, std::FILE* out, std::FILE* err) {
  if (std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fflush(out) != 0) {
    std::fprintf(err, "vorncalc: cannot write the report: %s\n", std::strerror(errno));
    return 1;
  }
  return 0;
}

