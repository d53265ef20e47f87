// The values of every file summed per leaf and option, as whole numbers,
// by the explanation's reading threads side by side, and what the same
// sweep counts in each file.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "engine/analysis.h"

// What a sweep over one file's values finds besides the sums.
struct ValueCounts {
  std::int64_t Zeros[MaxOptions] = {};
  std::int64_t Outside = 0;  // values outside 0 to 100
  int Largest = 0;           // the largest |value|
};

// The sums of every file's values, shared by the reading threads. Whole
// numbers add up to the same sums in any order, so each thread adds a file
// stretch by stretch, holding only that stretch's lock; the threads start
// at different stretches and so rarely wait for each other. Each stretch
// carries its 32-bit sums into the wide ones before they could overflow.
struct SharedSums {
  Panel* Of = nullptr;
  std::size_t StretchCells = 0;  // whole blocks of whole leaves
  std::size_t Stretches = 0;
  std::vector<std::mutex> Locks;
  std::vector<std::int32_t> FilesIn;  // per stretch: files in its 32-bit sums

  // For `files` files of the panel's leaves and options; Sums holds a 0
  // for every leaf and option.
  SharedSums(Panel& panel, int options, std::size_t files);

  // One file's values added, from stretch `firstStretch` on; its zeros,
  // values outside 0 to 100 and largest |value| counted into `counts`.
  void Add(const std::int16_t* values, int options, std::size_t firstStretch, ValueCounts& counts);
};
