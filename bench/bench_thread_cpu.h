#pragma once

// Processor time of a thread, for benchmarks on a shared machine: the wall clock also counts
// the time a thread waited for a core.

#include "bench_task_wait.h"

#include <ctime>

namespace tovix::bench {

// Of the calling thread, in seconds.
inline double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Of the database's own thread, in seconds (`Database` runs a function there and hands back its
// answer).
template <class Database>
double databaseCpuSeconds(Database& db) {
    return tovix::bench::waitFor(db.run([](auto&) { return threadCpuSeconds(); }));
}

}  // namespace tovix::bench
