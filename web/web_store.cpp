/*
 * Keeps invitations, sessions and an audit log of saves in one SQLite file. OpenStore must succeed
 * first: it checks the file's mode, opens the connection and creates the tables. The functions
 * that read or write rows then take the store's lock, prepare a Statement, bind its values and
 * step it. Invitations are the hub: sessions refer to them by name, and revoking or replacing one
 * deletes its sessions. A save goes into the audit tables and stamps its time on the invitation in
 * the same transaction.
 */
#include "web/web_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Run at every open, not just the first: foreign_keys is a setting of the connection, while IF NOT
// EXISTS leaves tables already there untouched. The DEFAULT 0 columns let PutInvitation insert
// only five values. The audit table has no reference to invitations, so its rows don't depend on
// one existing.
const char* const Schema =
    "PRAGMA journal_mode=WAL;"
    "PRAGMA foreign_keys=ON;"
    "CREATE TABLE IF NOT EXISTS invitations ("
    " name TEXT PRIMARY KEY, file TEXT NOT NULL, role INTEGER NOT NULL, token_hash TEXT NOT NULL UNIQUE,"
    " created INTEGER NOT NULL, opened INTEGER NOT NULL DEFAULT 0, finished INTEGER NOT NULL DEFAULT 0,"
    " last_save INTEGER NOT NULL DEFAULT 0, revoked INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE IF NOT EXISTS sessions ("
    " cookie_hash TEXT PRIMARY KEY, name TEXT NOT NULL REFERENCES invitations(name) ON DELETE CASCADE,"
    " form_token TEXT NOT NULL, created INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS audit ("
    " id INTEGER PRIMARY KEY, time INTEGER NOT NULL, name TEXT NOT NULL, address TEXT NOT NULL,"
    " file TEXT NOT NULL, checksum TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS audit_changes ("
    " audit_id INTEGER NOT NULL REFERENCES audit(id), cell TEXT NOT NULL, old_value INTEGER NOT NULL,"
    " new_value INTEGER NOT NULL);";

// A prepared statement that finalizes itself.
struct Statement {
  sqlite3_stmt* Handle = nullptr;
  // A failed prepare leaves Handle null. Row and Done then return false, so callers need no
  // separate check.
  Statement(sqlite3* database, const char* sql) { sqlite3_prepare_v2(database, sql, -1, &Handle, nullptr); }
  ~Statement() { sqlite3_finalize(Handle); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  Statement& Bind(int index, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite copy the text at once, so the string may go away before the
    // statement is stepped.
    sqlite3_bind_text(Handle, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& Bind(int index, std::int64_t number) {
    sqlite3_bind_int64(Handle, index, number);
    return *this;
  }
  bool Row() { return Handle != nullptr && sqlite3_step(Handle) == SQLITE_ROW; }
  bool Done() { return Handle != nullptr && sqlite3_step(Handle) == SQLITE_DONE; }
  std::string TextAt(int column) {
    const unsigned char* text = sqlite3_column_text(Handle, column);
    // The length comes from sqlite3_column_bytes, asked after the text so that it counts the UTF-8
    // bytes just fetched. A NULL column gives an empty string.
    return text != nullptr ? std::string(reinterpret_cast<const char*>(text),
                                         static_cast<std::size_t>(sqlite3_column_bytes(Handle, column)))
                           : std::string();
  }
  std::int64_t NumberAt(int column) { return sqlite3_column_int64(Handle, column); }
};

// Makes the file with mode 0600, or checks that the one there is a regular
// file that no one else may read or write.
bool PrepareFile(const std::string& path, std::string& error) {
  // O_NOFOLLOW makes the open fail if the last part of the path is a symbolic link. O_NONBLOCK
  // keeps it from waiting on a special file, which the regular file test below then turns down.
  const int descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  if (descriptor < 0) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  struct stat status;
  const bool measured = fstat(descriptor, &status) == 0;
  close(descriptor);
  if (!measured || !S_ISREG(status.st_mode)) {
    error = path + " is not a regular file";
    return false;
  }
  // Any permission bit for group or others is refused: 0640 & 077 is 040, so the error shows mode
  // 640, while 0600 gives 0 and passes.
  if ((status.st_mode & 077) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%03o", static_cast<unsigned>(status.st_mode & 0777));
    error = path + " may be read or written by others (mode " + mode + "); it holds the invitations: chmod 600 " +
            path;
    return false;
  }
  return true;
}

// Reads columns by position, so the query must select them in the order of InvitationColumns.
// FindSession spells out the same order by hand, because its join needs the table prefix. A role
// other than 1 reads as Evaluator.
Invitation InvitationAt(Statement& statement) {
  Invitation invitation;
  invitation.Name = statement.TextAt(0);
  invitation.File = statement.TextAt(1);
  invitation.Role = statement.NumberAt(2) == 1 ? InviteRole::Chair : InviteRole::Evaluator;
  invitation.Created = statement.NumberAt(3);
  invitation.Opened = statement.NumberAt(4);
  invitation.Finished = statement.NumberAt(5);
  invitation.LastSave = statement.NumberAt(6);
  invitation.Revoked = statement.NumberAt(7) != 0;
  return invitation;
}

const char* const InvitationColumns = "name, file, role, created, opened, finished, last_save, revoked";

}  // namespace

bool OpenStore(WebStore& store, const std::string& directory, std::string& error) {
  const std::string path = directory + "/" + StoreFileName;
  // Comes before SQLite opens the file, so that a new one is made with mode 0600. The open below
  // has no SQLITE_OPEN_CREATE and relies on the file being there.
  if (!PrepareFile(path, error)) return false;
  if (sqlite3_open_v2(path.c_str(), &store.Database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
      SQLITE_OK) {
    // SQLite usually hands back a connection even when opening fails. It holds the message and
    // still has to be closed, so the message is read first.
    error = "cannot open " + path + ": " + sqlite3_errmsg(store.Database);
    CloseStore(store);
    return false;
  }
  // Waits up to 5000 ms for another process's lock before giving up. Set before the schema runs,
  // as that may need to write too.
  sqlite3_busy_timeout(store.Database, 5000);
  char* message = nullptr;
  if (sqlite3_exec(store.Database, Schema, nullptr, nullptr, &message) != SQLITE_OK) {
    error = path + " is not a store of vornweb: " + (message != nullptr ? message : "unknown error");
    sqlite3_free(message);
    CloseStore(store);
    return false;
  }
  return true;
}

// Takes no lock, so no other thread may be using the store. Clearing the pointer makes a second
// call harmless.
void CloseStore(WebStore& store) {
  if (store.Database != nullptr) sqlite3_close(store.Database);
  store.Database = nullptr;
}

bool PutInvitation(WebStore& store, const Invitation& invitation, const std::string& tokenHash,
                   std::string& error) {
  // Declared before the statements, so they are finalized before the lock is released. The mutex
  // is not recursive: code holding it must not call another function here that locks.
  std::lock_guard<std::mutex> lock(store.Lock);
  if (!invitation.File.empty()) {
    // Revoked invitations count as well, so their file stays taken. The same name is left out,
    // which lets an invitee be invited again with the same file.
    Statement other(store.Database, "SELECT name FROM invitations WHERE file = ? AND name <> ?");
    other.Bind(1, invitation.File).Bind(2, invitation.Name);
    if (other.Row()) {
      error = "the file " + invitation.File + " is already " + other.TextAt(0) + "'s";
      return false;
    }
  }
  Statement clear(store.Database, "DELETE FROM sessions WHERE name = ?");
  clear.Bind(1, invitation.Name);
  clear.Done();
  // On a known name, only file, role, token hash and revoked change; created, opened, finished and
  // last_save keep their old values. The conflict clause covers the name alone, so a token hash
  // already held by another invitation makes the insert fail.
  Statement put(store.Database,
                "INSERT INTO invitations (name, file, role, token_hash, created) VALUES (?, ?, ?, ?, ?) "
                "ON CONFLICT(name) DO UPDATE SET file = excluded.file, role = excluded.role, "
                "token_hash = excluded.token_hash, revoked = 0");
  put.Bind(1, invitation.Name).Bind(2, invitation.File);
  put.Bind(3, static_cast<std::int64_t>(invitation.Role == InviteRole::Chair ? 1 : 0));
  put.Bind(4, tokenHash).Bind(5, invitation.Created);
  if (!put.Done()) {
    error = std::string("cannot store the invitation: ") + sqlite3_errmsg(store.Database);
    return false;
  }
  return true;
}

std::vector<Invitation> ListInvitations(WebStore& store) {
  std::lock_guard<std::mutex> lock(store.Lock);
  std::vector<Invitation> list;
  // The chair is stored as role 1 and evaluators as 0, so descending order lists the chair first.
  Statement all(store.Database,
                (std::string("SELECT ") + InvitationColumns + " FROM invitations ORDER BY role DESC, name").c_str());
  while (all.Row()) list.push_back(InvitationAt(all));
  return list;
}

bool RevokeInvitation(WebStore& store, const std::string& name) {
  std::lock_guard<std::mutex> lock(store.Lock);
  Statement revoke(store.Database, "UPDATE invitations SET revoked = 1 WHERE name = ?");
  revoke.Bind(1, name);
  // The change count must be read before the DELETE replaces it. It counts matched rows, so
  // revoking twice still succeeds, and 0 means no such name.
  if (!revoke.Done() || sqlite3_changes(store.Database) == 0) return false;
  Statement clear(store.Database, "DELETE FROM sessions WHERE name = ?");
  clear.Bind(1, name);
  return clear.Done();
}

bool FindInvitation(WebStore& store, const std::string& name, Invitation& invitation) {
  std::lock_guard<std::mutex> lock(store.Lock);
  Statement find(store.Database,
                 (std::string("SELECT ") + InvitationColumns + " FROM invitations WHERE name = ?").c_str());
  find.Bind(1, name);
  if (!find.Row()) return false;
  invitation = InvitationAt(find);
  return true;
}

bool FindByToken(WebStore& store, const std::string& tokenHash, Invitation& invitation) {
  std::lock_guard<std::mutex> lock(store.Lock);
  Statement find(store.Database, (std::string("SELECT ") + InvitationColumns +
                                  " FROM invitations WHERE token_hash = ? AND revoked = 0")
                                     .c_str());
  find.Bind(1, tokenHash);
  if (!find.Row()) return false;
  invitation = InvitationAt(find);
  return true;
}

// Fails if the cookie hash is already stored or if no invitation has the session's name, since
// foreign keys are enforced.
bool PutSession(WebStore& store, const std::string& cookieHash, const WebSession& session) {
  std::lock_guard<std::mutex> lock(store.Lock);
  Statement put(store.Database, "INSERT INTO sessions (cookie_hash, name, form_token, created) VALUES (?, ?, ?, ?)");
  put.Bind(1, cookieHash).Bind(2, session.Name).Bind(3, session.FormToken);
  put.Bind(4, static_cast<std::int64_t>(time(nullptr)));
  return put.Done();
}

bool FindSession(WebStore& store, const std::string& cookieHash, WebSession& session, Invitation& invitation) {
  std::lock_guard<std::mutex> lock(store.Lock);
  Statement find(store.Database,
                 "SELECT i.name, i.file, i.role, i.created, i.opened, i.finished, i.last_save, i.revoked, "
                 "s.form_token FROM sessions s JOIN invitations i ON i.name = s.name "
                 "WHERE s.cookie_hash = ? AND i.revoked = 0");
  find.Bind(1, cookieHash);
  if (!find.Row()) return false;
  invitation = InvitationAt(find);
  session.Name = invitation.Name;
  // Column 8 follows the eight invitation columns, 0 to 7.
  session.FormToken = find.TextAt(8);
  return true;
}

void MarkOpened(WebStore& store, const std::string& name, std::int64_t when) {
  std::lock_guard<std::mutex> lock(store.Lock);
  // The test for opened = 0 keeps the first time: marks at 100 and then 200 leave 100.
  // MarkFinished has no such test, so there the latest time wins.
  Statement mark(store.Database, "UPDATE invitations SET opened = ? WHERE name = ? AND opened = 0");
  mark.Bind(1, when).Bind(2, name);
  mark.Done();
}

void MarkFinished(WebStore& store, const std::string& name, std::int64_t when) {
  std::lock_guard<std::mutex> lock(store.Lock);
  Statement mark(store.Database, "UPDATE invitations SET finished = ? WHERE name = ?");
  mark.Bind(1, when).Bind(2, name);
  mark.Done();
}

bool AddAudit(WebStore& store, const AuditRow& row) {
  std::lock_guard<std::mutex> lock(store.Lock);
  // IMMEDIATE asks for the write lock at the start rather than at the first insert.
  sqlite3_exec(store.Database, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  Statement add(store.Database, "INSERT INTO audit (time, name, address, file, checksum) VALUES (?, ?, ?, ?, ?)");
  add.Bind(1, row.When).Bind(2, row.Name).Bind(3, row.Address).Bind(4, row.File).Bind(5, row.Checksum);
  bool stored = add.Done();
  // Read before the loop, because each insert into audit_changes moves the last rowid on.
  const std::int64_t id = sqlite3_last_insert_rowid(store.Database);
  for (const AuditChange& change : row.Changes) {
    if (!stored) break;
    Statement cell(store.Database, "INSERT INTO audit_changes (audit_id, cell, old_value, new_value) VALUES (?, ?, ?, ?)");
    cell.Bind(1, id).Bind(2, change.Cell).Bind(3, static_cast<std::int64_t>(change.From));
    cell.Bind(4, static_cast<std::int64_t>(change.To));
    stored = cell.Done();
  }
  Statement saved(store.Database, "UPDATE invitations SET last_save = ? WHERE name = ?");
  saved.Bind(1, row.When).Bind(2, row.Name);
  // After an earlier failure the UPDATE is not run, and ROLLBACK follows. A name without an
  // invitation updates no row but still counts as done.
  stored = stored && saved.Done();
  sqlite3_exec(store.Database, stored ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
  return stored;
}

std::vector<AuditRow> AuditRows(WebStore& store, const std::string& name) {
  std::lock_guard<std::mutex> lock(store.Lock);
  std::vector<AuditRow> rows;
  // Runs parallel to rows: ids[i] is the audit id of rows[i], which AuditRow has no field for. The
  // second loop uses it to fill in Changes, left empty at first.
  std::vector<std::int64_t> ids;
  Statement all(store.Database,
                "SELECT id, time, name, address, file, checksum FROM audit WHERE name = ? OR ? = '' ORDER BY id");
  // Each ? is a parameter of its own, so the name is bound twice.
  all.Bind(1, name).Bind(2, name);
  while (all.Row()) {
    ids.push_back(all.NumberAt(0));
    rows.push_back({all.NumberAt(1), all.TextAt(2), all.TextAt(3), all.TextAt(4), {}, all.TextAt(5)});
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    Statement cells(store.Database,
                    "SELECT cell, old_value, new_value FROM audit_changes WHERE audit_id = ? ORDER BY rowid");
    cells.Bind(1, ids[i]);
    while (cells.Row()) {
      rows[i].Changes.push_back(
          {cells.TextAt(0), static_cast<int>(cells.NumberAt(1)), static_cast<int>(cells.NumberAt(2))});
    }
  }
  return rows;
}
