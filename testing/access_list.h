// Test support: a POSIX access list in the form the kernel keeps in the
// attribute system.posix_acl_access, so that tests need no library for it.
#pragma once

#include <sys/xattr.h>

#include <cstdint>
#include <string>

// user::rw-, user 65534:r--, group::---, mask::r--, other::---: the owner
// and the ordinary user may read, the file's group may not, though the
// group bits of the mode (the mask) show r.
inline std::string ReadingListForOrdinaryUser() {
  const struct {
    std::uint16_t Tag, Permissions;
    std::uint32_t Id;
  } entries[] = {{0x01, 6, ~0u}, {0x02, 4, 65534}, {0x04, 0, ~0u}, {0x10, 4, ~0u}, {0x20, 0, ~0u}};
  std::string acl("\x02\0\0\0", 4);
  for (const auto& entry : entries) acl.append(reinterpret_cast<const char*>(&entry), sizeof entry);
  return acl;
}

// The attribute `name` of `path`, empty where it has none.
inline std::string AttributeOf(const std::string& path, const char* name) {
  char value[256];
  const ssize_t length = getxattr(path.c_str(), name, value, sizeof value);
  return std::string(value, length > 0 ? static_cast<std::size_t>(length) : 0);
}
