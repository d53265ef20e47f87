/*
 * Turns a command line into one run of invite, list, revoke or serve and answers its exit status.
 * RunWebCommand picks the command by the first argument and hands on the whole vector, so a
 * handler reads its own arguments from index 1. Invite and Revoke check theirs before they open
 * the store in the current directory, and they and List close it before they return. Refuse and
 * BadCommandLine print the reason and give the status, 1 or 2. Serve is the one that stays: it
 * blocks the end signals, starts the server's threads, waits for a signal and stops them.
 */
#include "web/web_commands.h"

#include <fcntl.h>
#include <unistd.h>
#include <signal.h>

#include <cerrno>

#include <ctime>

#include "platform/byte_file.h"
#include "platform/file_name_text.h"
#include "web/invite_names.h"
#include "web/listen_address.h"
#include "web/served_tree.h"
#include "web/tokens.h"
#include "web/values_bytes.h"
#include "web/web_saves.h"
#include "web/web_serve.h"

namespace {

const char* const Usage =
    "Usage: vornweb invite NAME... [--file NAME.VAL] [--base-url URL]\n"
    "  or:  vornweb invite --chair [--base-url URL]\n"
    "  or:  vornweb list\n"
    "  or:  vornweb revoke NAME\n"
    "  or:  vornweb serve [--listen ADDR:PORT] [--tls-cert FILE --tls-key FILE] [--plain-http]\n"
    "                     [--public-host NAME[:PORT]]...\n";

// Goes only into the text of the printed links: invite does not contact a server, so a server at
// another address needs --base-url for its links to work.
constexpr const char* DefaultBaseUrl = "http://127.0.0.1:8080";
// Invite stores the chair under this empty name and Revoke looks it up by the same one, so both
// must keep to this constant.
const std::string ChairName;  // the chair's invitation has no invitee's name

// Returns the status as well, so that a caller can print the reason and leave in one statement.
int Refuse(std::FILE* err, const std::string& message) {
  std::fprintf(err, "vornweb: %s\n", message.c_str());
  return 1;
}

int BadCommandLine(std::FILE* err, const std::string& message) {
  std::fprintf(err, "vornweb: %s\n%s", message.c_str(), Usage);
  return 2;
}

bool OpenHere(WebStore& store, std::FILE* err) {
  std::string error;
  if (OpenStore(store, ".", error)) return true;
  Refuse(err, error);
  return false;
}

// Works in two passes. The names and the file are checked before the store is opened, so one bad
// name in the list means that no one is invited. After that each invitation stands alone: one the
// store refuses does not undo those already printed.
int Invite(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
  std::vector<std::string> names;
  std::string file;
  std::string base = DefaultBaseUrl;
  bool chair = false;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if ((argument == "--file" || argument == "--base-url") && i + 1 < arguments.size()) {
      (argument == "--file" ? file : base) = arguments[++i];
    } else if (argument == "--chair") {
      chair = true;
    } else if (argument.rfind("--", 0) == 0) {
      // An option that needs a value but stands last, as in "invite Ann --file", falls through to
      // here too.
      return BadCommandLine(err, "'" + argument + "' is no option of invite, or lacks its value");
    } else {
      names.push_back(argument);
    }
  }
  // True for both wrong cases: --chair with names (true == true), and neither of them (false ==
  // false).
  if (chair == !names.empty()) return BadCommandLine(err, "invite takes the invitees' names, or --chair");
  if (!file.empty() && names.size() != 1) return BadCommandLine(err, "--file names the file of one invitee");
  if (base.rfind("http://", 0) != 0 && base.rfind("https://", 0) != 0) {
    return BadCommandLine(err, "--base-url is the server's address, http://HOST:PORT or https://HOST:PORT");
  }
  while (!base.empty() && base.back() == '/') base.pop_back();
  std::vector<Invitation> invitations;
  for (const std::string& name : names) {
    Invitation invitation;
    invitation.Name = name;
    std::string error;
    std::string owner;
    // The converted text is dropped. What counts is that the name can become an owner text,
    // because a later save writes it into the values file.
    if (!OwnerTextOf(name, owner, error)) return Refuse(err, error);
    if (!file.empty() && !CheckValuesFileName(file, error)) return Refuse(err, "the file '" + file + "' " + error);
    if (file.empty() && !ValuesFileNameOf(name, invitation.File, error)) return Refuse(err, error);
    if (!file.empty()) invitation.File = file;
    invitations.push_back(invitation);
  }
  if (chair) invitations.push_back({ChairName, "", InviteRole::Chair});
  WebStore store;
  if (!OpenHere(store, err)) return 1;
  int status = 0;
  for (Invitation& invitation : invitations) {
    invitation.Created = static_cast<std::int64_t>(std::time(nullptr));
    const std::string token = NewToken();
    std::string error;
    if (token.empty()) {
      status = Refuse(err, "the system gives no random bytes for a token");
      break;
    }
    // The store is handed only the SHA-256 of the token. The token itself goes into the link
    // printed below and nowhere else, so that line is the one chance to pass it on.
    if (!PutInvitation(store, invitation, Sha256Hex(token), error)) {
      status = Refuse(err, invitation.Name + ": " + error + "; name another with --file NAME.VAL");
      // The remaining invitations are still tried, but status stays 1 once one was refused.
      continue;
    }
    if (invitation.Role == InviteRole::Chair) {
      std::fprintf(out, "the chair: %s/join/%s\n", base.c_str(), token.c_str());
    } else {
      std::fprintf(out, "%s (%s): %s/join/%s\n", invitation.Name.c_str(), NameInUtf8(invitation.File).c_str(),
                   base.c_str(), token.c_str());
    }
  }
  CloseStore(store);
  return status;
}

std::string TimeText(std::int64_t seconds) {
  // 0 stands for no save yet. Other times are shown in the local time zone; the text takes 16
  // characters for a four-digit year, well within the buffer.
  if (seconds == 0) return "never";
  const std::time_t when = static_cast<std::time_t>(seconds);
  std::tm parts;
  localtime_r(&when, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &parts);
  return text;
}

// A missing or unreadable weights file does not stop the list: the people are still shown, with
// "?" for their counts.
int List(std::FILE* out, std::FILE* err) {
  WebStore store;
  if (!OpenHere(store, err)) return 1;
  const std::vector<Invitation> invitations = ListInvitations(store);
  CloseStore(store);
  std::shared_ptr<const ServedOutline> outline;
  std::string weights;
  std::string error;
  FileIdentity identity;
  if (!FirstWeightsFile(weights)) {
    error = "No .WGT file found.";
  } else {
    LoadOutline(weights, outline, identity, error);
  }
  // The pointer, not LoadOutline's result, decides whether values can be counted, which also
  // covers the branch where no weights file was found.
  if (outline == nullptr) std::fprintf(err, "vornweb: %s; the values are not counted\n", error.c_str());
  for (const Invitation& invitation : invitations) {
    if (invitation.Role == InviteRole::Chair) {
      std::fprintf(out, "the chair%s\n", invitation.Revoked ? ", revoked" : "");
      continue;
    }
    std::string counts = "?";
    if (outline != nullptr) {
      ServedValues file;
      // An invitee who has not saved yet has no file, which reads as zeros: for 6 cells the line
      // says "0 values entered, 6 still at 0". A file that does not fit puts its reason in place
      // of the counts, and the list goes on.
      if (ReadServedValues(invitation.File, CellCount(*outline), file, error)) {
        const std::int64_t entered = EnteredCount(file.Values);
        counts = std::to_string(entered) + " values entered, " +
                 std::to_string(static_cast<std::int64_t>(file.Values.size()) - entered) + " still at 0";
      } else {
        counts = error;
      }
    }
    std::fprintf(out, "%s: %s, last save %s, %s%s%s\n", invitation.Name.c_str(), NameInUtf8(invitation.File).c_str(),
                 TimeText(invitation.LastSave).c_str(), counts.c_str(), invitation.Finished != 0 ? ", finished" : "",
                 invitation.Revoked ? ", revoked" : "");
  }
  return 0;
}

int Revoke(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
  // The command's own name is arguments[0], so one name makes two.
  if (arguments.size() != 2) return BadCommandLine(err, "revoke takes one name (--chair for the chair's link)");
  const std::string name = arguments[1] == "--chair" ? ChairName : arguments[1];
  WebStore store;
  if (!OpenHere(store, err)) return 1;
  const bool revoked = RevokeInvitation(store, name);
  CloseStore(store);
  if (!revoked) return Refuse(err, "no invitation of '" + arguments[1] + "'");
  std::fprintf(out, "%s's link and sessions have ended\n", name.empty() ? "the chair" : name.c_str());
  return 0;
}

// Appends the file to `text`, which the caller passes in empty. Reading stops once more than 1 MiB
// is held, so a wrongly named huge file does not fill the memory.
bool ReadPem(const std::string& name, std::string& text, std::string& error) {
  const int descriptor = OpenRegularFile(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) {
    error = "cannot open " + name + ": " + OpenFailureText(errno, name);
    return false;
  }
  char buffer[8192];
  for (;;) {
    const ssize_t got = read(descriptor, buffer, sizeof buffer);
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
    if (text.size() > 1 << 20) break;
  }
  close(descriptor);
  // Only the opening marker is looked for; whether the certificate or key can be used is not
  // decided here.
  if (text.find("-----BEGIN ") == std::string::npos) {
    error = name + " is not a PEM file";
    return false;
  }
  return true;
}

int Serve(const std::vector<std::string>& arguments, std::FILE* err) {
  HttpListen listen;
  std::string certificate;
  std::string key;
  bool plain = false;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // An option of this group without a value after it fails the next test and ends as a bad
    // command line. --public-host may be repeated and collects its values; for the others the last
    // one given counts.
    const bool valued = argument == "--listen" || argument == "--tls-cert" || argument == "--tls-key" ||
                        argument == "--public-host";
    if (valued && i + 1 < arguments.size()) {
      const std::string& value = arguments[++i];
      if (argument == "--listen" && !ParseListenAddress(value, listen.Address, listen.Port)) {
        return BadCommandLine(err, "'" + value + "' is not ADDR:PORT");
      }
      if (argument == "--tls-cert") certificate = value;
      if (argument == "--tls-key") key = value;
      if (argument == "--public-host") listen.PublicHosts.push_back(value);
    } else if (argument == "--plain-http") {
      plain = true;
    } else {
      return BadCommandLine(err, "'" + argument + "' is no option of serve, or lacks its value");
    }
  }
  // Differs only when exactly one of the two was given.
  if (certificate.empty() != key.empty()) return BadCommandLine(err, "--tls-cert and --tls-key go together");
  const bool tls = !certificate.empty();
  if (tls && plain) return BadCommandLine(err, "--plain-http and TLS exclude each other");
  std::string error;
  if (tls && (!ReadPem(certificate, listen.CertificatePem, error) || !ReadPem(key, listen.KeyPem, error))) {
    return Refuse(err, error);
  }
  // On a loopback address plain HTTP needs no option. Elsewhere it takes TLS, or --plain-http,
  // which is answered with a warning.
  if (!IsLoopbackAddress(listen.Address) && !tls) {
    if (!plain) {
      return Refuse(err, listen.Address + " is not a loopback address: serve it with --tls-cert and --tls-key, "
                         "or with --plain-http behind a reverse proxy that speaks TLS");
    }
    std::fprintf(err, "vornweb: warning: serving plain HTTP on %s; links, cookies and values cross the network "
                      "unencrypted unless a proxy in front of it speaks TLS\n", listen.Address.c_str());
  }
  // The end signals are taken by this thread alone, which then stops the
  // server in order; the server's threads inherit the mask.
  sigset_t ends;
  sigemptyset(&ends);
  sigaddset(&ends, SIGINT);
  sigaddset(&ends, SIGTERM);
  sigaddset(&ends, SIGHUP);
  // Must come before StartServing: a thread started earlier would not have the mask, and a signal
  // delivered to it would end the process without StopServing.
  pthread_sigmask(SIG_BLOCK, &ends, nullptr);
  // Without this, writing to a connection that the client has closed could end the whole server;
  // now the write fails with an error instead.
  signal(SIGPIPE, SIG_IGN);
  WebApp app;
  app.Log = err;
  if (!StartServing(app, listen, HttpLimits(), error)) return Refuse(err, error);
  // An IPv6 address needs brackets in a URL, or its colons would run into the port: "::1" is shown
  // as "[::1]".
  const std::string shown = listen.Address.find(':') != std::string::npos ? "[" + listen.Address + "]" : listen.Address;
  std::fprintf(err, "vornweb: serving %s on %s://%s:%u\n", app.Outline->WeightsFile.c_str(), tls ? "https" : "http",
               shown.c_str(), static_cast<unsigned>(BoundPort(app.Server)));
  // The wait below has no end of its own, so a buffered `err` would otherwise hold back the
  // address line.
  std::fflush(err);
  int signal = 0;
  // A signal that arrived since the mask was set is still pending and is taken here at once, so
  // none is lost during the start.
  sigwait(&ends, &signal);
  std::fprintf(err, "vornweb: stopping\n");
  StopServing(app);
  return 0;
}

}  // namespace

int RunWebCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
  if (arguments.empty()) return BadCommandLine(err, "name a command");
  const std::string& command = arguments[0];
  if (command == "--help") {
    std::fputs(Usage, out);
    return 0;
  }
  if (command == "--version") {
    std::fputs("vornweb " VORN_VERSION "\n", out);
    return 0;
  }
  if (command == "invite") return Invite(arguments, out, err);
  if (command == "list" && arguments.size() == 1) return List(out, err);
  if (command == "revoke") return Revoke(arguments, out, err);
  if (command == "serve") return Serve(arguments, err);
  return BadCommandLine(err, "'" + command + "' is no command of vornweb");
}
