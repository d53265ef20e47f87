// libFuzzer target: a sheet (CSV) for a fixed weights file (see
// ReadSheetInput).
#include "fuzz/sheet_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  AbortOnFaults(ReadSheetInput(data, size));
  return 0;
}
