#include "core/utils/functions/free_memory.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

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

void configureHeap() {
#if TOVIX_TRIM_GLIBC_HEAP
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    mallopt(M_TRIM_THRESHOLD, 2 << 20);
#endif
}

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

namespace {

struct Keepers {
    std::mutex mutex;
    std::map<int, std::function<void()>> releases;
    int next = 0;
    bool settling = false;
};
Keepers& keepers() {
    static Keepers k;
    return k;
}

// The page left is deleted on the next turns of the event loop, and its reads end on the database
// threads; the memory is let go once that has happened.
constexpr int kSettleMs = 1500;
// The keepers' threads let go before the heap is trimmed.
constexpr int kTrimAfterMs = 300;

}  // namespace

Subscription onReleaseKeptMemory(std::function<void()> release) {
    auto& k = keepers();
    std::lock_guard lock(k.mutex);
    const int id = k.next++;
    k.releases.emplace(id, std::move(release));
    return Subscription([id] {
        auto& all = keepers();
        std::lock_guard lock(all.mutex);
        all.releases.erase(id);
    });
}

void releaseKeptMemoryWhenSettled() {
    auto* app = QCoreApplication::instance();
    if (!app) return;
    {
        auto& k = keepers();
        std::lock_guard lock(k.mutex);
        if (std::exchange(k.settling, true)) return;
    }
    QTimer::singleShot(kSettleMs, app, [app] {
        std::vector<std::function<void()>> releases;
        {
            auto& k = keepers();
            std::lock_guard lock(k.mutex);
            k.settling = false;
            for (const auto& [id, release] : k.releases) releases.push_back(release);
        }
        for (const auto& release : releases) release();
        QTimer::singleShot(kTrimAfterMs, app, [] { giveBackFreeMemoryInBackground(); });
    });
}

}  // namespace tovix
