// The migration fuzz target's check, shared with its replay test: two
// outlines and a values file in one input. When both outlines read without
// errors, the plan that moves values from the first tree (as its weights
// file gives it) to the second must agree with a plain mapping by paths of
// names worked out here on its own; a values file for the first tree must
// move to one that the programs read whole for the second, each value where
// the mapping puts it; and a tree moved to itself moves nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/reader_harness.h"

InputResult ReadMigrationInput(const std::uint8_t* data, std::size_t size);

// The input ReadMigrationInput takes: each outline after its length in two
// bytes (little-endian), then the values file.
std::string MigrationInput(const std::string& before, const std::string& after, const std::string& values);
