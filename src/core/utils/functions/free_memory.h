#pragma once

namespace tovix {

// Hands the heap's free pages back to the system. A bulk load frees most of what it allocated,
// but the allocator keeps it (in the arenas of the threads that used it) for later allocations
// that never come; without this the program stays at its peak size long after the load.
// Nothing to do where the allocator has no such call.
void giveBackFreeMemory();

// The same on a pool thread, without waiting for it; nothing when one is under way already.
void giveBackFreeMemoryInBackground();

}  // namespace tovix
