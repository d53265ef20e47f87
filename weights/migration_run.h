// Values that follow a changed tree, on the files: what `vornwgt build`
// does to the values files beside a weights file it replaces, and what
// `vornwgt migrate` does to the files it is given. Every file whose values
// move is first kept as a backup (NAME.VAL.1, the next free number), then
// replaced whole; a file whose values all stay where they are is left
// untouched. Each file gets one line on standard output.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "weights/migration_files.h"
#include "weights/values_migration.h"

// Where the new tree came from, for messages: an outline (whose conflicts
// name their lines) or a weights file.
struct NewTreeSource {
  std::string Name;
  bool IsOutline = false;
};

// One values file beside the weights file and what becomes of it.
struct ValuesFileOutcome {
  ValuesFileRead File;
  bool Moves = false;
  std::string Migrated;  // Moves: the file for the new tree
  std::string Backup;    // Moves: once kept
  std::string Line;      // otherwise: what is said of it
};

struct BuildMigration {
  std::string WeightsFile;  // the weights file replaced
  std::string OldWeights;   // its bytes
  std::string WeightsBackup;  // where they are kept while values move
  std::string Outline;      // the outline it is built from
  MigrationPlan Plan;
  std::vector<ValuesFileOutcome> Files;
};

// Reads the values files beside `migration.WeightsFile` into its Files; one
// that cannot be read adds a warning.
void ReadValuesFilesBeside(BuildMigration& migration, std::vector<std::string>& warnings);

// Decides what becomes of those files when the weights file is written anew
// from `now`. With `old`, the tree of the file it replaces, and `move`,
// those that fit the old tree are to follow the new one; the others that do
// not fit the new tree, and with `move` false those whose values would land
// on other features, add a warning. False, with the conflicts on `err`,
// when values would have to move but cannot.
bool PlanValuesFilesBeside(const Outline* old, const Outline& now, bool move, BuildMigration& migration,
                           std::vector<std::string>& warnings, std::FILE* err);

// Keeps every file that is to move as a backup, and the old weights file
// too while they move, so that a build killed in between leaves the tree
// that `vornwgt migrate` needs; false, with the reason on `err` and no
// backup left, when one cannot be kept.
bool KeepBackups(BuildMigration& migration, std::FILE* err);
// Removes the backups again, when the weights file could not be written.
void DropBackups(BuildMigration& migration);

// After the weights file is written: replaces the files that move and says
// what became of each. Answers 0, the old weights file's backup removed,
// or 1 when a file could not be replaced; that backup then stays, and the
// way to finish is named.
int MoveValuesFiles(BuildMigration& migration, std::FILE* out, std::FILE* err);

// `vornwgt migrate`: moves the values of `files`, written for `old`, to
// `now`. Answers 0, or 1 when the trees conflict (nothing written) or a
// file was left as it is for a fault: not readable, not for the old tree,
// or not replaceable.
int MigrateValuesFiles(const std::string& oldName, const Outline& old, const NewTreeSource& source,
                       const Outline& now, const std::vector<std::string>& files, std::FILE* out, std::FILE* err);
