// Work shared out to threads: the scoring and the explanation run on up to
// ScoringThreadLimit threads, no more than the process may use.
#pragma once

#include <cstddef>

// Threads for `pieces` of work that can run side by side: as many as the
// report scores on, no more than there are pieces, at least 1.
int ThreadsFor(std::size_t pieces);

// Runs body(job) on `threads` threads, the calling one among them; a thread
// the system refuses leaves the work to the others, which take it from
// shared counters.
void OnThreads(int threads, void (*body)(void*), void* job);
