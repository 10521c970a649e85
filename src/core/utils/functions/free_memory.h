#pragma once

#include "core/async/subscription.h"

#include <functional>

namespace tovix {

// Fixes the heap's thresholds for the program's life, before the first thread starts: blocks of
// a megabyte or more come from the system and go back when freed, and a thread's heap keeps at
// most a couple of megabytes free at its top. Left to glibc, both rise after the first large
// block is freed (to 32 and 64 megabytes), and each of the program's twenty or so thread heaps
// then kept tens of megabytes that nothing used, which the trim below cannot reach (it trims
// the top of the main heap only). Nothing to do where the allocator has no such setting.
void configureHeap();

// Hands the heap's free pages back to the system. A bulk load frees most of what it allocated,
// but the allocator keeps it (in the arenas of the threads that used it) for later allocations
// that never come; without this the program stays at its peak size long after the load.
// Nothing to do where the allocator has no such call.
void giveBackFreeMemory();

// The same on a pool thread, without waiting for it; nothing when one is under way already.
void giveBackFreeMemoryInBackground();

// A keeper of memory it can do without (a database connection's page cache and mapped file):
// `release` is called by releaseKeptMemoryWhenSettled, on the application's thread, and hands the
// letting go to the keeper's own thread. Kept until the subscription goes.
[[nodiscard]] Subscription onReleaseKeptMemory(std::function<void()> release);

// After a page was left or a session ended: once the application's thread has settled (the pages
// left are deleted), every keeper lets go of what it keeps, then the heap's free pages are given
// back, in the background. Calls within the settling fold into one.
void releaseKeptMemoryWhenSettled();

}  // namespace tovix
