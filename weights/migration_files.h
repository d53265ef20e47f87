// The files a migration touches: values files read whole (never blocking on
// a FIFO or a device), each kept as a backup before it is replaced, and the
// replacement itself through the same ReplaceFile as every save.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "model/values_layout.h"
#include "weights/values_migration.h"

// A values file as read, with its size and the identity of the file it is,
// so that two names of one file (links) are moved once.
struct ValuesFileRead {
  std::string Path;
  std::string Bytes;  // the whole file, or its header alone
  std::uintmax_t Size = 0;
  dev_t Device = 0;
  ino_t Inode = 0;
  timespec Modified = {};
};

// The bytes up to the owner text's length: all that tells whether a file
// fits a tree, so that no other file is read whole.
constexpr std::size_t ValuesHeaderBytes = OwnerLengthAt + 1;

// Reads a regular file, following links: its size, its identity and its
// first `limit` bytes. False, with the reason in `problem`, for anything
// but a regular file or a failed read.
bool ReadValuesFile(const std::string& path, ValuesFileRead& file, std::string& problem,
                    std::size_t limit = SIZE_MAX);

// Reads the whole of a file whose header was read; false, with the reason,
// also when it is no longer the file it was.
bool ReadRestOf(ValuesFileRead& file, std::string& problem);

// Whether the file's size is what a tree of `options` options on `leaves`
// leaves needs with the owner text its header gives.
bool FileFitsTree(const ValuesFileRead& file, int options, std::int64_t leaves);

// The values files (*.VAL, any case) of `directory` (empty: the current
// one) that are regular files, in byte order of their names, each path
// with the directory before it, their headers read. One that cannot be
// read, or that is no regular file, is left out, with "PATH: why" in
// `unreadable`.
std::vector<ValuesFileRead> ValuesFilesIn(const std::string& directory, std::vector<std::string>& unreadable);

// The name of the first earlier name of the same file in `files`, or empty.
std::string SameFileAs(const std::vector<ValuesFileRead>& files, std::size_t index);

// Writes `bytes`, the old contents of `path`, to a temporary file for its
// backup PATH.N, N one above the highest number of such a backup there (1
// for the first): with the permission bits, owner, group and extended
// attributes (an access control list too) of `path`, or readable by the
// user alone where those cannot be given, flushed to disk. The backup takes
// its name when the step it belongs to is carried out
// (platform/migration_record.h). False, with the reason, when it cannot;
// nothing is then left.
bool PrepareBackup(const std::string& path, const std::string& bytes, std::string& backup, std::string& temporary,
                   std::string& problem);
