// Test support: pages rendered by a real browser, headless Chromium, with a
// fresh empty profile each time and nothing fetched from the network.
#pragma once

#include <string>
#include <vector>

// The browser to run: the program named by VORN_CHROMIUM, else the first
// chromium or chromium-browser on PATH; empty when there is none.
std::string FindChromium();

struct BrowserRun {
  int Status = -1;       // exit status; -1 when killed or not started
  bool TimedOut = false;
  std::string Out;       // standard output
  std::string Err;       // standard error
};

// Runs `chromium` headless on `page` (a path) with `arguments` added, its
// profile in a new empty directory under `scratch`, for at most `seconds`
// (then the browser and its children are killed). --no-sandbox is added
// only for root, where Chromium's sandbox cannot start.
BrowserRun RunHeadless(const std::string& chromium, const std::string& scratch, const std::string& page,
                       const std::vector<std::string>& arguments, int seconds);

// The width and height of a PNG file from its header; false when the file
// is no PNG.
bool PngSize(const std::string& path, int& width, int& height);
