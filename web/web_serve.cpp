/*
 * Brings the server up in the order its parts depend on each other, and takes it down in reverse.
 * A failed start leaves its reason in `error`.
 */
#include "web/web_serve.h"

#include "platform/file_name_text.h"
#include "platform/file_replace.h"
#include "web/served_tree.h"
#include "web/listen_address.h"

bool StartServing(WebApp& app, const HttpListen& listen, const HttpLimits& limits, std::string& error) {
  // Done before the weights file is chosen and loaded, since an undone save may change which bytes
  // it holds.
  for (const RolledBackSave& save : RollBackInterruptedSaves(".", {"*.VAL", "*.WGT"})) {
    if (save.Outcome == RollBackOutcome::NothingToDo) continue;
    std::fprintf(app.Log, "vornweb: %s: an interrupted save %s\n", NameInUtf8(save.File).c_str(),
                 save.Outcome == RollBackOutcome::Restored ? "was undone" : "could not be undone");
  }
  if (!FirstWeightsFile(app.WeightsFile)) {
    error = "No .WGT file found.";
    return false;
  }
  if (!LoadOutline(app.WeightsFile, app.Outline, app.WeightsIdentity, error)) return false;
  if (!OpenStore(app.Store, ".", error)) return false;
  SetBodyLimit(app.Server, BodyLimitFor(*app.Outline));
  if (!StartHttpServer(app.Server, listen, limits, &HandleRequest, app, error)) {
    // The caller does not call StopServing after a failed start, so the store is closed here.
    CloseStore(app.Store);
    return false;
  }
  const std::string port = std::to_string(BoundPort(app.Server));
  const bool v6 = listen.Address.find(':') != std::string::npos;
  app.Hosts.push_back((v6 ? "[" + listen.Address + "]" : listen.Address) + ":" + port);
  if (IsLoopbackAddress(listen.Address)) app.Hosts.push_back("localhost:" + port);
  for (const std::string& name : listen.PublicHosts) app.Hosts.push_back(name);
  return true;
}

void StopServing(WebApp& app) {
  // The server goes first, while the store its requests use is still open.
  StopHttpServer(app.Server);
  CloseStore(app.Store);
}
