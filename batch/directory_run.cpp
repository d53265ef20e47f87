/*
 * Holds the steps the batch runs share around the engine's call. Opening comes first, since it
 * yields the descriptor and settles interrupted work before the panel is read; messages go to
 * `err`, so `out` carries nothing but the finished text.
 */
#include "batch/directory_run.h"

#include <cerrno>
#include <cstring>

#include "platform/file_replace.h"
#include "platform/migration_record.h"

namespace {

// A notice names the file as it stands in the directory, as the run has
// always seen it from within.
Text InDirectoryName(const Text& file, const std::string& directory) {
  // With directory "data", "data/JURY1.VAL" becomes "JURY1.VAL"; a name without that prefix is
  // returned unchanged.
  const Text prefix = directory + "/";
  return directory != "." && file.compare(0, prefix.size(), prefix) == 0 ? file.substr(prefix.size()) : file;
}

}  // namespace

bool OpenRunDirectory(const std::string& directory, std::FILE* err, FileDescriptor& opened) {
  if (int error = OpenPanelDirectory(directory, opened)) {
    std::fprintf(err, "vorncalc: cannot enter directory '%s': %s\n", directory.c_str(), std::strerror(error));
    return false;
  }
  for (RolledBackSave save : RollBackInterruptedSaves(directory, {"*.VAL", "*.WGT"})) {
    save.File = InDirectoryName(save.File, directory);
    std::fprintf(err, "vorncalc: %s\n", RollBackNotice(save).c_str());
  }
  const std::vector<RolledForwardMigration> migrations = RollForwardMigrations(directory, {"*.VAL", "*.WGT"});
  for (const RolledForwardMigration& migration : migrations) {
    std::fprintf(err, "vorncalc: %s\n", MigrationNotice(migration).c_str());
  }
  // Notices alone do not stop the run; an unfinished migration does, after the notices have been
  // printed.
  if (!AnyUnfinished(migrations)) return true;
  std::fputs("vorncalc: no values file is read while a migration is unfinished\n", err);
  return false;
}

int EndOfCall(const PanelStatus& status, std::FILE* err, RunStatus& failure) {
  switch (status.End) {
    case PanelEnd::Done:
      return 0;
    case PanelEnd::NoWeightsFile:
      std::fputs("No .WGT file found.\n", err);
      return 1;
    case PanelEnd::NoValuesFiles:
      std::fputs("No .VAL files found.\n", err);
      return 1;
    // Prints nothing: the failure is handed on for the program to report, and its code becomes the
    // exit status.
    case PanelEnd::Failed:
      failure = status.Failure;
      return status.Failure.Code;
  }
  return 1;
}

int WriteOutput(const std::string& text, std::FILE* out, std::FILE* err) {
  // fwrite may only fill the buffer, so a full disk can first show at the flush. Empty text counts
  // as written.
  if (std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fflush(out) != 0) {
    std::fprintf(err, "vorncalc: cannot write the report: %s\n", std::strerror(errno));
    return 1;
  }
  return 0;
}
