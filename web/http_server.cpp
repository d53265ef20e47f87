/*
 * Serves HTTP or HTTPS through libmicrohttpd: the library's threads call Answer, which gathers a
 * request, hands it to server.Handler and queues the reply. A thread of its own, WatchLoop, shuts
 * the sockets of connections whose request is not whole in time. NotifyConnection, Answer and
 * RequestDone keep the list and the deadlines it works from, all under WatchLock. StartHttpServer
 * sets the shared fields before the daemon runs, and StopHttpServer ends the daemon before the
 * watch.
 */
#include "web/http_server.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstring>

using Clock = std::chrono::steady_clock;

// One connection under the watch: its socket, and the time by which the
// request now being read must be whole (none while a reply is written).
struct WatchedConnection {
  // -1 when the socket is unknown or already shut; the watch then leaves the connection alone.
  int Socket = -1;
  Clock::time_point Deadline;
  bool Reading = true;
};

namespace {

// What the library keeps for one request between its calls.
struct RequestState {
  std::string Body;
  // Stays set once the body has passed the limit, so that later parts are dropped too.
  bool TooLarge = false;
};

// Begins or suspends the deadline of a connection. With `reading` false the new deadline is set as
// well, but WatchLoop does not look at it.
void Watch(HttpServer& server, WatchedConnection* connection, bool reading) {
  std::lock_guard<std::mutex> lock(server.WatchLock);
  connection->Reading = reading;
  connection->Deadline = Clock::now() + std::chrono::seconds(server.Limits.RequestSeconds);
}

// The library's own timeout counts from the last activity, so a client sending a byte now and then
// would never meet it; this deadline does not move with the bytes that arrive. The wait releases
// WatchLock, so callbacks get their turn between rounds.
void WatchLoop(HttpServer& server) {
  std::unique_lock<std::mutex> lock(server.WatchLock);
  while (!server.Stopping) {
    // The rounds are at most about 250 ms apart, so a connection is shut that much after its
    // deadline at the latest, give or take scheduling.
    server.WatchWake.wait_for(lock, std::chrono::milliseconds(250));
    const Clock::time_point now = Clock::now();
    for (WatchedConnection* connection : server.Watched) {
      if (connection->Reading && connection->Deadline < now && connection->Socket >= 0) {
        // The library notices the shut socket and closes the connection.
        shutdown(connection->Socket, SHUT_RDWR);
        // Keeps later rounds from shutting the same descriptor number again.
        connection->Socket = -1;
      }
    }
  }
}

// Owns the WatchedConnection: made when a connection starts, deleted when it closes, and reached
// in between through the library's socket context.
void NotifyConnection(void* context, MHD_Connection* connection, void** socketContext,
                      MHD_ConnectionNotificationCode code) {
  HttpServer& server = *static_cast<HttpServer*>(context);
  if (code == MHD_CONNECTION_NOTIFY_STARTED) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    auto* watched = new WatchedConnection;
    watched->Socket = info != nullptr ? info->connect_fd : -1;
    watched->Deadline = Clock::now() + std::chrono::seconds(server.Limits.RequestSeconds);
    std::lock_guard<std::mutex> lock(server.WatchLock);
    server.Watched.push_back(watched);
    *socketContext = watched;
  } else if (code == MHD_CONNECTION_NOTIFY_CLOSED && *socketContext != nullptr) {
    auto* watched = static_cast<WatchedConnection*>(*socketContext);
    {
      // Off the list before it is deleted, and under the lock, since WatchLoop goes through these
      // pointers in another thread.
      std::lock_guard<std::mutex> lock(server.WatchLock);
      server.Watched.erase(std::remove(server.Watched.begin(), server.Watched.end(), watched),
                           server.Watched.end());
    }
    delete watched;
    *socketContext = nullptr;
  }
}

WatchedConnection* WatchedOf(MHD_Connection* connection) {
  const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
  return info != nullptr ? static_cast<WatchedConnection*>(info->socket_context) : nullptr;
}

// A header that was not sent and one sent empty both give an empty string.
std::string HeaderValue(MHD_Connection* connection, const char* name) {
  const char* value = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
  return value != nullptr ? std::string(value) : std::string();
}

std::string PeerAddress(MHD_Connection* connection) {
  const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  if (info == nullptr || info->client_addr == nullptr) return std::string();
  // Zeroed, so an address of another family comes out as an empty string.
  char text[INET6_ADDRSTRLEN] = {};
  const sockaddr* address = info->client_addr;
  if (address->sa_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
  } else if (address->sa_family == AF_INET6) {
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text, sizeof text);
  }
  return text;
}

MHD_Result Send(MHD_Connection* connection, const HttpResponse& reply) {
  // The library copies the body, as the reply is often a temporary that is gone before the bytes
  // are written. This is also why the const_cast does no harm.
  MHD_Response* response =
      MHD_create_response_from_buffer(reply.Body.size(), const_cast<char*>(reply.Body.data()), MHD_RESPMEM_MUST_COPY);
  // MHD_NO tells the library to close the connection without a reply.
  if (response == nullptr) return MHD_NO;
  MHD_add_response_header(response, "Content-Type", reply.ContentType.c_str());
  for (const HttpHeader& header : reply.Headers) {
    MHD_add_response_header(response, header.Name.c_str(), header.Value.c_str());
  }
  const MHD_Result queued = MHD_queue_response(connection, static_cast<unsigned>(reply.Status), response);
  // Gives up only this function's reference; the queued response keeps its own until it is sent.
  MHD_destroy_response(response);
  return queued;
}

HttpResponse Refusal(int status, const std::string& text) {
  HttpResponse reply;
  reply.Status = status;
  reply.Body = text + "\n";
  // A refusal can come before the body has been read, and what is left of it must not be taken for
  // the next request.
  reply.Headers.push_back({"Connection", "close"});
  return reply;
}

// The library calls this several times for one request: once after the headers, with no state yet,
// then for each part of the body, and a last time with *uploadSize at 0. Returning MHD_YES without
// a queued reply asks for the next call.
MHD_Result Answer(void* context, MHD_Connection* connection, const char* url, const char* method,
                  const char* /*version*/, const char* uploadData, size_t* uploadSize, void** requestContext) {
  HttpServer& server = *static_cast<HttpServer*>(context);
  auto* state = static_cast<RequestState*>(*requestContext);
  if (state == nullptr) {
    // The line and the headers are in: the body, if any, follows.
    state = new RequestState;
    *requestContext = state;
    const std::string length = HeaderValue(connection, "Content-Length");
    // An early check that saves reading a body announced as too large. A chunked body announces no
    // length, so the bytes are counted again as they arrive.
    if (!length.empty()) {
      const unsigned long long bytes = std::strtoull(length.c_str(), nullptr, 10);
      if (bytes > server.BodyLimit.load()) {
        return Send(connection, Refusal(413, "The request's body is larger than this server takes."));
      }
    }
    if (std::strlen(url) > server.Limits.UrlBytes) {
      return Send(connection, Refusal(414, "The address of the request is longer than this server takes."));
    }
    return MHD_YES;
  }
  if (*uploadSize != 0) {
    // With a limit of 100 and parts of 60, 60 and 30 bytes, the second part would make 120: the
    // flag is set and the body emptied. The third would fit by itself, but the flag keeps it out.
    // The refusal is sent at the last call; until then each part is marked as taken by setting
    // *uploadSize to 0.
    if (state->Body.size() + *uploadSize > server.BodyLimit.load()) {
      state->TooLarge = true;
      state->Body.clear();
    } else if (!state->TooLarge) {
      state->Body.append(uploadData, *uploadSize);
    }
    *uploadSize = 0;
    return MHD_YES;
  }
  // The request is whole, so its deadline no longer applies while the handler works and the reply
  // is written; RequestDone starts the next one.
  if (WatchedConnection* watched = WatchedOf(connection)) Watch(server, watched, false);
  if (state->TooLarge) return Send(connection, Refusal(413, "The request's body is larger than this server takes."));
  HttpRequest request;
  request.Method = method;
  const char* question = std::strchr(url, '?');
  request.Path = question != nullptr ? std::string(url, question) : std::string(url);
  // The library usually cuts the query off the url and keeps it as arguments, so both places are
  // looked at.
  request.HasQuery = question != nullptr ||
                     MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, nullptr, nullptr) > 0;
  request.Host = HeaderValue(connection, "Host");
  request.Origin = HeaderValue(connection, "Origin");
  request.Referer = HeaderValue(connection, "Referer");
  request.Cookie = HeaderValue(connection, "Cookie");
  request.ContentType = HeaderValue(connection, "Content-Type");
  request.Accept = HeaderValue(connection, "Accept");
  request.SecFetchSite = HeaderValue(connection, "Sec-Fetch-Site");
  // The state is not read again after this call, so the body can be moved out instead of copied.
  request.Body = std::move(state->Body);
  request.PeerAddress = PeerAddress(connection);
  request.Tls = server.Tls;
  // Runs on one of the library's polling threads: a slow handler holds up the other connections of
  // that thread, and with several threads it can run for several requests at once.
  return Send(connection, server.Handler(*server.App, request));
}

// Called when a request ends, also when it is broken off, so the state made by Answer is freed
// here and nowhere else.
void RequestDone(void* context, MHD_Connection* connection, void** requestContext,
                 MHD_RequestTerminationCode /*code*/) {
  HttpServer& server = *static_cast<HttpServer*>(context);
  delete static_cast<RequestState*>(*requestContext);
  *requestContext = nullptr;
  // The next request on a kept-alive connection has its own time.
  if (WatchedConnection* watched = WatchedOf(connection)) Watch(server, watched, true);
}

// The path as sent: the web face compares it as it stands and decodes
// nothing of it, so no escape can make two paths of one.
size_t KeepEscapes(void* /*context*/, MHD_Connection* /*connection*/, char* text) { return std::strlen(text); }

// TLS 1.3 alone, with its authenticated ciphers: every browser of the
// last years speaks it, and it has none of the older versions' weak
// ciphers, key exchanges without forward secrecy, or renegotiation that a
// client could start over and over.
const char* const TlsPriorities =
    "SECURE256:+SECURE128:-VERS-ALL:+VERS-TLS1.3:-CIPHER-ALL:+AES-256-GCM:+CHACHA20-POLY1305:+AES-128-GCM:"
    "-MAC-ALL:+AEAD:%SERVER_PRECEDENCE";

bool ParseAddress(const std::string& text, std::uint16_t port, sockaddr_storage& address, bool& ipv6) {
  std::memset(&address, 0, sizeof address);
  auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
  if (inet_pton(AF_INET, text.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(port);
    ipv6 = false;
    return true;
  }
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
  if (inet_pton(AF_INET6, text.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    ipv6 = true;
    return true;
  }
  return false;
}

}  // namespace

// Keeps a pointer to `app` and to `server` itself, so both must stay in place until StopHttpServer
// has returned. When it gives false, neither the daemon nor the watch is running.
bool StartHttpServer(HttpServer& server, const HttpListen& listen, const HttpLimits& limits,
                     RequestHandler handler, WebApp& app, std::string& error) {
  sockaddr_storage address;
  bool ipv6 = false;
  if (!ParseAddress(listen.Address, listen.Port, address, ipv6)) {
    error = "'" + listen.Address + "' is not an IPv4 or IPv6 address";
    return false;
  }
  // All set before the daemon starts, since its threads may call back and read them at once.
  server.Handler = handler;
  server.App = &app;
  server.Limits = limits;
  // A certificate alone decides for TLS; a key that is missing or does not fit shows only when the
  // daemon fails to start.
  server.Tls = !listen.CertificatePem.empty();
  unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL;
  if (ipv6) flags |= MHD_USE_IPv6;
  if (server.Tls) flags |= MHD_USE_TLS;
  // Each entry holds an option, a number and a pointer. A callback goes in as the number, with the
  // pointer handed back to it as its context.
  std::vector<MHD_OptionItem> options = {
      {MHD_OPTION_SOCK_ADDR, 0, &address},
      {MHD_OPTION_THREAD_POOL_SIZE, limits.Threads, nullptr},
      {MHD_OPTION_CONNECTION_LIMIT, limits.Connections, nullptr},
      {MHD_OPTION_PER_IP_CONNECTION_LIMIT, limits.PerAddress, nullptr},
      {MHD_OPTION_CONNECTION_TIMEOUT, limits.IdleSeconds, nullptr},
      {MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<intptr_t>(limits.HeaderBytes + 16384), nullptr},
      {MHD_OPTION_NOTIFY_COMPLETED, reinterpret_cast<intptr_t>(&RequestDone), &server},
      {MHD_OPTION_NOTIFY_CONNECTION, reinterpret_cast<intptr_t>(&NotifyConnection), &server},
      {MHD_OPTION_UNESCAPE_CALLBACK, reinterpret_cast<intptr_t>(&KeepEscapes), nullptr},
  };
  if (server.Tls) {
    options.push_back({MHD_OPTION_HTTPS_MEM_CERT, 0, const_cast<char*>(listen.CertificatePem.c_str())});
    options.push_back({MHD_OPTION_HTTPS_MEM_KEY, 0, const_cast<char*>(listen.KeyPem.c_str())});
    options.push_back({MHD_OPTION_HTTPS_PRIORITIES, 0, const_cast<char*>(TlsPriorities)});
  }
  // Ends the array for the library, which is given no length and would otherwise read on past the
  // vector.
  options.push_back({MHD_OPTION_END, 0, nullptr});
  server.Stopping = false;
  server.Watch = std::thread(WatchLoop, std::ref(server));
  // The port argument is 0 because the socket address in the options carries the port. If that
  // port is 0 too, the system picks one, which BoundPort tells.
  server.Daemon = MHD_start_daemon(flags, 0, nullptr, nullptr, &Answer, &server, MHD_OPTION_ARRAY,
                                   options.data(), MHD_OPTION_END);
  if (server.Daemon == nullptr) {
    // Saved first, because the calls made while stopping may change errno.
    const int code = errno;
    // Ends the watch thread, which is already running: destroying a std::thread that is still
    // joinable would end the program.
    StopHttpServer(server);
    error = "cannot serve on " + listen.Address + ":" + std::to_string(listen.Port);
    if (server.Tls) {
      error += " (is the certificate and key a PEM pair the server can use?)";
    } else if (code != 0) {
      error += ": " + std::string(std::strerror(code));
    }
    return false;
  }
  return true;
}

std::uint16_t BoundPort(const HttpServer& server) {
  if (server.Daemon == nullptr) return 0;
  const MHD_DaemonInfo* info = MHD_get_daemon_info(server.Daemon, MHD_DAEMON_INFO_BIND_PORT);
  return info != nullptr ? info->port : 0;
}

// Can be called while requests come in: Answer reads the limit anew for each part of a body, so a
// change also reaches uploads under way.
void SetBodyLimit(HttpServer& server, std::size_t bytes) { server.BodyLimit.store(bytes); }

// Does no harm when called again or after a failed start, as the daemon and the thread are each
// checked first.
void StopHttpServer(HttpServer& server) {
  if (server.Daemon != nullptr) {
    // Must run without WatchLock held: it closes the remaining connections, and their
    // NotifyConnection calls take that lock to remove themselves from the list.
    MHD_stop_daemon(server.Daemon);
    server.Daemon = nullptr;
  }
  {
    // Set under the lock that WatchLoop holds when it tests the flag. Should the wake-up below
    // come while the loop is not waiting, its timed wait still ends by itself.
    std::lock_guard<std::mutex> lock(server.WatchLock);
    server.Stopping = true;
  }
  server.WatchWake.notify_all();
  if (server.Watch.joinable()) server.Watch.join();
}

// A status that is not listed, such as 500, gives an empty string and not null.
const char* StatusText(int status) {
  switch (status) {
    case 200: return "OK";
    case 303: return "See Other";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 413: return "Content Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 429: return "Too Many Requests";
    case 503: return "Service Unavailable";
    default: return "";
  }
}
