// A growing delay for each address that sends tokens or cookies that are
// no one's: after the n-th such request, further ones from that address
// are refused unchecked for 2^(n-1) seconds (at most ten minutes), so that
// guessing stays hopeless. A refusal holds no thread: it is answered at
// once with the time to wait. An address is forgotten an hour after its
// last bad token.
#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

struct BadTokenDelay {
  struct Entry {
    int Failures = 0;
    std::chrono::steady_clock::time_point Until;
    std::chrono::steady_clock::time_point Last;
  };
  std::mutex Lock;
  std::unordered_map<std::string, Entry> Addresses;
  std::size_t MaxAddresses = 65536;
};

// The seconds `address` must still wait before a token of it is looked at;
// 0 when it may send one now.
long DelayLeft(BadTokenDelay& delay, const std::string& address);
// Counts a bad token from `address`, and starts its next delay.
void NoteBadToken(BadTokenDelay& delay, const std::string& address);
