#include "platform/memory_release.h"

#include <malloc.h>

namespace tc {

void limitAllocatorArenas() { ::mallopt(M_ARENA_MAX, kMaxAllocatorArenas); }

void releaseFreeMemory() { ::malloc_trim(0); }

}  // namespace tc
