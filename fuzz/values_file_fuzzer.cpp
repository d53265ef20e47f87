// libFuzzer target: a weights file and a values file in one input (see
// ReadValuesInput).
#include "fuzz/reader_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  AbortOnFaults(ReadValuesInput(data, size));
  return 0;
}
