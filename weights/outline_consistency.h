// The faults of an outline that show only once it is read whole: the levels
// of the flat form, texts that do not fit their option count, and records
// of bytes that do not hold what the feature's keys say. Each adds its
// faults to `errors`.
#pragma once

#include <cstdint>
#include <vector>

#include "weights/outline.h"

// With levels (`flatForm`), every feature of the top-level list must carry
// one (`unleveled` lists those that do not), and each level may go at most
// one deeper than the one before.
void CheckLevels(const Outline& outline, bool flatForm, const std::vector<std::int64_t>& unleveled,
                 std::vector<Diagnostic>& errors);

// A feature's texts number its option-count, or else the options given
// (`optionsGiven`, also those refused).
void CheckTextCounts(const Outline& outline, std::int64_t optionsGiven, std::vector<Diagnostic>& errors);

// A record of bytes must be one record that holds what the keys say, so
// that what the YAML shows is what the programs read.
void CheckRecords(const Outline& outline, std::vector<Diagnostic>& errors);
