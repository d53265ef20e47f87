/*
 * Makes the extended attributes of an open file equal to those of a named one.
 * CopyExtendedAttributes lists both sides, sets what differs and then removes what the source
 * lacks. Lists and values are fetched through ReadSized, whatever system call supplies them. The
 * first error ends the copy, so the target may be left partly changed.
 */
#include "platform/extended_attributes.h"

#include <sys/xattr.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/system_calls.h"

namespace {

// The names in a list as listxattr gives it: each ended by a NUL.
std::vector<std::string> NamesIn(const std::string& list) {
  std::vector<std::string> names;
  // For "a\0b\0" the NUL at 1 gives "a" and moves on to 2, the NUL at 3 gives "b", and 4 ends the
  // loop.
  for (std::size_t at = 0; at < list.size();) {
    const std::size_t end = list.find('\0', at);
    names.push_back(list.substr(at, end - at));
    at = end == std::string::npos ? list.size() : end + 1;
  }
  return names;
}

bool Unsupported(int error) { return error == ENOTSUP || error == ENOSYS; }

// Reads a list or a value whose size the system tells first; a size that
// changes in between is asked again.
template <typename Call>
int ReadSized(std::string& bytes, Call call) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    const ssize_t size = call(nullptr, 0);
    if (size < 0) return errno;
    bytes.resize(static_cast<std::size_t>(size));
    // A size of 0 needs no second call, which would just ask for the size again. If the data grew
    // since the first call, ERANGE leads to another round, eight at most; if it shrank, the string
    // is cut to what came.
    const ssize_t got = size == 0 ? 0 : call(bytes.data(), bytes.size());
    if (got >= 0) {
      bytes.resize(static_cast<std::size_t>(got));
      return 0;
    }
    if (errno != ERANGE) return errno;
  }
  return ERANGE;
}

int ListOf(const Text& path, std::string& list) {
  return ReadSized(list, [&](char* buffer, std::size_t size) { return Sys.LListXattr(path.c_str(), buffer, size); });
}

int ListOf(int descriptor, std::string& list) {
  return ReadSized(list, [&](char* buffer, std::size_t size) { return Sys.FListXattr(descriptor, buffer, size); });
}

int ValueOf(const Text& path, const std::string& name, std::string& value) {
  return ReadSized(value, [&](char* buffer, std::size_t size) {
    return Sys.LGetXattr(path.c_str(), name.c_str(), buffer, size);
  });
}

// A value that cannot be read counts as not held, so the caller tries to set it and reports that
// error instead.
bool HoldsValue(int descriptor, const std::string& name, const std::string& value) {
  std::string held;
  if (ReadSized(held, [&](char* buffer, std::size_t size) {
        return Sys.FGetXattr(descriptor, name.c_str(), buffer, size);
      }) != 0) {
    return false;
  }
  return held == value;
}

}  // namespace

int CopyExtendedAttributes(const Text& from, int to) {
  std::string fromList, toList;
  if (int error = ListOf(from, fromList)) return Unsupported(error) ? 0 : error;
  // A target without attribute support is acceptable just when the source has none to carry.
  if (int error = ListOf(to, toList)) return Unsupported(error) && fromList.empty() ? 0 : error;
  const std::vector<std::string> wanted = NamesIn(fromList);
  for (const std::string& name : wanted) {
    std::string value;
    if (int error = ValueOf(from, name, value)) return error;
    if (HoldsValue(to, name, value)) continue;
    if (Sys.FSetXattr(to, name.c_str(), value.data(), value.size(), 0) != 0) return errno;
  }
  for (const std::string& name : NamesIn(toList)) {
    bool kept = false;
    for (const std::string& other : wanted) kept = kept || other == name;
    // ENODATA means the attribute is already gone, which is the result wanted.
    if (!kept && Sys.FRemoveXattr(to, name.c_str()) != 0 && errno != ENODATA) return errno;
  }
  return 0;
}
