// Shared by the page fuzz target and its replay test: the web face's two
// pages rendered from records whose every text comes from the input, and
// read back as an attacker would read them (testing/html_check.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The input is split at each 0xFF byte into texts, which fill the owner,
// the file name, two option names, an outline of leaves and inner features
// (names, notes, option texts), the version, the guard, the times, and the
// chair's rows; the first byte of each text also picks a feature's level and
// a value. The faults are what HtmlFault found in each page; empty for
// pages that escaped everything.
std::vector<std::string> RenderPagesInput(const std::uint8_t* data, std::size_t size);

// Prints the faults to standard error and aborts when there are any.
void AbortOnPageFaults(const std::vector<std::string>& faults);
