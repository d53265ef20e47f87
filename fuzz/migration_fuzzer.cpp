// libFuzzer target: two outlines and a values file in one input (see
// ReadMigrationInput).
#include "fuzz/migration_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  AbortOnFaults(ReadMigrationInput(data, size));
  return 0;
}
