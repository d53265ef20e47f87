// The names the password database gives the user the process runs as.
#pragma once

#include <sys/types.h>

#include <string>

struct UserNames {
  std::string FullName;   // the first field of the GECOS field; empty when none
  std::string LoginName;  // the entry's name, or without an entry the session's login; may be empty
};

// The full name in a GECOS field: its first comma-separated field ("Anna
// Berg,Room 12,,"), empty for ",,," as adduser leaves it.
std::string FullNameFromGecos(const std::string& gecos);

// Looks the real user id up; never fails (a user without an entry has a
// login name at most).
UserNames CurrentUserNames();

// The login name of the user `id`, or "user ID" where the password database
// has none.
std::string UserNameOf(uid_t id);
