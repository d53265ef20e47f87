// An estimate of the floor of the samples: the same work as the sampling
// does, costed at this machine's own rates for the cheapest forms of it (a
// uniform draw from a counter hashed in 32-bit lanes, an exponential draw
// by a logarithm without a division, a multiply-add at the peak in vector
// code), each measured on one processor, and shared evenly over all.
#pragma once

#include <cstdint>

struct SamplingWork {
  std::int64_t Samples = 0;       // of each model
  std::int64_t DrawnWeights = 0;  // per sample of a weights model
  std::int64_t Products = 0;      // weight x value per option, per sample
  std::int64_t Files = 0;         // drawn per bootstrap sample
  int Options = 0;
};

struct SamplingFloor {
  double UniformNanoseconds = 0;      // per draw, on one processor
  double ExponentialNanoseconds = 0;  // the same
  double MultiplyAddNanoseconds = 0;  // the same
  double CpuMilliseconds = 0;         // of all the samples' work
  double WallMilliseconds = 0;        // shared over `processors`
};

SamplingFloor EstimateSamplingFloor(const SamplingWork& work, int processors);
