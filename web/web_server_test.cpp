// The web face over real HTTP: invitations, sessions, saves and their
// guards, as a browser and an attacker meet them.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include <gtest/gtest.h>

#include "web/listen_address.h"
#include "web/served_panel_test.h"
#include "web/tokens.h"

namespace {

using Values = std::vector<std::int16_t>;

// What a page held when it was loaded. A test that keeps an old one plays a tab left open while
// the file or the outline moved on.
struct PageState {
  std::string Csrf;
  std::string Version;
};

// Uses EXPECT, because GoogleTest's ASSERT macros return without a value and cannot stand in a
// function that returns one.
PageState StateOf(Browser& browser) {
  const HttpAnswer page = browser.Get("/");
  EXPECT_EQ(page.Status, 200) << page.Body;
  return {HiddenField(page.Body, "csrf"), HiddenField(page.Body, "version")};
}

// A save as the page's script sends it.
HttpAnswer SaveJson(Browser& browser, const PageState& state, const std::string& cells) {
  // `cells` is appended as it is, so a test can send fields the real page never would. The Accept
  // header asks for a JSON answer; without it a save is answered with a redirect or a page.
  return browser.Post("/save", "csrf=" + state.Csrf + "&version=" + state.Version + "&" + cells,
                      {"Accept: application/json"});
}

// A values file from its owner text on, where the test kit's files and the
// editor's differ in the banner only.
std::string OwnerAndValues(const std::string& file) { return ReadFileBytes(file).substr(44); }
// Builds the expected side with the same cut, so a comparison covers the owner text and every
// value. For fewer than 44 bytes substr throws, which fails the test.
std::string OwnerAndValues(const std::string& owner, const Values& values) {
  return ValuesFileBytes(owner, values).substr(44);
}

// The value that the page's field of cell `cell` shows.
std::string CellValue(const std::string& page, int cell) {
  // The closing quote is part of the search, so that cell 1 does not match the field of cell 10.
  const std::size_t field = page.find("<input id=\"c" + std::to_string(cell) + "\"");
  if (field == std::string::npos) return "(no field)";
  const std::size_t end = page.find('>', field);
  const std::size_t value = page.find("value=\"", field);
  // A value attribute found beyond the tag's end belongs to a later field and must not be taken
  // for this one's.
  if (value == std::string::npos || value > end) return "(no value)";
  return page.substr(value + 7, page.find('"', value + 7) - value - 7);
}

// Finds string members only and does not undo escapes, which is enough for a version. A missing
// key gives an empty string.
std::string JsonText(const std::string& json, const std::string& key) {
  const std::string start = "\"" + key + "\":\"";
  const std::size_t at = json.find(start);
  if (at == std::string::npos) return std::string();
  return json.substr(at + start.size(), json.find('"', at + start.size()) - at - start.size());
}

// Follows one invitee from the printed link to the list command. The panel has 3 leaves and 2
// options, so its values file holds 6 values, c0 to c5.
TEST_F(ServedPanel, InvitedEvaluatorSavesAnOrdinaryValuesFileAndListShowsIt) {
  std::string out;
  ASSERT_EQ(Command({"invite", "Ann Lee"}, &out), 0);
  EXPECT_NE(out.find("Ann Lee (ANN LEE.VAL): http://127.0.0.1:8080/join/"), std::string::npos) << out;
  auto ann = NewBrowser();
  // Cuts the path out of the printed line: the 6 characters of "/join/" and the 32 of the token.
  const HttpAnswer opened = ann->Get(out.substr(out.find("/join/"), 6 + 32));
  ASSERT_EQ(opened.Status, 200);
  ASSERT_EQ(opened.SetCookies.size(), 1u);
  const std::string& cookie = opened.SetCookies[0];
  EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
  EXPECT_NE(cookie.find("SameSite=Strict"), std::string::npos);
  EXPECT_EQ(cookie.find("Secure"), std::string::npos);  // no TLS here
  EXPECT_EQ(opened.Headers.at("referrer-policy"), "no-referrer");
  EXPECT_NE(opened.Body.find("url=/\""), std::string::npos) << "moves on to the page without the token";

  PageState state = StateOf(*ann);
  ASSERT_FALSE(state.Csrf.empty());
  HttpAnswer saved = SaveJson(*ann, state, "c0=50&c3=7");
  ASSERT_EQ(saved.Status, 200) << saved.Body;
  const std::string version = JsonText(saved.Body, "version");
  EXPECT_FALSE(version.empty());
  // The version must move with the file, or the next save could not tell an old page from a new
  // one.
  EXPECT_NE(version, state.Version);
  // Only c0 and c3 were sent; the other cells stay at the 0 of a file that did not exist.
  EXPECT_EQ(OwnerAndValues("ANN LEE.VAL"), OwnerAndValues("Ann Lee", {50, 0, 0, 7, 0, 0}));

  // The next save from the same page carries the version it was answered.
  chmod("ANN LEE.VAL", 0640);
  // Saving again with the version from the first page would be stale, because the first save
  // changed the file.
  state.Version = version;
  saved = SaveJson(*ann, state, "c5=100");
  ASSERT_EQ(saved.Status, 200) << saved.Body;
  EXPECT_EQ(OwnerAndValues("ANN LEE.VAL"), OwnerAndValues("Ann Lee", {50, 0, 0, 7, 0, 100}));
  struct stat status;
  ASSERT_EQ(stat("ANN LEE.VAL", &status), 0);
  // A save replaces the whole file, so the mode set by the chmod above survives only if the
  // replacement carries it over.
  EXPECT_EQ(status.st_mode & 0777, 0640u) << "the file's mode is kept";

  // Without the script the form sends every cell, and is sent back to the page.
  state = StateOf(*ann);
  // Sent without the JSON Accept header, hence the redirect expected below.
  saved = ann->Post("/save", "csrf=" + state.Csrf + "&version=" + state.Version +
                                 "&c0=1&c1=2&c2=3&c3=4&c4=5&c5=0");
  EXPECT_EQ(saved.Status, 303);
  EXPECT_EQ(saved.Headers.at("location"), "/");
  EXPECT_EQ(OwnerAndValues("ANN LEE.VAL"), OwnerAndValues("Ann Lee", {1, 2, 3, 4, 5, 0}));

  ASSERT_EQ(Command({"list"}, &out), 0);
  // The 2 is the first digit of the year, which tells a recorded save from "never".
  EXPECT_NE(out.find("Ann Lee: ANN LEE.VAL, last save 2"), std::string::npos) << out;
  EXPECT_NE(out.find("5 values entered, 1 still at 0"), std::string::npos) << out;
}

TEST_F(ServedPanel, FileNamesComeFromTheInvitationAndFileOverridesThem) {
  std::string out;
  std::string err;
  ASSERT_EQ(Command({"invite", "José Ruiz", "--file", "JURY3.VAL"}, &out), 0);
  EXPECT_NE(out.find("José Ruiz (JURY3.VAL)"), std::string::npos) << out;
  // A values file belongs to one invitee; a second claim on it is refused with status 1 and names
  // the holder.
  EXPECT_EQ(Command({"invite", "Someone Else", "--file", "JURY3.VAL"}, &out, &err), 1);
  EXPECT_NE(err.find("already José Ruiz's"), std::string::npos) << err;
  // A path out of the directory, another extension and a leading dot are each no name for a values
  // file.
  for (const char* bad : {"../X.VAL", "X.TXT", ".X.VAL"}) {
    EXPECT_EQ(Command({"invite", "Bob", "--file", bad}, &out, &err), 1) << bad;
  }
  EXPECT_EQ(Command({"invite", "€"}, &out, &err), 1) << "code page 437 has no euro sign";
  // Status 2, not 1: without a name the command line itself is incomplete.
  EXPECT_EQ(Command({"invite"}, &out, &err), 2);
}

TEST_F(ServedPanel, FinishingIsRecordedForTheChair) {
  auto ann = Joined("Ann Lee");
  const PageState state = StateOf(*ann);
  // The finish field sits next to a cell in the same save. Its presence is what counts; SaveForm
  // does not look at its value.
  ASSERT_EQ(SaveJson(*ann, state, "c0=9&finish=1").Status, 200);
  auto chair = Joined("--chair");
  const HttpAnswer page = chair->Get("/chair");
  ASSERT_EQ(page.Status, 200);
  EXPECT_NE(page.Body.find("Ann Lee"), std::string::npos);
  // The live explanation is vorncalc's page of the directory, framed by
  // the chair's page only.
  HttpAnswer explanation = chair->Get(std::string(ExplanationPath));
  ASSERT_EQ(explanation.Status, 200) << explanation.Body;
  EXPECT_NE(explanation.Body.find("Ranking of the options"), std::string::npos);
  // This page may be framed by the server's own pages, unlike the others, which forbid any frame,
  // and its policy has no script-src of its own.
  EXPECT_NE(explanation.Headers["content-security-policy"].find("frame-ancestors 'self'"), std::string::npos);
  EXPECT_EQ(explanation.Headers["content-security-policy"].find("script-src"), std::string::npos);
  // An evaluator with a good session is still refused: the explanation is for the chair alone.
  EXPECT_EQ(ann->Get(std::string(ExplanationPath)).Status, 403);
  // The chair's link opens no evaluator's page and saves nothing.
  EXPECT_EQ(chair->Get("/").Status, 303);
  EXPECT_EQ(ann->Get("/chair").Status, 403);
  std::string out;
  ASSERT_EQ(Command({"list"}, &out), 0);
  // One value of 6 was entered, so 5 are still at 0, and the finish mark ends the line.
  EXPECT_NE(out.find("1 values entered, 5 still at 0, finished"), std::string::npos) << out;
}

TEST_F(ServedPanel, RevokeEndsTheLinkAndItsSessionsAtOnce) {
  const std::string link = Invite("Ann Lee");
  auto ann = NewBrowser();
  ASSERT_EQ(ann->Get(link).Status, 200);
  // Taken while the session still works, so that the refusals below come from the revocation and
  // not from a missing guard.
  const PageState state = StateOf(*ann);
  ASSERT_EQ(Command({"revoke", "Ann Lee"}), 0);
  EXPECT_EQ(ann->Get("/").Status, 403);
  EXPECT_EQ(SaveJson(*ann, state, "c0=5").Status, 403);
  // (From another address: the ended session's cookie counted as a bad token.)
  EXPECT_EQ(Browser(base_, "127.0.0.2").Get(link).Status, 403);
  EXPECT_NE(access("ANN LEE.VAL", F_OK), 0) << "nothing was written";
  // Revoking a name that was never invited fails, so that a mistyped name does not look like
  // success.
  EXPECT_EQ(Command({"revoke", "Nobody"}), 1);
}

TEST_F(ServedPanel, WrongForeignAndStaleSecretsReachNothing) {
  auto ann = Joined("Ann Lee");
  auto bob = Joined("Bob Kay");
  // Both states are good ones. Each refusal below comes from mixing them or leaving a part out.
  const PageState annState = StateOf(*ann);
  const PageState bobState = StateOf(*bob);
  const std::string annCookie = ann->Cookie();
  ASSERT_FALSE(annCookie.empty());

  // Bob's session with Ann's form guard: refused, and no file is written.
  EXPECT_EQ(bob->Post("/save", "csrf=" + annState.Csrf + "&version=" + bobState.Version + "&c0=1",
                      {"Accept: application/json"}).Status,
            403);
  // Ann's own cookie does not make up for an empty form guard.
  EXPECT_EQ(SaveJson(*ann, {"", annState.Version}, "c0=1").Status, 403);
  // A session reaches its own file only: nothing in a form names a file.
  EXPECT_EQ(SaveJson(*bob, bobState, "file=ANN+LEE.VAL&c0=1").Status, 400);
  EXPECT_NE(access("ANN LEE.VAL", F_OK), 0);
  EXPECT_NE(access("BOB KAY.VAL", F_OK), 0);

  // Cookies and links that are no one's, in every shape.
  const std::string name = annCookie.substr(0, annCookie.find('='));
  int from = 2;  // each from an address of its own, which no delay holds up yet
  for (const std::string& cookie :
       {name + "=" + NewToken(), name + "=" + annCookie.substr(name.size() + 1, 31), name + "=../../etc"}) {
    Browser stranger(base_, "127.0.0." + std::to_string(from++));
    stranger.SetCookie(cookie);
    EXPECT_EQ(stranger.Get("/").Status, 403) << cookie;
  }
  EXPECT_EQ(NewBrowser()->Get("/").Status, 403) << "no cookie";
  // An invitation renewed ends the old link and its sessions.
  const std::string renewed = Invite("Ann Lee");
  // This request carries an ended session and so counts as a bad token for Ann's address, which is
  // why the renewed link is opened from another.
  EXPECT_EQ(ann->Get("/").Status, 403);
  EXPECT_EQ(Browser(base_, "127.0.0.9").Get(renewed).Status, 200);
}

// Bad tokens are counted by address. The link used here is good throughout, so a 429 can come only
// from the delay.
TEST_F(ServedPanel, BadTokensFromOneAddressMeetAGrowingDelay) {
  const std::string good = Invite("Ann Lee");
  auto guesser = NewBrowser();
  EXPECT_EQ(guesser->Get("/join/" + NewToken()).Status, 403);
  // The first bad token costs a second: within it even a good link waits.
  const HttpAnswer waiting = guesser->Get(good);
  EXPECT_EQ(waiting.Status, 429);
  EXPECT_EQ(waiting.Headers.count("retry-after"), 1u);
  // Outlasts the first delay of one second, so that the next bad token is looked at and counted as
  // the second.
  sleep(2);
  EXPECT_EQ(guesser->Get("/join/" + NewToken()).Status, 403);
  const HttpAnswer second = guesser->Get(good);
  ASSERT_EQ(second.Status, 429);
  // The delay has doubled from one second to two.
  EXPECT_EQ(second.Headers.at("retry-after"), "2");
  // Another address is not held up.
  Browser other(base_, "127.0.0.2");
  // The same link opens at once from here, which shows that the delay belongs to the address and
  // not to the link.
  EXPECT_EQ(other.Get(good).Status, 200);
}

TEST_F(ServedPanel, CrossOriginFormsAreRefused) {
  auto ann = Joined("Ann Lee");
  const PageState state = StateOf(*ann);
  // The cookie, guard and version are all good, so only the origin of the request can be the
  // reason for a refusal.
  const std::string body = "csrf=" + state.Csrf + "&version=" + state.Version + "&c0=66";
  // Leaves host and port, to build an origin that differs from the server's in its scheme alone.
  const std::string host = base_.substr(std::string("http://").size());
  // Each case is one set of extra headers. The fourth has a matching Origin, but Sec-Fetch-Site
  // says that another site sent it, and that is enough to refuse.
  const std::vector<std::vector<std::string>> cases = {
      {"Origin: http://evil.example"},
      {"Origin: null"},
      {"Origin: https://" + host},                             // another scheme is another origin
      {"Origin: " + base_, "Sec-Fetch-Site: cross-site"},
      {"Origin:", "Referer: http://evil.example/form"},        // no Origin: the Referer decides
      {"Origin:"},                                             // neither
  };
  for (const auto& headers : cases) {
    EXPECT_EQ(ann->Post("/save", body, headers).Status, 403) << headers[0];
  }
  // A name rebound to this server: the page and its Origin agree, but not
  // with the address the server was reached at.
  Browser rebound(base_);
  // Ann's cookie is sent along by hand, so the request fails on its Host and not for want of a
  // session.
  EXPECT_EQ(rebound.Post("/save", body, {"Host: evil.example", "Origin: http://evil.example",
                                         "Cookie: " + ann->Cookie()}).Status,
            403);
  // After all these refusals there is still no values file.
  EXPECT_NE(access("ANN LEE.VAL", F_OK), 0);
  // The counterpart: without an Origin, a Referer from the server's own address is accepted and
  // the same body is saved.
  const HttpAnswer referred = ann->Post("/save", body, {"Origin:", "Referer: " + base_ + "/"});
  EXPECT_EQ(referred.Status, 303) << referred.Body;
  EXPECT_EQ(OwnerAndValues("ANN LEE.VAL"), OwnerAndValues("Ann Lee", {66, 0, 0, 0, 0, 0}));
}

TEST_F(ServedPanel, MalformedFormsAndOversizedRequestsChangeNothing) {
  auto ann = Joined("Ann Lee");
  const PageState state = StateOf(*ann);
  const std::string guard = "csrf=" + state.Csrf + "&version=" + state.Version;
  // Makes the file first, so that "nothing changed" can be checked byte by byte against `before`.
  ASSERT_EQ(SaveJson(*ann, state, "c0=1").Status, 200);
  const std::string before = ReadFileBytes("ANN LEE.VAL");
  const PageState now = StateOf(*ann);
  // Carries the version after that save, so none of the bodies below is out of date.
  const std::string fresh = "csrf=" + now.Csrf + "&version=" + now.Version;
  // Broken percent escapes, a repeated field, a field without "=", an empty name, numbers outside
  // 0 to 100 or not whole, bytes that are no UTF-8 (%C0%80 is an overlong zero byte), and names
  // that are no cell. The cells end at c5, so c6 is the first beyond them; c00 has a leading zero,
  // and c99999999999 has more than the 9 digits allowed.
  const std::vector<std::string> bodies = {
      fresh + "&c0=%zz",   fresh + "&c0=%4",     fresh + "&c0=1&c0=2", fresh + "&c0",
      fresh + "&=5",       fresh + "&c0=101",    fresh + "&c0=-1",     fresh + "&c0=1.5",
      fresh + "&c0=%ff",   fresh + "&c6=1",      fresh + "&c00=1",     fresh + "&c0=0x1",
      fresh + "&c0=%00",   fresh + "&c99999999999=1", fresh + "&c0=%C0%80",
  };
  for (const std::string& body : bodies) {
    const HttpAnswer answer = ann->Post("/save", body, {"Accept: application/json"});
    // 400 for each: a form with one bad field is refused whole.
    EXPECT_EQ(answer.Status, 400) << body << " " << answer.Body;
  }
  EXPECT_EQ(ann->Post("/save", fresh + "&c0=5", {"Content-Type: text/plain"}).Status, 415);
  EXPECT_EQ(ReadFileBytes("ANN LEE.VAL"), before);

  // The body may hold every cell of the tree, and not much more.
  std::string large = fresh;
  while (large.size() < 4096) large += "&c1=2";
  // The body also repeats a field, which alone would give 400; the 413 shows that its size is
  // judged first.
  EXPECT_EQ(ann->Post("/save", large).Status, 413);
  EXPECT_EQ(ann->Get("/" + std::string(2000, 'a')).Status, 414);
  const HttpAnswer headers = ann->Get("/", {"X-Filler: " + std::string(40000, 'x')});
  // Several answers are accepted, 0 being no HTTP answer at all, as when the connection is closed
  // on the oversized headers.
  EXPECT_TRUE(headers.Status == 431 || headers.Status == 413 || headers.Status == 0) << headers.Status;
  EXPECT_EQ(ReadFileBytes("ANN LEE.VAL"), before);
  // The server still answers.
  EXPECT_EQ(ann->Get("/").Status, 200);
  (void)guard;
}

TEST_F(ServedPanel, SaveAgainstAChangedFileIsRefusedAndKeepsWhatWasTyped) {
  auto ann = Joined("Ann Lee");
  // The guard stays the same for the whole session while the version moves with each save, so tabs
  // are told apart by the version.
  const PageState first = StateOf(*ann);
  ASSERT_EQ(SaveJson(*ann, first, "c0=10").Status, 200);
  // A second tab, opened now, saves; the first tab's page is then stale.
  const PageState second = StateOf(*ann);
  ASSERT_EQ(SaveJson(*ann, second, "c1=20").Status, 200);
  // Sends the version from before the save just made, so the page's own last save has made it
  // stale.
  HttpAnswer refused = SaveJson(*ann, second, "c2=30");
  EXPECT_EQ(refused.Status, 409);
  EXPECT_EQ(refused.Body, "{\"refused\":\"stale\"}");
  // The terminal editor writes the file.
  WriteFileBytes("ANN LEE.VAL", ValuesFileBytes("Ann Lee", {10, 20, 0, 0, 0, 44}));
  // The guard from the earlier page with the version of the file as the editor first wrote it.
  const PageState beforeEditor = {second.Csrf, StateOf(*ann).Version};
  // One value goes from 44 to 45 and the size stays the same, so the change shows only if the
  // version follows the content.
  WriteFileBytes("ANN LEE.VAL", ValuesFileBytes("Ann Lee", {10, 20, 0, 0, 0, 45}));
  refused = SaveJson(*ann, beforeEditor, "c2=30");
  EXPECT_EQ(refused.Status, 409);
  // The editor's values stand: the refused save wrote nothing, not even the cell it was about.
  EXPECT_EQ(OwnerAndValues("ANN LEE.VAL"), OwnerAndValues("Ann Lee", {10, 20, 0, 0, 0, 45}));
  // Without the script: the page comes back with what was typed over the
  // file as it is now, and the version it is now.
  refused = ann->Post("/save", "csrf=" + beforeEditor.Csrf + "&version=" + beforeEditor.Version +
                                   "&c0=10&c1=20&c2=30&c3=0&c4=0&c5=45");
  ASSERT_EQ(refused.Status, 409);
  // Cell 2 shows what was typed, although the file holds 0 there.
  EXPECT_EQ(CellValue(refused.Body, 2), "30");
  EXPECT_EQ(CellValue(refused.Body, 5), "45");
  const std::string version = HiddenField(refused.Body, "version");
  // The refused page already carries the current version, so sending it again as it stands
  // succeeds, as the next save shows.
  EXPECT_EQ(version, StateOf(*ann).Version);
  EXPECT_EQ(SaveJson(*ann, {beforeEditor.Csrf, version}, "c2=30").Status, 200);
  EXPECT_EQ(OwnerAndValues("ANN LEE.VAL"), OwnerAndValues("Ann Lee", {10, 20, 30, 0, 0, 45}));
}

TEST_F(ServedPanel, ANewTreeIsServedAndOpenPagesAreTold) {
  auto ann = Joined("Ann Lee");
  const PageState state = StateOf(*ann);
  ASSERT_EQ(SaveJson(*ann, state, "c0=10").Status, 200);
  const PageState before = StateOf(*ann);
  const HttpAnswer asked = ann->Get("/version");
  EXPECT_NE(asked.Body.find(before.Version), std::string::npos) << asked.Body;
  // The weights file is rebuilt with a fourth leaf: Ann's file no longer
  // fits it, and a migration writes it anew.
  WeightsFixture grown = PanelFixture();
  // Four leaves and 2 options make 8 values, so the last cell is now c7.
  grown.Features.push_back({"Service", "", 20, {}, {}});
  WriteFileBytes("PANEL.WGT.new", WeightsFileBytes(grown));
  // The new file is written under another name and moved into place, so the server meets either
  // the old tree or the new one, never half a file.
  ASSERT_EQ(rename("PANEL.WGT.new", "PANEL.WGT"), 0);
  const HttpAnswer told = ann->Get("/version");
  // The part of the page version before the dot is the outline's, and that is what must have
  // changed.
  EXPECT_EQ(told.Body.find(before.Version.substr(0, before.Version.find('.'))), std::string::npos) << told.Body;
  // Ann's file still holds 6 values here and no longer fits. The answer is "outline" because that
  // check comes before the file is read.
  EXPECT_EQ(SaveJson(*ann, before, "c1=5").Body, "{\"refused\":\"outline\"}");
  // Stands in for the migration: the old value is kept in its cell and the new leaf's two are 0.
  WriteFileBytes("ANN LEE.VAL", ValuesFileBytes("Ann Lee", {10, 0, 0, 0, 0, 0, 0, 0}));
  const HttpAnswer page = ann->Get("/");
  ASSERT_EQ(page.Status, 200);
  EXPECT_NE(page.Body.find("Service"), std::string::npos);
  EXPECT_NE(page.Body.find("name=\"c7\""), std::string::npos);
  EXPECT_EQ(SaveJson(*ann, StateOf(*ann), "c7=70").Status, 200);
  EXPECT_EQ(OwnerAndValues("ANN LEE.VAL"), OwnerAndValues("Ann Lee", {10, 0, 0, 0, 0, 0, 0, 70}));
}

TEST_F(ServedPanel, AuditLogHoldsEverySaveCellByCell) {
  auto ann = Joined("Ann Lee");
  ASSERT_EQ(SaveJson(*ann, StateOf(*ann), "c0=10&c5=3").Status, 200);
  // Sends both cells, but c5 is already 3, so the audit row holds the change of c0 alone.
  ASSERT_EQ(SaveJson(*ann, StateOf(*ann), "c0=11&c5=3").Status, 200);
  // Answered with success, yet neither the file is written nor a row added.
  ASSERT_EQ(SaveJson(*ann, StateOf(*ann), "c0=11").Status, 200) << "a save that changes nothing";
  const std::vector<AuditRow> rows = AuditRows(app_->Store, "Ann Lee");
  ASSERT_EQ(rows.size(), 2u) << "only saves that changed something are rows";
  EXPECT_EQ(rows[0].Address, "127.0.0.1");
  EXPECT_EQ(rows[0].File, "ANN LEE.VAL");
  ASSERT_EQ(rows[0].Changes.size(), 2u);
  // Cell 0 is the first leaf under its group with the first option. Cell 5 is leaf 2, option 1, so
  // "Quality: B" below; that leaf stands at the top level and has no group before it.
  EXPECT_EQ(rows[0].Changes[0].Cell, "Cost / Price: A");
  EXPECT_EQ(rows[0].Changes[1].Cell, "Quality: B");
  EXPECT_EQ(rows[0].Changes[1].To, 3);
  ASSERT_EQ(rows[1].Changes.size(), 1u);
  EXPECT_EQ(rows[1].Changes[0].From, 10);
  EXPECT_EQ(rows[1].Changes[0].To, 11);
  // The last row's checksum is that of the file as it is now, so a later change by another program
  // would show.
  EXPECT_EQ(rows[1].Checksum, Sha256Hex(ReadFileBytes("ANN LEE.VAL")));
  EXPECT_GT(rows[1].When, 0);
  struct stat status;
  ASSERT_EQ(stat(".vornweb.db", &status), 0);
  // The store can be read and written by its owner alone.
  EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(ServedPanel, EveryAnswerCarriesTheGuardsAndTheLogNoSecret) {
  const std::string link = Invite("Ann Lee");
  auto ann = NewBrowser();
  ann->Get(link);
  const std::string cookie = ann->Cookie();
  const PageState state = StateOf(*ann);
  ASSERT_EQ(SaveJson(*ann, state, "c0=1").Status, 200);
  // A page, an unknown path, one that this session may not open and the invitation link: the
  // headers must be there whatever the status.
  for (const std::string& path : {std::string("/"), std::string("/nowhere"), std::string("/chair"), link}) {
    HttpAnswer answer = ann->Get(path);
    const std::string& policy = answer.Headers["content-security-policy"];
    EXPECT_NE(policy.find("script-src 'self'"), std::string::npos) << path;
    EXPECT_EQ(policy.find("unsafe-inline"), std::string::npos) << path;
    EXPECT_NE(policy.find("frame-ancestors 'none'"), std::string::npos) << path;
    EXPECT_EQ(answer.Headers["x-content-type-options"], "nosniff") << path;
    EXPECT_EQ(answer.Headers["referrer-policy"], "no-referrer") << path;
  }
  // Puts a refused link into the run as well, before the log is read.
  NewBrowser()->Get("/join/" + NewToken());
  const std::string log = Log();
  EXPECT_NE(log.find("Ann Lee saved"), std::string::npos) << log;
  // The link without its leading "/join/" is the bare token.
  EXPECT_EQ(log.find(link.substr(6)), std::string::npos) << log;
  EXPECT_EQ(log.find(cookie.substr(cookie.find('=') + 1)), std::string::npos) << log;
  EXPECT_EQ(log.find(state.Csrf), std::string::npos) << log;
}

// The three serve commands are refused before a listener starts; otherwise RunWebCommand would
// wait for an end signal and the test would hang.
TEST(ServeCommand, AnAddressBeyondLoopbackNeedsTlsOrPlainHttpSaidAloud) {
  ScratchDirectory directory;
  // With a weights file present, a missing one cannot be the reason for the first refusal.
  WriteFileBytes("PANEL.WGT", WeightsFileBytes(PanelFixture()));
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  EXPECT_EQ(RunWebCommand({"serve", "--listen", "0.0.0.0:8080"}, out, err), 1);
  // A certificate without its key is a bad command line, so the file need not exist.
  EXPECT_EQ(RunWebCommand({"serve", "--tls-cert", "x.pem"}, out, err), 2);
  EXPECT_EQ(RunWebCommand({"serve", "--listen", "localhost"}, out, err), 2);
  std::fclose(out);
  std::fclose(err);
  struct Case {
    const char* Text;
    bool Valid;
    const char* Address;
    std::uint16_t Port;
  };
  // An IPv6 address must be in brackets, since "::1:80" does not show where the port begins. Port
  // 0 and 65536, one past the largest, are refused, as are a host name and an empty port.
  for (const Case& c : {Case{"127.0.0.1:8080", true, "127.0.0.1", 8080}, Case{"[::1]:443", true, "::1", 443},
                        Case{"0.0.0.0:1", true, "0.0.0.0", 1}, Case{"::1:80", false, "", 0},
                        Case{"127.0.0.1:0", false, "", 0}, Case{"127.0.0.1:65536", false, "", 0},
                        Case{"host:80", false, "", 0}, Case{"127.0.0.1:", false, "", 0}}) {
    std::string address;
    std::uint16_t port = 0;
    EXPECT_EQ(ParseListenAddress(c.Text, address, port), c.Valid) << c.Text;
    if (c.Valid) {
      EXPECT_EQ(address, c.Address);
      EXPECT_EQ(port, c.Port);
    }
  }
  EXPECT_TRUE(IsLoopbackAddress("127.8.9.10"));
  EXPECT_TRUE(IsLoopbackAddress("::1"));
  // The wildcard addresses listen on every interface, so they count as reachable from outside.
  EXPECT_FALSE(IsLoopbackAddress("0.0.0.0"));
  EXPECT_FALSE(IsLoopbackAddress("::"));
}

}  // namespace

namespace {

// A client that opens a connection and sends `text`, then nothing more.
int OpenStalled(std::uint16_t port, const std::string& text) {
  // A bare socket is used because an HTTP client would finish its request. The caller closes it;
  // -1 means that no connection was made.
  const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(socket);
    return -1;
  }
  // MSG_NOSIGNAL keeps a connection already closed by the server from ending the test with
  // SIGPIPE.
  send(socket, text.data(), text.size(), MSG_NOSIGNAL);
  return socket;
}

// True when the server closed `socket` within `seconds` (after an answer
// or without one).
bool ClosedWithin(int socket, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    pollfd watch{socket, POLLIN, 0};
    // Waits in slices of 100 ms, so that the deadline is looked at again even when nothing
    // arrives.
    if (poll(&watch, 1, 100) <= 0) continue;
    char buffer[4096];
    // 0 is an orderly close and -1 a reset; both mean that the server ended it. Bytes of an answer
    // are read away and the wait goes on.
    if (recv(socket, buffer, sizeof buffer, 0) <= 0) return true;
  }
  return false;
}

class SlowClients : public ServedPanel {
 protected:
  // GoogleTest constructs the fixture before it runs SetUp, so the short limits are in place by
  // then.
  SlowClients() {
    limits.RequestSeconds = 2;
    limits.IdleSeconds = 2;
  }
};

TEST_F(SlowClients, AreCutOffWhileOthersAreServed) {
  auto ann = Joined("Ann Lee");
  const std::uint16_t port = BoundPort(app_->Server);
  // One drips its headers, one sends half a body, one says nothing.
  const int headers = OpenStalled(port, "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-A: 1\r\n");
  // Announces 500 bytes and sends 5, so the server is left waiting for the rest of the body.
  const int body = OpenStalled(port, "POST /save HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 500\r\n"
                                     "Content-Type: application/x-www-form-urlencoded\r\n\r\ncsrf=");
  const int silent = OpenStalled(port, "");
  ASSERT_GE(headers, 0);
  ASSERT_GE(body, 0);
  ASSERT_GE(silent, 0);
  const auto started = std::chrono::steady_clock::now();
  // Three rounds of a second each run past the 2-second limit, and Ann must be served in each of
  // them.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(ann->Get("/").Status, 200);
    // The dripping one keeps sending, a header a second: it is still cut
    // off once its request has taken longer than the limit.
    send(headers, "X-B: 2\r\n", 8, MSG_NOSIGNAL);
    sleep(1);
  }
  for (const int socket : {headers, body, silent}) {
    // `headers` shows that steady sending does not extend a request: new bytes keep it from being
    // idle, but not from taking too long.
    EXPECT_TRUE(ClosedWithin(socket, 4));
    close(socket);
  }
  // Bounds the whole, so that the connections are seen to end near their limits and not one long
  // wait after another.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  EXPECT_EQ(ann->Get("/").Status, 200);
}

}  // namespace

namespace {

// A self-signed certificate for 127.0.0.1 made with GnuTLS's certtool:
// false when certtool is missing.
bool MakeCertificate(std::string& certificate, std::string& key) {
  // The address is also given as ip_address, because TLS clients match an address against that
  // entry. Two days are enough for a test run.
  WriteFileBytes("cert.cfg", "cn = \"127.0.0.1\"\nip_address = \"127.0.0.1\"\nexpiration_days = 2\n"
                             "tls_www_server\nsigning_key\n");
  // The certificate is made only if the key was, and certtool's output goes to a log in the same
  // directory, out of the test's own.
  if (std::system("certtool --generate-privkey --key-type=ecdsa --curve=secp256r1 --outfile key.pem "
                  "> certtool.log 2>&1 && certtool --generate-self-signed --load-privkey key.pem "
                  "--template cert.cfg --outfile cert.pem >> certtool.log 2>&1") != 0) {
    return false;
  }
  certificate = ReadFileBytes("cert.pem");
  key = ReadFileBytes("key.pem");
  return true;
}

TEST_F(ServedPanel, UnderTlsTheCookieIsSecureAndOnlyTls13IsSpoken) {
  HttpListen listen;
  if (!MakeCertificate(listen.CertificatePem, listen.KeyPem)) GTEST_SKIP() << "certtool is not installed";
  // The fixture's server speaks plain HTTP, so it is stopped and started anew with the
  // certificate.
  Stop();
  Start(listen);
  ASSERT_EQ(base_.rfind("https://", 0), 0u);
  auto ann = Joined("Ann Lee");
  // Inviting Ann again ends the session that Joined gave her. Opening the new link shows the
  // cookie being set, and the save below uses that session.
  HttpAnswer opened = ann->Get(Invite("Ann Lee"));
  ASSERT_EQ(opened.SetCookies.size(), 1u);
  EXPECT_NE(opened.SetCookies[0].find("; Secure"), std::string::npos) << opened.SetCookies[0];
  // Browsers accept a cookie with this prefix only if it is Secure, has the path "/" and names no
  // domain, so no other host can set it.
  EXPECT_EQ(opened.SetCookies[0].rfind("__Host-", 0), 0u) << opened.SetCookies[0];
  EXPECT_NE(opened.Headers["strict-transport-security"].find("max-age="), std::string::npos);
  const PageState state = StateOf(*ann);
  EXPECT_EQ(SaveJson(*ann, state, "c0=42").Status, 200);
  EXPECT_EQ(OwnerAndValues("ANN LEE.VAL"), OwnerAndValues("Ann Lee", {42, 0, 0, 0, 0, 0}));
  // A plain request to the TLS port is no request, and TLS 1.2 is refused.
  Browser plain("http" + base_.substr(5));
  // The URL is the same with "http" in place of "https"; status 0 means that no HTTP answer came
  // back.
  EXPECT_EQ(plain.Get("/").Status, 0);
  const std::string port = base_.substr(base_.rfind(':') + 1);
  // The -k option makes curl accept the self-signed certificate, so that the certificate is not
  // what makes it fail.
  EXPECT_NE(std::system(("curl -sk --tls-max 1.2 -o /dev/null https://127.0.0.1:" + port + "/ 2>/dev/null").c_str()),
            0);
}

}  // namespace
