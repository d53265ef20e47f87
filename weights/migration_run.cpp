#include "weights/migration_run.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "platform/system_calls.h"
#include "weights/values_fit.h"

namespace {

std::string Count(long long count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

void PrintConflicts(const MigrationPlan& plan, const NewTreeSource& source, std::FILE* err) {
  for (const Diagnostic& conflict : plan.Conflicts) {
    const std::string line = source.IsOutline && conflict.Position.Line > 0
                                 ? FormatDiagnostic(source.Name, conflict)
                                 : "vornwgt: " + source.Name + ": " + conflict.Message;
    std::fprintf(err, "%s\n", line.c_str());
  }
}

std::string UnfitWarning(const ValuesFileRead& file, int options, std::int64_t leaves) {
  return file.Path + ": warning: " + std::to_string(file.Size) + " bytes, but the new tree needs " +
         std::to_string(NeededSize(file.Bytes, options, leaves)) + " (" + Count(options, "option", "options") +
         " on " + Count(leaves, "leaf", "leaves") +
         "); its values are read by position and would land on other features";
}

std::string UnreadableWarning(const std::string& path, const std::string& problem) {
  return path + ": warning: cannot be read (" + problem + "); its values cannot follow the new tree";
}

std::string MovedLine(const std::string& path, const std::string& backup, const MigrationPlan& plan,
                      const std::string& bytes) {
  return "vornwgt: " + path + ": values moved to the new tree, the old file kept as " + backup + "; " +
         MigrationSummary(plan, bytes);
}

std::string StayLine(const std::string& path) {
  return "vornwgt: " + path + ": every value stays where it is; left untouched";
}

// The directories whose values files read the weights file: its own and,
// where it is a symbolic link, the one of the file it leads to.
std::vector<std::string> DirectoriesReading(const std::string& weightsFile) {
  namespace fs = std::filesystem;
  std::vector<std::string> directories{fs::path(weightsFile).parent_path().string()};
  std::error_code fault;
  if (!fs::is_symlink(weightsFile, fault)) return directories;
  const fs::path target = fs::canonical(weightsFile, fault);
  if (fault) return directories;
  const fs::path here = fs::canonical(directories[0].empty() ? "." : directories[0], fault);
  if (fault || here == target.parent_path()) return directories;
  const fs::path relative = fs::relative(target.parent_path(), fs::current_path(fault), fault);
  directories.push_back(fault || relative.empty() ? target.parent_path().string() : relative.string());
  return directories;
}

}  // namespace

void ReadValuesFilesBeside(BuildMigration& migration, std::vector<std::string>& warnings) {
  std::vector<std::string> unreadable;
  for (const std::string& directory : DirectoriesReading(migration.WeightsFile)) {
    for (ValuesFileRead& file : ValuesFilesIn(directory == "." ? "" : directory, unreadable)) {
      migration.Files.push_back({std::move(file), false, {}, {}, {}});
    }
  }
  for (const std::string& file : unreadable) {
    const std::size_t colon = file.rfind(": ");
    warnings.push_back(UnreadableWarning(file.substr(0, colon), file.substr(colon + 2)));
  }
}

bool PlanValuesFilesBeside(const Outline* old, const Outline& now, bool move, BuildMigration& migration,
                           std::vector<std::string>& warnings, std::FILE* err) {
  const int options = FinalOptionCount(now);
  const std::int64_t leaves = LeafCount(now);
  if (old != nullptr) migration.Plan = PlanMigration(*old, now);
  const MigrationPlan& plan = migration.Plan;
  std::vector<ValuesFileRead> identities;  // the files without their bytes, for SameFileAs
  for (const ValuesFileOutcome& outcome : migration.Files) {
    identities.push_back({outcome.File.Path, {}, 0, outcome.File.Device, outcome.File.Inode, {}});
  }
  std::vector<std::string> stuck;  // files whose values cannot follow
  for (std::size_t i = 0; i < migration.Files.size(); ++i) {
    ValuesFileOutcome& outcome = migration.Files[i];
    ValuesFileRead& file = outcome.File;
    const std::string sameAs = SameFileAs(identities, i);
    const bool forOldTree = old != nullptr && FileFitsTree(file, plan.OldOptions, plan.OldLeaves);
    const bool conflicts = !plan.Conflicts.empty();
    std::string problem;
    if (!sameAs.empty()) {
      outcome.Line = "vornwgt: " + file.Path + ": the same file as " + sameAs;
    } else if (forOldTree && !ReadRestOf(file, problem)) {
      warnings.push_back(UnreadableWarning(file.Path, problem));
    } else if (forOldTree && move && conflicts) {
      stuck.push_back(file.Path);
    } else if (forOldTree && move) {
      outcome.Migrated = MigratedValues(plan, file.Bytes);
      outcome.Moves = outcome.Migrated != file.Bytes;
      if (!outcome.Moves) outcome.Line = StayLine(file.Path);
    } else if (forOldTree && (conflicts || MigratedValues(plan, file.Bytes) != file.Bytes)) {
      warnings.push_back(file.Path + ": warning: left as it is (--no-migrate); read by position, its values land "
                                     "on other features of the new tree");
    } else if (!forOldTree && !FileFitsTree(file, options, leaves)) {
      warnings.push_back(UnfitWarning(file, options, leaves));
    }
  }
  if (stuck.empty()) return true;
  PrintConflicts(plan, {migration.Outline, true}, err);
  std::fprintf(err,
               "vornwgt: the values of %s cannot follow the new tree; nothing written (--no-migrate writes %s "
               "and leaves the values files as they are)\n",
               stuck.size() == 1 ? stuck[0].c_str() : Count(static_cast<long long>(stuck.size()), "file", "files").c_str(),
               migration.WeightsFile.c_str());
  return false;
}

bool KeepBackups(BuildMigration& migration, std::FILE* err) {
  const bool moves = std::any_of(migration.Files.begin(), migration.Files.end(),
                                 [](const ValuesFileOutcome& outcome) { return outcome.Moves; });
  std::string problem;
  if (moves && !KeepBackup(migration.WeightsFile, migration.OldWeights, migration.WeightsBackup, problem)) {
    std::fprintf(err, "vornwgt: cannot keep a backup of %s: %s; nothing written\n", migration.WeightsFile.c_str(),
                 problem.c_str());
    migration.WeightsBackup.clear();
    return false;
  }
  for (ValuesFileOutcome& outcome : migration.Files) {
    if (!outcome.Moves) continue;
    if (!KeepBackup(outcome.File.Path, outcome.File.Bytes, outcome.Backup, problem)) {
      std::fprintf(err, "vornwgt: cannot keep a backup of %s: %s; nothing written\n", outcome.File.Path.c_str(),
                   problem.c_str());
      DropBackups(migration);
      return false;
    }
  }
  return true;
}

void DropBackups(BuildMigration& migration) {
  for (ValuesFileOutcome& outcome : migration.Files) {
    if (!outcome.Backup.empty()) Sys.Unlink(outcome.Backup.c_str());
    outcome.Backup.clear();
  }
  if (!migration.WeightsBackup.empty()) Sys.Unlink(migration.WeightsBackup.c_str());
  migration.WeightsBackup.clear();
}

int MoveValuesFiles(BuildMigration& migration, std::FILE* out, std::FILE* err) {
  std::vector<std::string> failed;
  for (ValuesFileOutcome& outcome : migration.Files) {
    const std::string& path = outcome.File.Path;
    std::string problem;
    if (!outcome.Moves) {
      if (!outcome.Line.empty()) std::fprintf(out, "%s\n", outcome.Line.c_str());
    } else if (ReplaceValuesFile(outcome.File, outcome.Migrated, problem)) {
      std::fprintf(out, "%s\n", MovedLine(path, outcome.Backup, migration.Plan, outcome.File.Bytes).c_str());
    } else {
      std::fprintf(err, "vornwgt: cannot write %s: %s; it still holds its values for the old tree\n", path.c_str(),
                   problem.c_str());
      Sys.Unlink(outcome.Backup.c_str());
      failed.push_back(path);
    }
  }
  if (failed.empty()) {
    if (!migration.WeightsBackup.empty()) Sys.Unlink(migration.WeightsBackup.c_str());
    return std::fflush(out) == 0 ? 0 : 1;
  }
  const std::string& backup = migration.WeightsBackup;
  std::string command = "vornwgt migrate " + backup + " " + migration.Outline;
  for (const std::string& path : failed) command += " " + path;
  std::fprintf(err, "vornwgt: the old weights file is kept as %s; once the fault is mended, '%s' moves the values\n",
               backup.c_str(), command.c_str());
  return 1;
}

int MigrateValuesFiles(const std::string& oldName, const Outline& old, const NewTreeSource& source,
                       const Outline& now, const std::vector<std::string>& files, std::FILE* out, std::FILE* err) {
  const MigrationPlan plan = PlanMigration(old, now);
  if (!plan.Conflicts.empty()) {
    PrintConflicts(plan, source, err);
    std::fprintf(err, "vornwgt: the values cannot follow %s; nothing written\n", source.Name.c_str());
    return 1;
  }
  // All are read before any is replaced, which gives it another identity:
  // two names of one file are then known as such.
  std::vector<ValuesFileRead> read(files.size());
  std::vector<std::string> problems(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!ReadValuesFile(files[i], read[i], problems[i], ValuesHeaderBytes)) read[i].Device = read[i].Inode = 0;
  }
  int status = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string& path = files[i];
    ValuesFileRead& file = read[i];
    const std::string first = problems[i].empty() ? SameFileAs(read, i) : "";
    std::string problem;
    std::string line;
    if (!problems[i].empty()) {
      line = "vornwgt: cannot read " + path + ": " + problems[i];
    } else if (!first.empty()) {
      std::fprintf(out, "vornwgt: %s: the same file as %s\n", path.c_str(), first.c_str());
      continue;
    } else if (!FileFitsTree(file, plan.OldOptions, plan.OldLeaves)) {
      line = "vornwgt: " + path + ": " + std::to_string(file.Size) + " bytes, but " + oldName + " needs " +
             std::to_string(NeededSize(file.Bytes, plan.OldOptions, plan.OldLeaves)) +
             (FileFitsTree(file, plan.NewOptions, plan.NewLeaves) ? "; it fits " + source.Name + " already" : "") +
             "; left as it is";
    } else if (!ReadRestOf(file, problem)) {
      line = "vornwgt: cannot read " + path + ": " + problem;
    } else if (const std::string migrated = MigratedValues(plan, file.Bytes); migrated == file.Bytes) {
      std::fprintf(out, "%s\n", StayLine(path).c_str());
      continue;
    } else if (std::string backup; !KeepBackup(path, file.Bytes, backup, problem)) {
      line = "vornwgt: cannot keep a backup of " + path + ": " + problem + "; left as it is";
    } else if (!ReplaceValuesFile(file, migrated, problem)) {
      Sys.Unlink(backup.c_str());
      line = "vornwgt: cannot write " + path + ": " + problem + "; left as it is";
    } else {
      std::fprintf(out, "%s\n", MovedLine(path, backup, plan, file.Bytes).c_str());
      continue;
    }
    std::fprintf(err, "%s\n", line.c_str());
    status = 1;
  }
  return std::fflush(out) == 0 ? status : 1;
}
