// The HTTP boundary: libmicrohttpd, used in this unit alone. A request
// comes to the web face as a plain record, whole (its body read to the
// end, within the limits), and goes back as one; the library's threads,
// connections and TLS stay inside.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include <condition_variable>

struct HttpRequest {
  std::string Method;       // "GET", "POST", ...
  std::string Path;         // as sent, up to any '?'; never decoded
  bool HasQuery = false;    // the target had a '?'
  std::string Host;         // the headers the web face reads, empty when absent
  std::string Origin;
  std::string Referer;
  std::string Cookie;
  std::string ContentType;
  std::string Accept;
  std::string SecFetchSite;
  std::string Body;
  std::string PeerAddress;  // "127.0.0.1", "::1"
  bool Tls = false;
};

struct HttpHeader {
  std::string Name;
  std::string Value;
};

struct HttpResponse {
  int Status = 200;
  std::string ContentType = "text/plain; charset=utf-8";
  std::string Body;
  std::vector<HttpHeader> Headers;
};

struct WebApp;
using RequestHandler = HttpResponse (*)(WebApp& app, const HttpRequest& request);

struct HttpLimits {
  unsigned Threads = 4;
  unsigned Connections = 200;        // at once, over all addresses
  unsigned PerAddress = 40;          // at once, from one address
  unsigned IdleSeconds = 10;         // a connection that sends nothing for so long is closed
  unsigned RequestSeconds = 20;      // a request's line, headers and body must arrive within it
  std::size_t HeaderBytes = 16384;   // the request line and the headers together
  std::size_t UrlBytes = 1024;
};

struct HttpListen {
  std::string Address = "127.0.0.1";  // IPv4 or IPv6 literal
  std::uint16_t Port = 8080;          // 0: any free port (BoundPort says which)
  std::string CertificatePem;         // both empty: plain HTTP
  std::string KeyPem;
  // Names besides the address itself that requests may give as their Host
  // ("vote.example.org", "proxy:8443"): the server's public names.
  std::vector<std::string> PublicHosts;
};

struct MHD_Daemon;
struct WatchedConnection;

// The state of a running server. The watch closes connections whose
// request has taken longer than RequestSeconds, which the library's idle
// timeout alone would let a client drip out a byte at a time.
struct HttpServer {
  MHD_Daemon* Daemon = nullptr;
  RequestHandler Handler = nullptr;
  WebApp* App = nullptr;
  HttpLimits Limits;
  bool Tls = false;
  std::atomic<std::size_t> BodyLimit{65536};
  std::mutex WatchLock;
  std::condition_variable WatchWake;
  std::vector<WatchedConnection*> Watched;
  bool Stopping = false;
  std::thread Watch;
};

// Starts serving on its own threads. False, with `error` in words, when
// the address cannot be used or the certificate and key are refused.
bool StartHttpServer(HttpServer& server, const HttpListen& listen, const HttpLimits& limits,
                     RequestHandler handler, WebApp& app, std::string& error);
std::uint16_t BoundPort(const HttpServer& server);
// The largest body taken; a larger one is answered 413 and not read on.
void SetBodyLimit(HttpServer& server, std::size_t bytes);
void StopHttpServer(HttpServer& server);

// The reason phrase the server sends with a status ("Not Found").
const char* StatusText(int status);
