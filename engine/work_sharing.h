// Work shared out to threads: the scoring and the explanation run on up to
// their plan's ThreadLimit threads, no more than the process may use.
#pragma once

#include <cstddef>

#include "platform/function_ref.h"

// Threads for `pieces` of work that can run side by side: as many as the
// `limit` allows, no more than there are pieces, at least 1.
int ThreadsFor(int limit, std::size_t pieces);

// Threads for work bound by computation alone, which reads nothing (the
// samples): one on every processor the process may use, past the limit
// that suits the reading, no more than there are pieces, at least 1.
int ComputeThreadsFor(std::size_t pieces);

// Threads for light work in `pieces` chunks: one for every `perThread`
// chunks or part of them, as ThreadsFor limits them. Starting a thread
// costs more than a few chunks of light work take.
int ThreadsFor(int limit, std::size_t pieces, std::size_t perThread);

// Chunks of features (WeightChunk and the like) a thread takes at the least
// in the explanation's passes over the features: some 8,000 features.
constexpr std::size_t FeatureChunksPerThread = 8;

// Runs body() on `threads` threads, the calling one among them; a thread
// the system refuses leaves the work to the others, which take it from
// shared counters.
void OnThreads(int threads, FunctionRef<void()> body);
