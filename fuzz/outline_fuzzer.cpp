// libFuzzer target: any bytes as an outline for vornwgt build.
#include "fuzz/outline_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  AbortOnFaults(ReadOutlineInput(data, size));
  return 0;
}
