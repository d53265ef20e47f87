// libFuzzer target: the web face's pages made from texts of the input (see
// RenderPagesInput).
#include "fuzz/page_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  AbortOnPageFaults(RenderPagesInput(data, size));
  return 0;
}
