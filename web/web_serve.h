// Starting and stopping the server of `vornweb serve` in the current
// directory: interrupted saves undone, the store opened, the first weights
// file loaded, then the listener started.
#pragma once

#include <string>

#include "web/http_server.h"
#include "web/web_app.h"

bool StartServing(WebApp& app, const HttpListen& listen, const HttpLimits& limits, std::string& error);
void StopServing(WebApp& app);
