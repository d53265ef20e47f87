// The server's own state in SQLite: `.vornweb.db` in the decision's
// directory (mode 0600, write-ahead log), shared by `vornweb serve` and the
// commands that invite, list and revoke while it runs. It holds the
// invitations (each with the hash of its link's token), the sessions (each
// with the hash of its cookie) and the audit log of every save. SQLite is
// used in this unit alone.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct sqlite3;

struct WebStore {
  sqlite3* Database = nullptr;
  std::mutex Lock;  // one statement at a time on the one connection
};

constexpr const char* StoreFileName = ".vornweb.db";

// Opens (or makes) the store in `directory`. False with `error` in words.
bool OpenStore(WebStore& store, const std::string& directory, std::string& error);
void CloseStore(WebStore& store);

enum class InviteRole : unsigned char { Evaluator, Chair };

struct Invitation {
  std::string Name;   // the invitee as given (UTF-8); the chair's is "chair"
  std::string File;   // the values file's name on disk; empty for the chair
  InviteRole Role = InviteRole::Evaluator;
  std::int64_t Created = 0;   // seconds since 1970
  std::int64_t Opened = 0;    // first use of the link; 0: never
  std::int64_t Finished = 0;  // "I have finished"; 0: not yet
  std::int64_t LastSave = 0;  // 0: never
  bool Revoked = false;
};

// Stores a new invitation with the hash of its token, replacing the one of
// the same name (whose link then ends). False with `error` when another
// invitee's file has that name.
bool PutInvitation(WebStore& store, const Invitation& invitation, const std::string& tokenHash,
                   std::string& error);
std::vector<Invitation> ListInvitations(WebStore& store);
// False when there is no such invitation. Its sessions end with it.
bool RevokeInvitation(WebStore& store, const std::string& name);

// The invitation of `name`, revoked or not.
bool FindInvitation(WebStore& store, const std::string& name, Invitation& invitation);

// The invitation whose token has this hash and is not revoked.
bool FindByToken(WebStore& store, const std::string& tokenHash, Invitation& invitation);

struct WebSession {
  std::string Name;       // the invitation it belongs to
  std::string FormToken;  // the guard every form of the session carries
};

bool PutSession(WebStore& store, const std::string& cookieHash, const WebSession& session);
// The live session with this cookie hash (its invitation not revoked).
bool FindSession(WebStore& store, const std::string& cookieHash, WebSession& session, Invitation& invitation);

void MarkOpened(WebStore& store, const std::string& name, std::int64_t when);
void MarkFinished(WebStore& store, const std::string& name, std::int64_t when);

struct AuditChange {
  std::string Cell;  // "Cost / Price: Option A"
  int From = 0;
  int To = 0;
};

struct AuditRow {
  std::int64_t When = 0;
  std::string Name;
  std::string Address;
  std::string File;
  std::vector<AuditChange> Changes;
  std::string Checksum;  // SHA-256 of the file as written
};

// Adds the row and records the save's time on the invitation.
bool AddAudit(WebStore& store, const AuditRow& row);
std::vector<AuditRow> AuditRows(WebStore& store, const std::string& name);
