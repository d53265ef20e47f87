// The chair's live explanation: the page of `vorncalc --explain --format
// html` for the values files of the current directory, made inside the
// server. The engine keeps its state in program-wide records and ends the
// process on a file it cannot read, so each run goes to a child process of
// its own, one run at a time: a run-time error there ends the child, never
// the server, and no request sees another's half-made state.
#pragma once

#include <mutex>
#include <string>

// The page in `html`, or false with what the engine said (or why it could
// not run) in `error`. Takes `lock` for its length.
bool LiveExplanationHtml(std::mutex& lock, std::string& html, std::string& error);
