/*
 * Keeps one table of bad tokens per address, shared under the mutex. DelayLeft changes nothing in
 * it, so asking never lengthens a delay; NoteBadToken counts, adds and evicts. Old entries are
 * dropped only when a new address finds the table full or when their own address fails again.
 */
#include "web/bad_token_delay.h"

#include <algorithm>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto Forget = std::chrono::hours(1);
constexpr long LongestDelay = 600;

void ForgetOld(BadTokenDelay& delay, Clock::time_point now) {
  for (auto entry = delay.Addresses.begin(); entry != delay.Addresses.end();) {
    entry = now - entry->second.Last > Forget ? delay.Addresses.erase(entry) : std::next(entry);
  }
}

}  // namespace

long DelayLeft(BadTokenDelay& delay, const std::string& address) {
  std::lock_guard<std::mutex> lock(delay.Lock);
  const auto found = delay.Addresses.find(address);
  if (found == delay.Addresses.end()) return 0;
  const auto now = Clock::now();
  if (found->second.Until <= now) return 0;
  // Rounded up, so that 0.2 seconds left is told as 1 and not as 0, which would mean no delay.
  return std::max<long>(1, std::chrono::ceil<std::chrono::seconds>(found->second.Until - now).count());
}

void NoteBadToken(BadTokenDelay& delay, const std::string& address) {
  std::lock_guard<std::mutex> lock(delay.Lock);
  const auto now = Clock::now();
  if (delay.Addresses.size() >= delay.MaxAddresses && delay.Addresses.count(address) == 0) {
    ForgetOld(delay, now);
    // Still full: the one least recently bad makes room.
    if (delay.Addresses.size() >= delay.MaxAddresses) {
      delay.Addresses.erase(std::min_element(delay.Addresses.begin(), delay.Addresses.end(),
                                             [](const auto& a, const auto& b) { return a.second.Last < b.second.Last; }));
    }
  }
  BadTokenDelay::Entry& entry = delay.Addresses[address];
  if (now - entry.Last > Forget) entry.Failures = 0;
  entry.Failures = std::min(entry.Failures + 1, 30);
  // The tenth failure gives 1 << 9 = 512 seconds; the eleventh would give 1024 and is cut to 600.
  const long seconds = std::min<long>(LongestDelay, 1L << std::min(entry.Failures - 1, 20));
  entry.Until = now + std::chrono::seconds(seconds);
  entry.Last = now;
}
