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
  std::string Backup;    // Moves: the name its old bytes keep
  std::string Line;      // otherwise: what is said of it
};

struct BuildMigration {
  std::string WeightsFile;  // the weights file replaced
  std::string OldWeights;   // its bytes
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

// Whether any values file is to move.
bool AnyMoves(const BuildMigration& migration);

// Writes the weights file with `weights` and moves the values files to it
// as one step (platform/migration_record.h): every file that moves keeps
// its old bytes as FILE.VAL.N, the weights file as NAME.WGT.N. A build
// killed at any moment leaves either the old state (and temporary files
// that the next run removes) or a record that every program's start
// carries out. Answers 0, after `wrote` and a line for each file on `out`,
// or 1 with the reason on `err`: nothing was written, or (where another
// program changed a values file meanwhile) the way to finish is named.
int WriteTreeAndValues(BuildMigration& migration, const std::string& weights, const std::string& wrote,
                       std::FILE* out, std::FILE* err);

// Says what became of each values file when none moved.
int ReportValuesFiles(const BuildMigration& migration, std::FILE* out);

// `vornwgt migrate`: moves the values of `files`, written for `old`, to
// `now`, all that move as one step. Answers 0, or 1 when the trees conflict
// (nothing written) or a file was left as it is for a fault: not readable,
// not for the old tree, or not replaceable (then none moves).
int MigrateValuesFiles(const std::string& oldName, const Outline& old, const NewTreeSource& source,
                       const Outline& now, const std::vector<std::string>& files, std::FILE* out, std::FILE* err);

// What vornwgt does first where it writes: carries out the migrations that
// a killed run left in `directories`, telling of each on `err`. False when
// one cannot be finished (the files must not be moved again meanwhile).
bool FinishInterruptedMigrations(const std::vector<std::string>& directories, std::FILE* err);
