/*
 * Looks up user names in the password database by user id, falling back to the login session's
 * name or to a text made from the number.
 */
#include "platform/user_names.h"

#include <pwd.h>
#include <cerrno>
#include <unistd.h>

#include <vector>

// Without a comma, find gives npos and the whole field is kept.
std::string FullNameFromGecos(const std::string& gecos) { return gecos.substr(0, gecos.find(',')); }

UserNames CurrentUserNames() {
  UserNames names;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  // The buffer doubles from 16 KiB to at most 1 MiB; if even that is too small, found stays null,
  // as for an unknown id.
  while (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
         buffer.size() < (1u << 20)) {
    buffer.resize(buffer.size() * 2);
  }
  if (found != nullptr) {
    // The entry's strings point into the buffer, so they are copied out before it goes.
    names.FullName = FullNameFromGecos(entry.pw_gecos != nullptr ? entry.pw_gecos : "");
    names.LoginName = entry.pw_name != nullptr ? entry.pw_name : "";
    return names;
  }
  if (const char* login = getlogin()) names.LoginName = login;
  return names;
}

std::string UserNameOf(uid_t id) {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  while (getpwuid_r(id, &entry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < (1u << 20)) {
    buffer.resize(buffer.size() * 2);
  }
  if (found != nullptr && entry.pw_name != nullptr && entry.pw_name[0] != '\0') return entry.pw_name;
  // An id without a usable name, say 1234, gives "user 1234", so the result is never empty.
  return "user " + std::to_string(id);
}
