// The address `vornweb serve` listens on, as the command line gives it.
#pragma once

#include <cstdint>
#include <string>

// The loopback addresses: 127.0.0.0/8 and ::1.
bool IsLoopbackAddress(const std::string& address);

// "ADDR:PORT" or "[IPv6]:PORT" with a port from 1 to 65535; false when it
// is neither.
bool ParseListenAddress(const std::string& text, std::string& address, std::uint16_t& port);
