// Test support for the web face: the server of `vornweb serve` started in
// a scratch directory on a free loopback port, and browsers made of
// libcurl, each with its own cookies, that talk to it over real sockets.
#pragma once

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "testing/scratch_directory.h"
#include "testing/weights_writer.h"
#include "web/web_app.h"
#include "web/web_commands.h"
#include "web/web_serve.h"

struct HttpAnswer {
  long Status = 0;
  std::string Body;
  std::map<std::string, std::string> Headers;  // names in lower case; the last of a name
  std::vector<std::string> SetCookies;
};

inline std::size_t KeepBody(char* data, std::size_t size, std::size_t count, void* answer) {
  static_cast<HttpAnswer*>(answer)->Body.append(data, size * count);
  return size * count;
}

inline std::size_t KeepHeader(char* data, std::size_t size, std::size_t count, void* answer) {
  std::string line(data, size * count);
  const std::size_t colon = line.find(':');
  if (colon != std::string::npos) {
    std::string name = line.substr(0, colon);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(' '));
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.pop_back();
    auto& headers = static_cast<HttpAnswer*>(answer)->Headers;
    headers[name] = value;
    if (name == "set-cookie") static_cast<HttpAnswer*>(answer)->SetCookies.push_back(value);
  }
  return size * count;
}

// One browser: a curl handle with its own cookie store.
class Browser {
 public:
  explicit Browser(std::string base, std::string sourceAddress = "") : base_(std::move(base)) {
    curl_ = curl_easy_init();
    curl_easy_setopt(curl_, CURLOPT_COOKIEFILE, "");
    curl_easy_setopt(curl_, CURLOPT_TIMEOUT, 20L);
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYHOST, 0L);
    if (!sourceAddress.empty()) {
      interface_ = sourceAddress;
      curl_easy_setopt(curl_, CURLOPT_INTERFACE, interface_.c_str());
    }
  }
  ~Browser() { curl_easy_cleanup(curl_); }
  Browser(const Browser&) = delete;
  Browser& operator=(const Browser&) = delete;

  HttpAnswer Get(const std::string& path, const std::vector<std::string>& headers = {}) {
    return Send("GET", path, nullptr, headers);
  }
  // A POST of a form from this server's own page: its Origin, unless
  // `headers` name another.
  HttpAnswer Post(const std::string& path, const std::string& body, std::vector<std::string> headers = {}) {
    bool origin = false;
    for (const std::string& header : headers) origin = origin || header.rfind("Origin:", 0) == 0;
    if (!origin) headers.push_back("Origin: " + base_);
    headers.push_back("Content-Type: application/x-www-form-urlencoded");
    return Send("POST", path, &body, headers);
  }
  // The cookie this browser holds for the server, as "name=value"; empty
  // when it holds none.
  std::string Cookie() {
    curl_slist* cookies = nullptr;
    curl_easy_getinfo(curl_, CURLINFO_COOKIELIST, &cookies);
    std::string found;
    for (curl_slist* at = cookies; at != nullptr; at = at->next) {
      const std::string line = at->data;  // Netscape format: 7 fields, tab-separated
      const std::size_t value = line.rfind('\t');
      const std::size_t name = line.rfind('\t', value - 1);
      found = line.substr(name + 1, value - name - 1) + "=" + line.substr(value + 1);
    }
    curl_slist_free_all(cookies);
    return found;
  }
  void SetCookie(const std::string& nameValue) {
    curl_easy_setopt(curl_, CURLOPT_COOKIELIST, "ALL");
    if (!nameValue.empty()) {
      const std::string line = "Set-Cookie: " + nameValue + "; Path=/";
      curl_easy_setopt(curl_, CURLOPT_COOKIELIST, line.c_str());
    }
  }
  const std::string& Base() const { return base_; }
  // Every request on a connection of its own, as a newcomer's would be.
  void FreshConnections() {
    curl_easy_setopt(curl_, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(curl_, CURLOPT_FORBID_REUSE, 1L);
  }

 private:
  HttpAnswer Send(const char* method, const std::string& path, const std::string* body,
                  const std::vector<std::string>& headers) {
    HttpAnswer answer;
    const std::string url = base_ + path;
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, KeepBody);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &answer);
    curl_easy_setopt(curl_, CURLOPT_HEADERFUNCTION, KeepHeader);
    curl_easy_setopt(curl_, CURLOPT_HEADERDATA, &answer);
    curl_easy_setopt(curl_, CURLOPT_FOLLOWLOCATION, 0L);
    if (body != nullptr) {
      curl_easy_setopt(curl_, CURLOPT_POST, 1L);
      curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, body->data());
      curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    } else {
      curl_easy_setopt(curl_, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(curl_, CURLOPT_CUSTOMREQUEST, std::string(method) == "GET" || body != nullptr ? nullptr : method);
    curl_slist* list = nullptr;
    for (const std::string& header : headers) list = curl_slist_append(list, header.c_str());
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, list);
    const CURLcode code = curl_easy_perform(curl_);
    curl_slist_free_all(list);
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, nullptr);
    if (code == CURLE_OK) curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &answer.Status);
    return answer;
  }

  CURL* curl_ = nullptr;
  std::string base_;
  std::string interface_;
};

// The value of the hidden field `name` in a page; empty when there is none.
inline std::string HiddenField(const std::string& page, const std::string& name) {
  const std::string start = "name=\"" + name + "\" value=\"";
  const std::size_t at = page.find(start);
  if (at == std::string::npos) return std::string();
  const std::size_t from = at + start.size();
  return page.substr(from, page.find('"', from) - from);
}

// The web face serving the worked example from a scratch directory:
// options A and B, the leaves Price and Upkeep under Cost, and Quality;
// cells c0 to c5, each leaf's two options in turn.
class ServedPanel : public testing::Test {
 protected:
  void SetUp() override {
    WriteFileBytes("PANEL.WGT", WeightsFileBytes(PanelFixture()));
    Start();
  }
  void TearDown() override { Stop(); }

  void Start(HttpListen listen = {}) {
    listen.Port = 0;
    app_ = std::make_unique<WebApp>();
    log_ = std::tmpfile();
    app_->Log = log_;
    std::string error;
    ASSERT_TRUE(StartServing(*app_, listen, limits, error)) << error;
    base_ = std::string(listen.CertificatePem.empty() ? "http" : "https") + "://127.0.0.1:" +
            std::to_string(BoundPort(app_->Server));
  }
  void Stop() {
    if (app_ != nullptr) StopServing(*app_);
    app_.reset();
    if (log_ != nullptr) std::fclose(log_);
    log_ = nullptr;
  }

  // What the server logged so far.
  std::string Log() {
    std::fflush(log_);
    std::rewind(log_);
    std::string text;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, log_)) > 0) text.append(buffer, got);
    std::fseek(log_, 0, SEEK_END);
    return text;
  }

  // Runs a vornweb command in the directory; its status, with what it
  // printed in `out`.
  int Command(const std::vector<std::string>& arguments, std::string* out = nullptr, std::string* err = nullptr) {
    std::FILE* o = std::tmpfile();
    std::FILE* e = std::tmpfile();
    const int status = RunWebCommand(arguments, o, e);
    if (out != nullptr) *out = ReadAll(o);
    if (err != nullptr) *err = ReadAll(e);
    std::fclose(o);
    std::fclose(e);
    return status;
  }

  // The path of the link that `vornweb invite` prints for `name` (or the
  // chair's, for "--chair").
  std::string Invite(const std::string& name) {
    std::string out;
    EXPECT_EQ(Command({"invite", name}, &out), 0);
    const std::size_t at = out.find("/join/");
    if (at == std::string::npos) return std::string();
    std::string path = out.substr(at);
    while (!path.empty() && path.back() == '\n') path.pop_back();
    return path;
  }

  std::unique_ptr<Browser> NewBrowser() { return std::make_unique<Browser>(base_); }

  // A browser that has opened the invitation of `name`.
  std::unique_ptr<Browser> Joined(const std::string& name, const std::string& sourceAddress = "") {
    auto browser = std::make_unique<Browser>(base_, sourceAddress);
    const HttpAnswer answer = browser->Get(Invite(name));
    EXPECT_EQ(answer.Status, 200) << answer.Body;
    return browser;
  }

  HttpLimits limits;
  std::unique_ptr<WebApp> app_;
  std::string base_;

 private:
  static std::string ReadAll(std::FILE* file) {
    std::rewind(file);
    std::string text;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
    return text;
  }

  ScratchDirectory directory_;
  std::FILE* log_ = nullptr;
};
