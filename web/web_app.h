// The state of `vornweb serve`: one instance for the run, shared by the
// server's threads.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/file_paths.h"
#include "web/bad_token_delay.h"
#include "web/http_server.h"
#include "web/page_model.h"
#include "web/served_tree.h"
#include "web/web_store.h"

// The fields of the evaluator's form besides its cells "cN" (see
// web/page_model.h).
constexpr const char* CsrfField = "csrf";
constexpr const char* VersionField = "version";
constexpr const char* FinishField = "finish";

struct WebApp {
  WebStore Store;
  HttpServer Server;
  BadTokenDelay Delays;
  std::FILE* Log = stderr;
  // The Host values a request may carry: the address served, "localhost"
  // on a loopback address, and the public names given. Any other is a name
  // that someone else pointed at this server.
  std::vector<std::string> Hosts;  // one line per event; never a token or a cookie

  // Under Lock: the served outline and the weights file it came from, and
  // every read-modify-write of a values file.
  std::mutex Lock;
  std::string WeightsFile;
  FileIdentity WeightsIdentity;
  std::shared_ptr<const ServedOutline> Outline;
  std::string OutlineProblem;  // the weights file changed and cannot be read: why
  FileIdentity ProblemIdentity;  // the file as it was when it could not be read

  // The live explanation is made by one run of the engine at a time.
  std::mutex ExplainLock;
};

// Loads the outline again when the weights file is no longer the one
// served. A file that cannot be read leaves the served outline in place and
// its reason in OutlineProblem. Call with Lock held.
void RefreshOutline(WebApp& app);

// The largest body a save of the served tree can need.
std::size_t BodyLimitFor(const ServedOutline& outline);

// The server's answer to one request.
HttpResponse HandleRequest(WebApp& app, const HttpRequest& request);
