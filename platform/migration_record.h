// Several files replaced as one step, whatever moment the process is killed
// at: what moving the values files to a changed tree needs, since a values
// file is only meaningful beside the tree it was written for.
//
// Every new file is first written whole beside its target under a temporary
// name and flushed (PrepareReplacement, platform/file_replace.h). Then the
// record is written: every target with its temporary name and the checksums
// of its old and its new bytes. It is written under a temporary name,
// flushed and renamed into place, so that it appears whole or not at all:
// its presence is the commit point. Then the temporary files are renamed
// over their targets in the record's order, and the record goes last.
//
// A process that meets a record (every program's start does) rolls it
// forward: a target that holds its new bytes is done, one that holds its
// old bytes beside a temporary file with the new ones is renamed. Where a
// target can be neither (its temporary file is gone or damaged, or the
// target was written by someone else meanwhile), the step is undone when no
// target but backups was renamed yet (the old state stands, the temporary
// files go); otherwise the record stays, and the programs refuse the files
// until the command it names has finished the move.
//
// The record of "d/CARS.WGT" is "d/.CARS.WGT.migration". Targets are named
// relative to the record's directory. A record is honoured only when it is
// a regular file that belongs to the runner or to root, opened without
// following a link; any other is set aside with a warning and changes
// nothing.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/text_type.h"

// FNV-1a over 64 bits: enough to tell the bytes a record expects from any
// others that an accident or another program left.
std::uint64_t BytesChecksum(const std::string& bytes);

// The checksum of the bytes of the open file `descriptor`, read from its
// start without moving its offset: 0 and `sum` set, or the errno.
int DescriptorChecksum(int descriptor, std::uint64_t& sum);

// The checksum of the file at `path` (no link followed for the record's own
// files): 0 and `sum` set, ENOENT when there is none, or the errno.
int FileChecksum(const Text& path, std::uint64_t& sum);

enum class RecordedRole : std::uint8_t {
  Backup,   // a copy of an old file under a name of its own (never replaced)
  Weights,  // the tree; renamed before any values file
  Values,   // a values file moved to the new tree
};

struct RecordedFile {
  RecordedRole Role = RecordedRole::Values;
  Text Target;     // relative to the record's directory
  Text Temporary;  // likewise
  bool HadOld = false;        // the target existed before (false for a backup)
  std::uint64_t OldSum = 0;   // its bytes then
  std::uint64_t NewSum = 0;   // what the temporary file holds
  std::uint64_t TemporaryDevice = 0;  // the temporary file the writer made;
  std::uint64_t TemporaryInode = 0;   // 0 and 0: any of the runner's or root's
};

struct MigrationRecord {
  std::vector<RecordedFile> Files;  // backups first, then the tree, then values files
  Text OldTree;  // the file that holds the old tree, for the command that finishes
  Text NewTree;  // the new tree (a weights file or an outline)
};

// ".NAME.migration" beside `file`.
Text MigrationRecordName(const Text& file);

// A path relative to the directory of `record` for `path` (relative to the
// current directory), and back.
Text RelativeToRecord(const Text& record, const Text& path);
Text ResolvedFromRecord(const Text& record, const Text& path);

// Writes the record whole under a temporary name, flushes it and renames it
// into place; 0 or the errno of the step that failed (no record is left).
int WriteMigrationRecord(const Text& name, const MigrationRecord& record);

// Reads a record: 0, ENOENT when there is none, EPERM for one that is not
// the runner's or root's or not a regular file, EBADMSG for a damaged one,
// or the errno of the read.
int ReadMigrationRecord(const Text& name, MigrationRecord& record);

enum class MigrationOutcome : std::uint8_t {
  Finished,    // every target holds its new bytes; the record is gone
  Undone,      // nothing but backups had moved; the old state stands
  Unfinished,  // the record stays; `Finish` names the command that ends it
  SetAside,    // another user's record, or no record at all: ignored
};

struct RolledForwardMigration {
  Text Record;
  MigrationOutcome Outcome = MigrationOutcome::Finished;
  std::vector<Text> Stuck;  // Unfinished: the targets that could not move
  Text Why;                 // Unfinished: of the first of them; SetAside: what the record is
  Text Finish;              // Unfinished: "vornwgt migrate OLD NEW FILE..."
  Text OldTree;             // Unfinished: the file that holds the old tree
};

// Carries out a record that this process has just written, or rolls forward
// one that a killed process left.
RolledForwardMigration CarryOutMigrationRecord(const Text& name);

// Rolls forward every record in `directory` and in the directories that its
// entries named `patterns` ("*.WGT") lead to as symbolic links.
std::vector<RolledForwardMigration> RollForwardMigrations(const Text& directory, const std::vector<Text>& patterns);

// True when one of `migrations` is unfinished: the files may not be scored
// or edited.
bool AnyUnfinished(const std::vector<RolledForwardMigration>& migrations);

// "CARS.WGT: an interrupted migration was finished.", "... was undone; no
// value moved.", "an interrupted migration of CARS.WGT cannot be finished
// (ANNA.VAL: REASON); 'vornwgt migrate ...' finishes it", or "...: set aside
// (REASON)" for a message.
Text MigrationNotice(const RolledForwardMigration& migration);

// What a program does first in its directory (the current one), before it
// reads a values or weights file: rolls forward the migrations left there
// (and beside the files its links named *.VAL and *.WGT lead to), writing
// "PROGRAM: NOTICE" on `err` for each. False when one is unfinished: the
// program must then neither score nor edit, and a last line says so.
bool FinishMigrationsBeforeReading(const char* program, std::FILE* err);
