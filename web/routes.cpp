// The routes of the web face. Every answer carries the same guards: a
// content security policy without inline script, no framing, no sniffing,
// no referrer, no caching. A request is served only with a session, which
// only an invitation's link opens, and a session reaches its own file only:
// no file name is ever taken from a request.
#include <cstdio>
#include <ctime>

#include "platform/file_name_text.h"
#include <algorithm>

#include "platform/codepage.h"
#include "web/form_decoder.h"
#include "web/json_text.h"
#include "web/live_explanation.h"
#include "web/page_renderers.h"
#include "web/plain_page.h"
#include "web/served_tree.h"
#include "web/tokens.h"
#include "web/values_bytes.h"
#include "web/web_app.h"
#include "web/web_saves.h"

namespace {

constexpr const char* JoinPrefix = "/join/";

const char* const Policy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; connect-src 'self'; "
    "frame-src 'self'; form-action 'self'; base-uri 'none'; frame-ancestors 'none'";

std::string CookieName(bool tls) { return tls ? "__Host-vornweb" : "vornweb"; }

bool HasHeader(const HttpResponse& reply, const std::string& name) {
  for (const HttpHeader& header : reply.Headers) {
    if (header.Name == name) return true;
  }
  return false;
}

// A reply that brings its own policy keeps it (the explanation, which the
// chair's page frames); every other one gets the strict policy.
HttpResponse Guarded(HttpResponse reply, bool tls) {
  const bool framed = HasHeader(reply, "Content-Security-Policy");
  if (!framed) reply.Headers.push_back({"Content-Security-Policy", Policy});
  reply.Headers.push_back({"X-Content-Type-Options", "nosniff"});
  reply.Headers.push_back({"X-Frame-Options", framed ? "SAMEORIGIN" : "DENY"});
  reply.Headers.push_back({"Referrer-Policy", "no-referrer"});
  reply.Headers.push_back({"Cache-Control", "no-store"});
  reply.Headers.push_back({"Cross-Origin-Opener-Policy", "same-origin"});
  reply.Headers.push_back({"Cross-Origin-Resource-Policy", "same-origin"});
  if (tls) reply.Headers.push_back({"Strict-Transport-Security", "max-age=31536000"});
  return reply;
}

HttpResponse Html(int status, std::string body) {
  HttpResponse reply;
  reply.Status = status;
  reply.ContentType = "text/html; charset=utf-8";
  reply.Body = std::move(body);
  return reply;
}

HttpResponse Json(int status, std::string body) {
  HttpResponse reply;
  reply.Status = status;
  reply.ContentType = "application/json";
  reply.Body = std::move(body);
  return reply;
}

HttpResponse Message(int status, const std::string& title, const std::string& text) {
  return Html(status, MessagePage(title, text));
}

bool WantsJson(const HttpRequest& request) { return request.Accept.find("application/json") != std::string::npos; }

// A refusal in the form the client asked for.
HttpResponse Refusal(const HttpRequest& request, int status, const std::string& title, const std::string& text) {
  if (WantsJson(request)) return Json(status, "{\"error\":" + JsonString(text) + "}");
  return Message(status, title, text);
}

// The address a delay is kept for: an IPv6 address by its /64, which one
// user usually holds whole.
std::string AddressKey(const std::string& address) {
  if (address.find(':') == std::string::npos) return address;
  std::size_t at = 0;
  for (int groups = 0; groups < 4 && at != std::string::npos; ++groups) {
    at = address.find(':', at == 0 ? 0 : at + 1);
  }
  return at == std::string::npos ? address : address.substr(0, at);
}

std::string CookieValue(const std::string& header, const std::string& name) {
  std::size_t start = 0;
  while (start < header.size()) {
    std::size_t end = header.find(';', start);
    if (end == std::string::npos) end = header.size();
    std::string part = header.substr(start, end - start);
    start = end + 1;
    const std::size_t first = part.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    part = part.substr(first);
    if (part.rfind(name + "=", 0) == 0) return part.substr(name.size() + 1);
  }
  return std::string();
}

// The session of the request's cookie. A cookie that opens none counts as
// a bad token, and its answer clears it.
enum class SessionCheck : unsigned char { Found, None, Bad, Waiting };

SessionCheck FindRequestSession(WebApp& app, const HttpRequest& request, WebSession& session,
                                Invitation& invitation) {
  const std::string cookie = CookieValue(request.Cookie, CookieName(request.Tls));
  if (cookie.empty()) return SessionCheck::None;
  const std::string address = AddressKey(request.PeerAddress);
  if (DelayLeft(app.Delays, address) > 0) return SessionCheck::Waiting;
  if (LooksLikeToken(cookie) && FindSession(app.Store, Sha256Hex(cookie), session, invitation)) {
    return SessionCheck::Found;
  }
  NoteBadToken(app.Delays, address);
  return SessionCheck::Bad;
}

HttpResponse NoSession(WebApp& app, const HttpRequest& request, SessionCheck check) {
  if (check == SessionCheck::Waiting) {
    HttpResponse reply = Refusal(request, 429, "Too many wrong links",
                                 "This address sent links or cookies that are no one's. Try again in " +
                                     std::to_string(DelayLeft(app.Delays, AddressKey(request.PeerAddress))) +
                                     " seconds.");
    reply.Headers.push_back(
        {"Retry-After", std::to_string(DelayLeft(app.Delays, AddressKey(request.PeerAddress)))});
    return reply;
  }
  HttpResponse reply = Refusal(request, 403, "No invitation",
                               check == SessionCheck::Bad
                                   ? "This session has ended (the invitation was revoked or renewed). Open the "
                                     "link of your invitation again."
                                   : "This page opens with the link of an invitation.");
  if (check == SessionCheck::Bad) {
    reply.Headers.push_back({"Set-Cookie", CookieName(request.Tls) + "=; Path=/; Max-Age=0; HttpOnly; SameSite=Strict" +
                                               (request.Tls ? "; Secure" : "")});
  }
  return reply;
}

// The authority part of an origin or a referrer ("http://host:port/..."
// gives "host:port"), and whether its scheme is https.
bool AuthorityOf(const std::string& url, std::string& authority, bool& secure) {
  const std::size_t scheme = url.find("://");
  if (scheme == std::string::npos) return false;
  const std::string name = url.substr(0, scheme);
  if (name != "http" && name != "https") return false;
  secure = name == "https";
  const std::size_t end = url.find('/', scheme + 3);
  authority = url.substr(scheme + 3, end == std::string::npos ? std::string::npos : end - scheme - 3);
  return !authority.empty();
}

// A form must come from a page of this server: it was sent to one of the
// server's own names (not to a name someone else pointed at it), its
// Origin (or, without one, its Referer) names that same host, by https
// under TLS, and a browser's own word on the site, where it gives one,
// agrees.
bool SameOrigin(const WebApp& app, const HttpRequest& request) {
  if (std::find(app.Hosts.begin(), app.Hosts.end(), request.Host) == app.Hosts.end()) return false;
  if (!request.SecFetchSite.empty() && request.SecFetchSite != "same-origin") return false;
  const std::string& source = !request.Origin.empty() ? request.Origin : request.Referer;
  std::string authority;
  bool secure = false;
  if (!AuthorityOf(source, authority, secure)) return false;
  return authority == request.Host && secure == request.Tls;
}

bool IsFormBody(const std::string& type) {
  const std::string form = "application/x-www-form-urlencoded";
  if (type.rfind(form, 0) != 0) return false;
  std::string rest = type.substr(form.size());
  rest.erase(std::remove(rest.begin(), rest.end(), ' '), rest.end());
  return rest.empty() || rest == ";charset=UTF-8" || rest == ";charset=utf-8";
}

std::string TimeText(std::int64_t seconds) {
  if (seconds == 0) return std::string();
  const std::time_t when = static_cast<std::time_t>(seconds);
  std::tm parts;
  gmtime_r(&when, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &parts);
  return text;
}

// The invitee's name as the files hold it; it was checked when invited.
Text OwnerOf(const Invitation& invitation) {
  Text owner;
  char32_t unknown = 0;
  Utf8ToCodePage437(invitation.Name, owner, unknown);
  return owner;
}

HttpResponse SeeOther(const std::string& to) {
  HttpResponse reply;
  reply.Status = 303;
  reply.Headers.push_back({"Location", to});
  return reply;
}

// The evaluator's page record, read under Lock. False with `problem` when
// the file cannot be shown.
bool MakeEvaluatorPage(WebApp& app, const Invitation& invitation, const WebSession& session, EvaluatorPage& page,
                       std::string& problem) {
  std::lock_guard<std::mutex> lock(app.Lock);
  RefreshOutline(app);
  const ServedOutline& outline = *app.Outline;
  page.OwnerName = OwnerOf(invitation);
  page.FileName = NameInUtf8(invitation.File);
  page.OptionNames = outline.Options;
  page.Features = outline.Features;
  page.CsrfToken = session.FormToken;
  page.LastSave = TimeText(invitation.LastSave);
  page.Finished = invitation.Finished != 0;
  ServedValues file;
  if (!ReadServedValues(invitation.File, CellCount(outline), file, problem)) return false;
  page.Values = std::move(file.Values);
  page.Version = PageVersion(outline, file.Version);
  page.OutlineVersion = outline.Version;
  return true;
}

HttpResponse Join(WebApp& app, const HttpRequest& request) {
  const std::string token = request.Path.substr(std::string(JoinPrefix).size());
  const std::string address = AddressKey(request.PeerAddress);
  if (DelayLeft(app.Delays, address) > 0) return NoSession(app, request, SessionCheck::Waiting);
  Invitation invitation;
  if (!LooksLikeToken(token) || !FindByToken(app.Store, Sha256Hex(token), invitation)) {
    NoteBadToken(app.Delays, address);
    std::fprintf(app.Log, "vornweb: a link that is no one's, from %s\n", request.PeerAddress.c_str());
    return Message(403, "No invitation", "This link is not, or no longer, an invitation. Ask the chair for a new one.");
  }
  const std::string cookie = NewToken();
  WebSession session{invitation.Name, NewToken()};
  if (cookie.empty() || session.FormToken.empty() || !PutSession(app.Store, Sha256Hex(cookie), session)) {
    return Message(503, "No session", "The server could not open a session; try the link again.");
  }
  MarkOpened(app.Store, invitation.Name, static_cast<std::int64_t>(std::time(nullptr)));
  std::fprintf(app.Log, "vornweb: %s opened a session from %s\n",
               invitation.Role == InviteRole::Chair ? "the chair" : invitation.Name.c_str(),
               request.PeerAddress.c_str());
  // The browser moves on to the page by a page of its own, not by a
  // redirect: SameSite=Strict withholds the new cookie from a redirect
  // that follows a link from another site (a mail reader), but sends it
  // when this server's own page moves on.
  const std::string to = invitation.Role == InviteRole::Chair ? "/chair" : "/";
  HttpResponse reply = Html(200, MovingOnPage(to));
  reply.Headers.push_back({"Set-Cookie", CookieName(request.Tls) + "=" + cookie +
                                             "; Path=/; HttpOnly; SameSite=Strict" + (request.Tls ? "; Secure" : "")});
  return reply;
}

HttpResponse EvaluatorGet(WebApp& app, const HttpRequest& request, const Invitation& invitation,
                          const WebSession& session) {
  if (invitation.Role == InviteRole::Chair) return SeeOther("/chair");
  EvaluatorPage page;
  std::string problem;
  if (!MakeEvaluatorPage(app, invitation, session, page, problem)) {
    return Refusal(request, 409, "The values file cannot be shown", problem + ". Ask the chair.");
  }
  return Html(200, EvaluatorHtml(page));
}

// The version of the page the session would get now: a page's script may
// ask for it to learn that the outline or the file changed.
HttpResponse VersionGet(WebApp& app, const Invitation& invitation) {
  std::lock_guard<std::mutex> lock(app.Lock);
  RefreshOutline(app);
  ServedValues file;
  std::string problem;
  if (invitation.Role != InviteRole::Evaluator ||
      !ReadServedValues(invitation.File, CellCount(*app.Outline), file, problem)) {
    return Json(200, "{\"outline\":" + JsonString(app.Outline->Version) + "}");
  }
  return Json(200, "{\"outline\":" + JsonString(app.Outline->Version) + ",\"version\":" +
                       JsonString(PageVersion(*app.Outline, file.Version)) + "}");
}

HttpResponse SaveAnswer(WebApp& app, const HttpRequest& request, const SaveReply& reply,
                        const Invitation& invitation, const WebSession& session) {
  const bool saved = reply.Outcome == SaveOutcome::Saved || reply.Outcome == SaveOutcome::Unchanged;
  if (WantsJson(request)) {
    if (saved) {
      return Json(200, "{\"version\":" + JsonString(reply.Version) + ",\"saved\":" +
                           JsonString(TimeText(static_cast<std::int64_t>(std::time(nullptr)))) + "}");
    }
    if (reply.Outcome == SaveOutcome::Stale) return Json(409, "{\"refused\":\"stale\"}");
    if (reply.Outcome == SaveOutcome::OutlineChanged) return Json(409, "{\"refused\":\"outline\"}");
    return Json(reply.Outcome == SaveOutcome::Failed ? 503 : 400,
                "{\"refused\":\"error\",\"message\":" + JsonString(reply.Message) + "}");
  }
  if (saved) return SeeOther("/");
  if (reply.Outcome == SaveOutcome::Stale || reply.Outcome == SaveOutcome::OutlineChanged) {
    // The page again as it is now; after a changed file it shows what was
    // typed over the file's values, with the file's version now, so that
    // a second Save writes it knowingly.
    EvaluatorPage page;
    std::string problem;
    if (MakeEvaluatorPage(app, invitation, session, page, problem)) {
      if (reply.Outcome == SaveOutcome::Stale && reply.Typed.size() == page.Values.size()) page.Values = reply.Typed;
      page.Notice = reply.Outcome == SaveOutcome::Stale ? PageNotice::Stale : PageNotice::OutlineChanged;
      return Html(409, EvaluatorHtml(page));
    }
    return Message(409, "Not saved", reply.Message + " " + problem);
  }
  return Message(reply.Outcome == SaveOutcome::Failed ? 503 : 400, "Not saved", reply.Message);
}

HttpResponse Post(WebApp& app, const HttpRequest& request, const Invitation& invitation, const WebSession& session) {
  if (!SameOrigin(app, request)) {
    std::fprintf(app.Log, "vornweb: a form from another site refused, from %s\n", request.PeerAddress.c_str());
    return Refusal(request, 403, "Refused", "A form is taken only from the pages of this server.");
  }
  if (!IsFormBody(request.ContentType)) {
    return Refusal(request, 415, "Refused", "A form is sent as application/x-www-form-urlencoded.");
  }
  std::size_t fields = 3;
  {
    std::lock_guard<std::mutex> lock(app.Lock);
    fields += CellCount(*app.Outline);
  }
  const DecodedForm form = DecodeForm(request.Body, fields);
  if (!form.Error.empty()) return Refusal(request, 400, "Refused", "The form was refused: " + form.Error + ".");
  const std::string* token = FindField(form, CsrfField);
  if (token == nullptr || !SameSecret(*token, session.FormToken)) {
    return Refusal(request, 403, "Refused", "The form does not carry this session's guard; reload the page.");
  }
  if (invitation.Role != InviteRole::Evaluator) return Refusal(request, 403, "Refused", "The chair has no values file.");
  const SaveReply reply = SaveForm(app, invitation, form, request.PeerAddress);
  const bool saved = reply.Outcome == SaveOutcome::Saved || reply.Outcome == SaveOutcome::Unchanged;
  if (reply.Outcome == SaveOutcome::Saved) {
    std::fprintf(app.Log, "vornweb: %s saved %s (%d values changed) from %s\n", invitation.Name.c_str(),
                 NameInUtf8(invitation.File).c_str(), reply.Changed, request.PeerAddress.c_str());
  }
  if (saved && reply.Finish) MarkFinished(app.Store, invitation.Name, static_cast<std::int64_t>(std::time(nullptr)));
  Invitation now = invitation;
  FindInvitation(app.Store, invitation.Name, now);
  return SaveAnswer(app, request, reply, now, session);
}

ChairPage MakeChairPage(WebApp& app) {
  ChairPage page;
  const std::vector<Invitation> invitations = ListInvitations(app.Store);
  std::lock_guard<std::mutex> lock(app.Lock);
  RefreshOutline(app);
  const std::size_t cells = CellCount(*app.Outline);
  for (const Invitation& invitation : invitations) {
    if (invitation.Role != InviteRole::Evaluator) continue;
    EvaluatorRow row;
    row.Name = OwnerOf(invitation);
    row.FileName = NameInUtf8(invitation.File);
    row.Opened = TimeText(invitation.Opened);
    row.Finished = invitation.Finished != 0;
    row.Revoked = invitation.Revoked;
    row.LastSave = TimeText(invitation.LastSave);
    row.Cells = static_cast<std::int64_t>(cells);
    ServedValues file;
    if (ReadServedValues(invitation.File, cells, file, row.Problem)) {
      row.Entered = EnteredCount(file.Values);
      page.ExplanationReady = page.ExplanationReady || file.Exists;
    }
    page.Rows.push_back(std::move(row));
  }
  return page;
}

// The explanation is the report page of vorncalc, which styles itself
// inline and runs no script: its own policy allows that style, and a frame
// in the chair's page of this server.
const char* const ExplanationPolicy =
    "default-src 'none'; style-src 'unsafe-inline'; img-src data:; base-uri 'none'; form-action 'none'; "
    "frame-ancestors 'self'";

HttpResponse ExplanationGet(WebApp& app, const HttpRequest& request) {
  std::string html;
  std::string error;
  if (!LiveExplanationHtml(app.ExplainLock, html, error)) {
    return Refusal(request, 409, "No explanation yet", error);
  }
  HttpResponse reply = Html(200, std::move(html));
  reply.Headers.push_back({"Content-Security-Policy", ExplanationPolicy});
  return reply;
}

HttpResponse ChairGet(WebApp& app, const HttpRequest& request, const Invitation& invitation) {
  if (invitation.Role != InviteRole::Chair) return Refusal(request, 403, "Refused", "This page is the chair's.");
  if (request.Path == ExplanationPath) return ExplanationGet(app, request);
  return Html(200, ChairHtml(MakeChairPage(app)));
}

HttpResponse StaticGet(const std::string& path) {
  HttpResponse reply;
  if (!StaticFileOf(path, reply.ContentType, reply.Body)) return Message(404, "Not found", "There is no such file.");
  return reply;
}

bool IsGetPath(const std::string& path) {
  return path == "/" || path == VersionPath || path == "/chair" || path == ExplanationPath;
}

HttpResponse Route(WebApp& app, const HttpRequest& request) {
  if (request.Method != "GET" && request.Method != "POST" && request.Method != "HEAD") {
    HttpResponse reply = Message(405, "Refused", "This server answers GET and POST only.");
    reply.Headers.push_back({"Allow", "GET, HEAD, POST"});
    return reply;
  }
  if (request.HasQuery) return Message(400, "Refused", "The addresses of this server take no query.");
  const bool post = request.Method == "POST";
  if (!post && request.Path.rfind(JoinPrefix, 0) == 0) return Join(app, request);
  if (!post && request.Path.rfind("/static/", 0) == 0) return StaticGet(request.Path);
  const bool known = post ? request.Path == SavePath : IsGetPath(request.Path);
  if (!known) return Message(404, "Not found", "There is no such page.");
  WebSession session;
  Invitation invitation;
  const SessionCheck check = FindRequestSession(app, request, session, invitation);
  if (check != SessionCheck::Found) return NoSession(app, request, check);
  if (post) return Post(app, request, invitation, session);
  if (request.Path == VersionPath) return VersionGet(app, invitation);
  if (request.Path.rfind("/chair", 0) == 0) return ChairGet(app, request, invitation);
  return EvaluatorGet(app, request, invitation, session);
}

}  // namespace

std::size_t BodyLimitFor(const ServedOutline& outline) {
  // A cell's field "c1234567=100&" takes at most 14 bytes; the guard, the
  // version and "finish" some 150 together.
  return 1024 + CellCount(outline) * 16;
}

void RefreshOutline(WebApp& app) {
  const FileIdentity now = IdentityOf(app.WeightsFile);
  if (SameIdentity(now, app.WeightsIdentity) && app.Outline != nullptr) return;
  if (!app.OutlineProblem.empty() && SameIdentity(now, app.ProblemIdentity)) return;
  std::shared_ptr<const ServedOutline> outline;
  FileIdentity identity;
  std::string error;
  if (!LoadOutline(app.WeightsFile, outline, identity, error)) {
    if (app.OutlineProblem != error) std::fprintf(app.Log, "vornweb: %s; the outline stays as it was\n", error.c_str());
    app.ProblemIdentity = now;
    app.OutlineProblem = "The weights file changed and cannot be read; saves wait until it can (" + error + ").";
    return;
  }
  app.Outline = std::move(outline);
  app.WeightsIdentity = identity;
  app.OutlineProblem.clear();
  SetBodyLimit(app.Server, BodyLimitFor(*app.Outline));
  std::fprintf(app.Log, "vornweb: serving the outline of %s (%d leaves)\n", app.Outline->WeightsFile.c_str(),
               app.Outline->LeafCount);
}

HttpResponse HandleRequest(WebApp& app, const HttpRequest& request) {
  HttpResponse reply = Route(app, request);
  if (request.Method == "HEAD") reply.Body.clear();
  return Guarded(std::move(reply), request.Tls);
}
