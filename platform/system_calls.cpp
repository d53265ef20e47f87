/*
 * Fills a table of function pointers with the C library's file calls and copies it into the
 * writable table through which callers reach them.
 */
#include "platform/system_calls.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

// open(2) and openat(2) take their mode as a variadic argument.
int OpenFile(const char* path, int flags, mode_t mode) { return open(path, flags, mode); }
int OpenFileAt(int directory, const char* path, int flags, mode_t mode) {
  // The mode counts only when the flags can create a file; otherwise openat ignores it, so passing
  // it each time does no harm.
  return openat(directory, path, flags, mode);
}

// An entry left out here would be a null pointer, and the first call through it would crash.
const SystemCalls Real{
    .Open = OpenFile,
    .OpenAt = OpenFileAt,
    .MakeUnique = mkostemp,
    .Read = read,
    .PRead = pread,
    .Write = write,
    .PWrite = pwrite,
    .Seek = lseek,
    .FSync = fsync,
    .FTruncate = ftruncate,
    .Close = close,
    .FStat = fstat,
    .Rename = rename,
    .RenameAt = renameat,
    .Link = link,
    .Unlink = unlink,
    .UnlinkAt = unlinkat,
    .FChown = fchown,
    .FChmod = fchmod,
    .LListXattr = llistxattr,
    .FListXattr = flistxattr,
    .LGetXattr = lgetxattr,
    .FGetXattr = fgetxattr,
    .FSetXattr = fsetxattr,
    .FRemoveXattr = fremovexattr,
};

}  // namespace

// A copy, so replacing an entry here leaves Real intact.
SystemCalls Sys = Real;

const SystemCalls& RealSystemCalls() { return Real; }
