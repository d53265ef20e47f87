// The files a migration touches: values files read whole (never blocking on
// a FIFO or a device), each kept as a backup before it is replaced, and the
// replacement itself through the same ReplaceFile as every save.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "weights/values_migration.h"

// A values file as read, with the identity of the file it is, so that two
// names of one file (links) are moved once.
struct ValuesFileRead {
  std::string Path;
  std::string Bytes;
  dev_t Device = 0;
  ino_t Inode = 0;
};

// Reads a regular file whole, following links; false, with the reason in
// `problem`, for anything else or a failed read.
bool ReadValuesFile(const std::string& path, ValuesFileRead& file, std::string& problem);

// The values files (*.VAL, any case) of `directory` (empty: the current
// one) that are regular files, in byte order of their names, each path
// with the directory before it. One that cannot be read is left out, with
// "PATH: why" in `unreadable`.
std::vector<ValuesFileRead> ValuesFilesIn(const std::string& directory, std::vector<std::string>& unreadable);

// The name of the first earlier name of the same file in `files`, or empty.
std::string SameFileAs(const std::vector<ValuesFileRead>& files, std::size_t index);

// Writes `bytes` to a new file PATH.N beside `path`, N one above the highest
// number of such a backup there (1 for the first), with the permission
// bits, owner and group of `path`, flushed to disk. False, with the reason,
// when it cannot; no part of a backup is then left.
bool KeepBackup(const std::string& path, const std::string& bytes, std::string& backup, std::string& problem);

// Replaces the file with the migrated bytes (platform/file_replace.h); false,
// with the reason, when that fails and the file still holds its old bytes.
bool ReplaceValuesFile(const std::string& path, const std::string& bytes, std::string& problem);
