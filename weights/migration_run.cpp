/*
 * Moves values files from an old tree to a new one, so that each value keeps its feature when
 * positions change. Two paths lead here. A build calls ReadValuesFilesBeside, then
 * PlanValuesFilesBeside, and then WriteTreeAndValues to write the weights and the moved values, or
 * ReportValuesFiles to print the planned lines; these share one BuildMigration. MigrateValuesFiles
 * does the whole job alone for files named by the caller. Both gather backups and new contents as
 * temporary files in a MigrationStep, and nothing takes its final name until CommitStep has
 * written the step's record. FinishInterruptedMigrations carries on from records left behind.
 */
#include "weights/migration_run.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "platform/file_paths.h"
#include "platform/file_replace.h"
#include "platform/migration_record.h"
#include "platform/system_calls.h"
#include "platform/text_input.h"
#include "weights/values_fit.h"

namespace {

// Only exactly 1 takes the singular: 1 gives "1 leaf", 0 gives "0 leaves".
std::string Count(long long count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// A conflict is shown with its place in the text only if the new tree came from an outline and the
// conflict has a line number; otherwise the tree's name alone leads the message.
void PrintConflicts(const MigrationPlan& plan, const NewTreeSource& source, std::FILE* err) {
  for (const Diagnostic& conflict : plan.Conflicts) {
    const std::string line = source.IsOutline && conflict.Position.Line > 0
                                 ? FormatDiagnostic(source.Name, conflict)
                                 : "vornwgt: " + source.Name + ": " + conflict.Message;
    std::fprintf(err, "%s\n", line.c_str());
  }
}

// The needed size depends on the owner text's length in the file's own header, so the header bytes
// are enough here and the file need not have been read whole.
std::string UnfitWarning(const ValuesFileRead& file, int options, std::int64_t leaves) {
  return file.Path + ": warning: " + std::to_string(file.Size) + " bytes, but the new tree needs " +
         std::to_string(NeededSize(file.Bytes, options, leaves)) + " (" + Count(options, "option", "options") +
         " on " + Count(leaves, "leaf", "leaves") +
         "); its values are read by position and would land on other features";
}

std::string UnreadableWarning(const std::string& path, const std::string& problem) {
  return path + ": warning: cannot be read (" + problem + "); its values cannot follow the new tree";
}

// `bytes` are the old contents, from before the move; the summary is worked out from them and the
// plan.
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
  // For a bare file name the parent path is empty, which ValuesFilesIn takes as the current
  // directory.
  std::vector<std::string> directories{fs::path(weightsFile).parent_path().string()};
  std::error_code fault;
  // A path that is missing or cannot be examined counts as no link, so only its own directory is
  // searched.
  if (!fs::is_symlink(weightsFile, fault)) return directories;
  const fs::path target = fs::canonical(weightsFile, fault);
  if (fault) return directories;
  // Both sides are compared in canonical form, so a link to a file in the same directory does not
  // list that directory twice.
  const fs::path here = fs::canonical(directories[0].empty() ? "." : directories[0], fault);
  if (fault || here == target.parent_path()) return directories;
  // The second directory is named relative to the current one where that works, otherwise by its
  // absolute path: from /home/jury, a target in /home/jury/trees gives "trees".
  const fs::path relative = fs::relative(target.parent_path(), fs::current_path(fault), fault);
  directories.push_back(fault || relative.empty() ? target.parent_path().string() : relative.string());
  return directories;
}

}  // namespace

// Only headers are read here. Each file is added with Moves false, and the order of adding decides
// which of two names for one file counts as the first.
void ReadValuesFilesBeside(BuildMigration& migration, std::vector<std::string>& warnings) {
  std::vector<std::string> unreadable;
  for (const std::string& directory : DirectoriesReading(migration.WeightsFile)) {
    // The relative path of the current directory is "."; passing it as empty keeps "./" off the
    // front of the reported paths.
    for (ValuesFileRead& file : ValuesFilesIn(directory == "." ? "" : directory, unreadable)) {
      migration.Files.push_back({std::move(file), false, {}, {}, {}});
    }
  }
  for (const std::string& file : unreadable) {
    // Splitting at the last ": " keeps a path that itself contains one whole: "A: B.VAL: it is a
    // FIFO, not a regular file" gives the path "A: B.VAL". The reason must therefore contain no ":
    // ".
    const std::size_t colon = file.rfind(": ");
    warnings.push_back(UnreadableWarning(file.substr(0, colon), file.substr(colon + 2)));
  }
}

// Decides the fate of each file without writing anything. With no old tree there is nothing to
// move from, so files are only checked against the new tree's size. False comes back only when
// `move` is set and a file for the old tree meets a conflict in the plan.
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
    // Size is the only test, so where both trees need the same size the file is taken as one for
    // the old tree.
    const bool forOldTree = old != nullptr && FileFitsTree(file, plan.OldOptions, plan.OldLeaves);
    const bool conflicts = !plan.Conflicts.empty();
    std::string problem;
    if (!sameAs.empty()) {
      // This case comes first so that a file with two names is migrated once, under its earlier
      // name.
      outcome.Line = "vornwgt: " + file.Path + ": the same file as " + sameAs;
    } else if (forOldTree && !ReadRestOf(file, problem)) {
      // The read happens only for files that fit the old tree. The branches below that call
      // MigratedValues rely on it, since until then Bytes holds just the header.
      warnings.push_back(UnreadableWarning(file.Path, problem));
    } else if (forOldTree && move && conflicts) {
      // Stuck files are collected rather than ending the loop, so the final message can count
      // them.
      stuck.push_back(file.Path);
    } else if (forOldTree && move) {
      outcome.Migrated = MigratedValues(plan, file.Bytes);
      // A file whose bytes come out unchanged is not marked, so it gets neither a backup nor a
      // rewrite.
      outcome.Moves = outcome.Migrated != file.Bytes;
      if (!outcome.Moves) outcome.Line = StayLine(file.Path);
    } else if (forOldTree && (conflicts || MigratedValues(plan, file.Bytes) != file.Bytes)) {
      // Reached when moving is switched off. Conflicts are tested first, so MigratedValues runs
      // only on a plan without them; a file that would not change draws no warning.
      warnings.push_back(file.Path + ": warning: left as it is (--no-migrate); read by position, its values land "
                                     "on other features of the new tree");
    } else if (!forOldTree && !FileFitsTree(file, options, leaves)) {
      // Fits neither tree. A file that fits only the new one passes without a word.
      warnings.push_back(UnfitWarning(file, options, leaves));
    }
  }
  if (stuck.empty()) return true;
  PrintConflicts(plan, {migration.Outline, true}, err);
  // One stuck file is named, several are counted, as in "3 files". The string Count returns lives
  // until the end of this statement, so its c_str() stays valid during the call.
  std::fprintf(err,
               "vornwgt: the values of %s cannot follow the new tree; nothing written (--no-migrate writes %s "
               "and leaves the values files as they are)\n",
               stuck.size() == 1 ? stuck[0].c_str() : Count(static_cast<long long>(stuck.size()), "file", "files").c_str(),
               migration.WeightsFile.c_str());
  return false;
}

// Meaningful only after PlanValuesFilesBeside, which sets Moves.
bool AnyMoves(const BuildMigration& migration) {
  return std::any_of(migration.Files.begin(), migration.Files.end(),
                     [](const ValuesFileOutcome& outcome) { return outcome.Moves; });
}

// Planning gives a file that moves no Line, so such a file is not mentioned here;
// WriteTreeAndValues reports it once it has moved.
int ReportValuesFiles(const BuildMigration& migration, std::FILE* out) {
  for (const ValuesFileOutcome& outcome : migration.Files) {
    if (!outcome.Line.empty()) std::fprintf(out, "%s\n", outcome.Line.c_str());
  }
  return std::fflush(out) == 0 ? 0 : 1;
}

namespace {

// The files of one step, each written beside its target, and its record.
struct MigrationStep {
  // Paths inside the record are stored relative to this name and must be resolved against it
  // before use.
  std::string RecordName;
  MigrationRecord Record;
  std::vector<RecordedFile> Backups;  // come first in the record
};

// Removes the temporaries of a step whose record was not written; the targets are still untouched
// then. It walks both lists because CommitStep may already have merged the backups into the
// record.
void DropStep(const MigrationStep& step) {
  for (const std::vector<RecordedFile>* files : {&step.Backups, &step.Record.Files}) {
    for (const RecordedFile& file : *files) Sys.Unlink(ResolvedFromRecord(step.RecordName, file.Temporary).c_str());
  }
}

// Adds the backup of `path`'s old bytes to the step; false with the reason.
bool AddBackup(MigrationStep& step, const std::string& path, const std::string& bytes, std::string& backup,
               std::string& problem) {
  std::string temporary;
  if (!PrepareBackup(path, bytes, backup, temporary, problem)) return false;
  // A rename keeps device and inode, so the identity taken from the temporary file still holds
  // once the backup has its final name.
  const FileIdentity made = IdentityOf(temporary);
  // A backup replaces no earlier file, hence false and 0 where AddReplacement records true and the
  // checksum of the old bytes.
  step.Backups.push_back({RecordedRole::Backup, RelativeToRecord(step.RecordName, backup),
                          RelativeToRecord(step.RecordName, temporary), false, 0, BytesChecksum(bytes), made.Device,
                          made.Inode});
  return true;
}

// Adds the new bytes of the file at `path` (followed through its links), whose
// bytes were `old`, to the step; false with the reason.
bool AddReplacement(MigrationStep& step, RecordedRole role, const std::string& path, const std::string& old,
                    const std::string& bytes, std::string& problem) {
  Text target;
  // The file at the end of the links is the one replaced, so a link stays a link.
  if (int error = FollowLinks(path, target)) {
    problem = std::strerror(error);
    return false;
  }
  Text temporary;
  const ReplaceResult prepared = PrepareReplacement(target, bytes, temporary);
  if (prepared.Code != 0) {
    problem = ReplaceFailureText(prepared) + " (" + prepared.Operation + ")";
    return false;
  }
  // With both checksums and the new file's identity, the record can tell the old contents from the
  // new.
  step.Record.Files.push_back({role, RelativeToRecord(step.RecordName, target),
                               RelativeToRecord(step.RecordName, temporary), true, BytesChecksum(old),
                               BytesChecksum(bytes), prepared.Written.Device, prepared.Written.Inode});
  return true;
}

// Writes the step's record and carries it out. 0 when every file holds its
// new bytes; otherwise 1, with what stands on `err`.
int CommitStep(MigrationStep& step, std::FILE* err) {
  // Backups go in front whatever order they were added in: for a tree and ANNA.VAL the record
  // lists the tree's backup, ANNA's backup, the tree, then ANNA.
  step.Record.Files.insert(step.Record.Files.begin(), step.Backups.begin(), step.Backups.end());
  step.Backups.clear();
  // This is the turning point. Until the record is written a failure just drops the temporaries;
  // afterwards they belong to the record and must not be deleted here, as finishing the step needs
  // them.
  if (int error = WriteMigrationRecord(step.RecordName, step.Record)) {
    DropStep(step);
    std::fprintf(err, "vornwgt: cannot write %s: %s; nothing written\n", step.RecordName.c_str(),
                 std::strerror(error));
    return 1;
  }
  const RolledForwardMigration done = CarryOutMigrationRecord(step.RecordName);
  if (done.Outcome == MigrationOutcome::Finished) return 0;
  std::fprintf(err, "vornwgt: %s\n", MigrationNotice(done).c_str());
  // Said only for an undone step, because with another outcome some files may already have been
  // replaced.
  if (done.Outcome == MigrationOutcome::Undone) std::fprintf(err, "vornwgt: nothing written\n");
  return 1;
}

// The backups, then the new file, of every values file that moves.
bool AddValuesFiles(MigrationStep& step, std::vector<ValuesFileOutcome*>& moving, std::FILE* err) {
  std::string problem;
  // On failure the reason is printed here, but the temporaries made so far stay in the step for
  // the caller to drop.
  for (ValuesFileOutcome* outcome : moving) {
    if (!AddBackup(step, outcome->File.Path, outcome->File.Bytes, outcome->Backup, problem)) {
      std::fprintf(err, "vornwgt: cannot keep a backup of %s: %s; nothing written\n", outcome->File.Path.c_str(),
                   problem.c_str());
      return false;
    }
  }
  for (ValuesFileOutcome* outcome : moving) {
    if (!AddReplacement(step, RecordedRole::Values, outcome->File.Path, outcome->File.Bytes, outcome->Migrated,
                        problem)) {
      std::fprintf(err, "vornwgt: cannot write %s: %s; nothing written\n", outcome->File.Path.c_str(),
                   problem.c_str());
      return false;
    }
  }
  return true;
}

}  // namespace

// Replaces the weights file and the moving values files as one step, and prints `wrote` and the
// other lines only once that step has finished. The weights file must already exist, since its
// backup is prepared first.
int WriteTreeAndValues(BuildMigration& migration, const std::string& weights, const std::string& wrote,
                       std::FILE* out, std::FILE* err) {
  Text target;
  if (int error = FollowLinks(migration.WeightsFile, target)) {
    std::fprintf(err, "vornwgt: cannot write %s: %s\n", migration.WeightsFile.c_str(), std::strerror(error));
    return 1;
  }
  MigrationStep step{MigrationRecordName(target), {}, {}};
  // The command that finishes a stuck move takes the outline, whose `was` keys the plan followed.
  step.Record.NewTree = RelativeToRecord(step.RecordName, IsStandardInputPath(migration.Outline)
                                                                ? migration.WeightsFile
                                                                : migration.Outline);
  std::vector<ValuesFileOutcome*> moving;
  for (ValuesFileOutcome& outcome : migration.Files) {
    // These point into migration.Files, which must not grow or shrink while the step is being
    // built.
    if (outcome.Moves) moving.push_back(&outcome);
  }
  std::string backup;
  std::string problem;
  bool ready = AddBackup(step, target, migration.OldWeights, backup, problem);
  if (!ready) {
    std::fprintf(err, "vornwgt: cannot keep a backup of %s: %s; nothing written\n", migration.WeightsFile.c_str(),
                 problem.c_str());
  }
  // The old tree is recorded under its backup's name, because the weights file's own name will
  // hold the new tree.
  step.Record.OldTree = RelativeToRecord(step.RecordName, backup);
  if (ready && !AddReplacement(step, RecordedRole::Weights, target, migration.OldWeights, weights, problem)) {
    std::fprintf(err, "vornwgt: cannot write %s: %s\n", migration.WeightsFile.c_str(), problem.c_str());
    ready = false;
  }
  // AddValuesFiles prints its own reason, so no message is added for it here.
  ready = ready && AddValuesFiles(step, moving, err);
  if (!ready) {
    DropStep(step);
    return 1;
  }
  if (CommitStep(step, err) != 0) return 1;
  std::fprintf(out, "%s\n", wrote.c_str());
  for (const ValuesFileOutcome& outcome : migration.Files) {
    const std::string line =
        outcome.Moves ? MovedLine(outcome.File.Path, outcome.Backup, migration.Plan, outcome.File.Bytes) : outcome.Line;
    if (!line.empty()) std::fprintf(out, "%s\n", line.c_str());
  }
  std::fprintf(out, "vornwgt: the old tree is kept as %s\n", backup.c_str());
  // A 1 from here means only that the output failed; the files are already in place.
  return std::fflush(out) == 0 ? 0 : 1;
}

// Conflicts in the plan stop everything before a file is read. After that, a file that cannot be
// read or does not fit is reported and skipped, the others still move, and the result is 1.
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
    // Clearing the identity keeps a readable file from being reported as the same file as one that
    // failed.
    if (!ReadValuesFile(files[i], read[i], problems[i], ValuesHeaderBytes)) read[i].Device = read[i].Inode = 0;
  }
  // Found before any file's bytes move on to the step.
  std::vector<std::string> sameAs(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (problems[i].empty()) sameAs[i] = SameFileAs(read, i);
  }
  int status = 0;
  std::vector<ValuesFileOutcome> outcomes(files.size());
  std::vector<ValuesFileOutcome*> moving;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string& path = files[i];
    ValuesFileRead& file = read[i];
    const std::string& first = sameAs[i];
    std::string problem;
    std::string line;
    if (!problems[i].empty()) {
      line = "vornwgt: cannot read " + path + ": " + problems[i];
    } else if (!first.empty()) {
      // Lines for harmless cases are held back and printed after the step; problems go to `err` at
      // once and set the status.
      outcomes[i].Line = "vornwgt: " + path + ": the same file as " + first;
      continue;
    } else if (!FileFitsTree(file, plan.OldOptions, plan.OldLeaves)) {
      // A file that already fits the new tree is told so, but still counts as a failure, since it
      // was not moved.
      line = "vornwgt: " + path + ": " + std::to_string(file.Size) + " bytes, but " + oldName + " needs " +
             std::to_string(NeededSize(file.Bytes, plan.OldOptions, plan.OldLeaves)) +
             (FileFitsTree(file, plan.NewOptions, plan.NewLeaves) ? "; it fits " + source.Name + " already" : "") +
             "; left as it is";
    } else if (!ReadRestOf(file, problem)) {
      line = "vornwgt: cannot read " + path + ": " + problem;
    } else if (std::string migrated = MigratedValues(plan, file.Bytes); migrated == file.Bytes) {
      outcomes[i].Line = StayLine(path);
      continue;
    } else {
      // `migrated` is declared in the condition above and remains in scope in this branch.
      outcomes[i] = {std::move(file), true, std::move(migrated), {}, {}};
      // The pointer stays valid because `outcomes` got its full size before the loop and is never
      // resized.
      moving.push_back(&outcomes[i]);
      continue;
    }
    std::fprintf(err, "%s\n", line.c_str());
    status = 1;
  }
  if (!moving.empty()) {
    Text first;
    FollowLinks(moving.front()->File.Path, first);
    // One record, named after the first moving file, covers them all, even when they lie in
    // different directories.
    MigrationStep step{MigrationRecordName(first), {}, {}};
    // This command replaces no tree file, so the old tree is recorded under the name it was given,
    // not as a backup.
    step.Record.OldTree = RelativeToRecord(step.RecordName, oldName);
    step.Record.NewTree = RelativeToRecord(step.RecordName, source.Name);
    if (!AddValuesFiles(step, moving, err)) {
      DropStep(step);
      return 1;
    }
    if (CommitStep(step, err) != 0) return 1;
  }
  for (const ValuesFileOutcome& outcome : outcomes) {
    const std::string line =
        outcome.Moves ? MovedLine(outcome.File.Path, outcome.Backup, plan, outcome.File.Bytes) : outcome.Line;
    if (!line.empty()) std::fprintf(out, "%s\n", line.c_str());
  }
  return std::fflush(out) == 0 ? status : 1;
}

// Every directory is worked through even after one migration stays unfinished. An undone migration
// counts as settled; only Unfinished makes the result false.
bool FinishInterruptedMigrations(const std::vector<std::string>& directories, std::FILE* err) {
  bool finished = true;
  std::vector<std::string> seen;
  for (const std::string& directory : directories) {
    // Directories are compared as text, so only an identical spelling is skipped.
    if (std::find(seen.begin(), seen.end(), directory) != seen.end()) continue;
    seen.push_back(directory);
    for (const RolledForwardMigration& migration : RollForwardMigrations(directory, {"*.WGT"})) {
      std::fprintf(err, "vornwgt: %s\n", MigrationNotice(migration).c_str());
      finished = finished && migration.Outcome != MigrationOutcome::Unfinished;
    }
  }
  return finished;
}
