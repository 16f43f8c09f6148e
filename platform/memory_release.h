#pragma once

// Giving memory back to the system after work. glibc keeps what a thread freed in that thread's arena, and each
// thread of a pool may get an arena of its own (up to eight per processor): after a scan on many threads the
// resident size stays at the scan's peak. The application caps the arenas at start and trims them once the last
// job has ended.

namespace tc {

// The arenas glibc may make at most, for the whole process: set before any thread starts.
inline constexpr int kMaxAllocatorArenas = 4;
void limitAllocatorArenas();

// Returns the free memory of every arena (and the top of the heap) to the system (malloc_trim). Takes a few
// milliseconds on a large heap: call it off the main thread.
void releaseFreeMemory();

}  // namespace tc
