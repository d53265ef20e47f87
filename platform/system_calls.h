// The system calls of the paths that write files: saves, journals,
// temporary files, backups and migrations. They are called through one
// table, so that a test can count them, make one fail or end the process at
// one (testing/fault_injection.h); a program never changes the table.
//
// Code on those paths calls `Sys.Write(...)` where it would call write(2).
// Each entry has the signature and the behaviour of the call it is named for.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

struct SystemCalls {
  int (*Open)(const char* path, int flags, mode_t mode);
  int (*OpenAt)(int directory, const char* path, int flags, mode_t mode);
  int (*MakeUnique)(char* pattern, int flags);  // mkostemp(3)
  ssize_t (*Read)(int descriptor, void* bytes, std::size_t count);
  ssize_t (*PRead)(int descriptor, void* bytes, std::size_t count, off_t offset);
  ssize_t (*Write)(int descriptor, const void* bytes, std::size_t count);
  ssize_t (*PWrite)(int descriptor, const void* bytes, std::size_t count, off_t offset);
  off_t (*Seek)(int descriptor, off_t offset, int whence);
  int (*FSync)(int descriptor);
  int (*FTruncate)(int descriptor, off_t length);
  int (*Close)(int descriptor);
  int (*FStat)(int descriptor, struct stat* status);
  int (*Rename)(const char* from, const char* to);
  int (*RenameAt)(int fromDirectory, const char* from, int toDirectory, const char* to);
  int (*Link)(const char* existing, const char* name);
  int (*Unlink)(const char* path);
  int (*UnlinkAt)(int directory, const char* path, int flags);
  int (*FChown)(int descriptor, uid_t owner, gid_t group);
  int (*FChmod)(int descriptor, mode_t mode);
  ssize_t (*LListXattr)(const char* path, char* list, std::size_t size);
  ssize_t (*FListXattr)(int descriptor, char* list, std::size_t size);
  ssize_t (*LGetXattr)(const char* path, const char* name, void* value, std::size_t size);
  ssize_t (*FGetXattr)(int descriptor, const char* name, void* value, std::size_t size);
  int (*FSetXattr)(int descriptor, const char* name, const void* value, std::size_t size, int flags);
  int (*FRemoveXattr)(int descriptor, const char* name);
};

// The calls the program makes: the system's own, unless a test put others.
extern SystemCalls Sys;

// The system's own calls, as Sys holds them at the start.
const SystemCalls& RealSystemCalls();
