#include "core/utils/functions/free_memory.h"

#include <QThreadPool>

#include <atomic>

// Under AddressSanitizer the program's memory is the sanitizer's, not glibc's: trimming glibc's
// arenas there walks heaps the process never set up and can crash.
#if defined(__SANITIZE_ADDRESS__)
#define TOVIX_TRIM_GLIBC_HEAP 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOVIX_TRIM_GLIBC_HEAP 0
#endif
#endif
#if !defined(TOVIX_TRIM_GLIBC_HEAP) && defined(__GLIBC__)
#define TOVIX_TRIM_GLIBC_HEAP 1
#endif
#if !defined(TOVIX_TRIM_GLIBC_HEAP)
#define TOVIX_TRIM_GLIBC_HEAP 0
#endif

#if TOVIX_TRIM_GLIBC_HEAP
#include <malloc.h>
#endif

namespace tovix {

void giveBackFreeMemory() {
#if TOVIX_TRIM_GLIBC_HEAP
    malloc_trim(0);
#endif
}

void giveBackFreeMemoryInBackground() {
#if TOVIX_TRIM_GLIBC_HEAP
    static std::atomic<bool> running{false};
    if (running.exchange(true)) return;
    QThreadPool::globalInstance()->start([] {
        giveBackFreeMemory();
        running = false;
    });
#endif
}

}  // namespace tovix
