// libFuzzer target: any bytes as a weights file.
#include "fuzz/reader_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  AbortOnFaults(ReadWeightsInput(data, size));
  return 0;
}
