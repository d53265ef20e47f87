// libFuzzer target: any bytes as a weights file, for the programs' reader
// and for `vornwgt show`.
#include "fuzz/outline_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  AbortOnFaults(ReadWeightsInputAndShow(data, size));
  return 0;
}
