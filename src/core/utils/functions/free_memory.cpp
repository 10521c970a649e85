#include "core/utils/functions/free_memory.h"

#include <QThreadPool>

#include <atomic>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tovix {

void giveBackFreeMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void giveBackFreeMemoryInBackground() {
#if defined(__GLIBC__)
    static std::atomic<bool> running{false};
    if (running.exchange(true)) return;
    QThreadPool::globalInstance()->start([] {
        giveBackFreeMemory();
        running = false;
    });
#endif
}

}  // namespace tovix
