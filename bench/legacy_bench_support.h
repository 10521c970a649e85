#pragma once

// The yardstick of the legacy store benchmarks: the same record bytes written to one bare
// SQLite table in batches and read back in pages by key.

#include <sqlite3.h>

#include <QByteArray>
#include <QList>
#include <QString>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <span>
#include <utility>
#include <vector>

namespace legacy_bench {

inline double msSince(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
}

// Processor time of the whole process (the store's own thread included): on a machine shared
// with other builds the wall clock says more about the neighbours than about the code.
inline double cpuMsNow() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

struct PagedReadTimes {
    double readMs = 0;
    double readCpuMs = 0;
    double dropMs = 0;
    std::int64_t objects = 0;
};

// Pages of `page` objects read with read(offset) up to total. The caller drops each page: timed
// apart, as it is the caller's work, not the read's.
template <class Read>
PagedReadTimes timePagedRead(int total, int page, Read&& read) {
    PagedReadTimes out;
    const auto t = std::chrono::steady_clock::now();
    const double cpu = cpuMsNow();
    double dropCpu = 0;
    for (int at = 0; at < total; at += page) {
        auto objects = read(at);
        out.objects += objects.size();
        const auto d = std::chrono::steady_clock::now();
        const double dCpu = cpuMsNow();
        objects = {};
        out.dropMs += msSince(d);
        dropCpu += cpuMsNow() - dCpu;
    }
    out.readMs = msSince(t) - out.dropMs;
    out.readCpuMs = cpuMsNow() - cpu - dropCpu;
    return out;
}

// The same pages read into one list kept from page to page (read(list, offset)), as the
// migration's paged copy reads them: each page is read over the objects of the one before. The
// list is dropped once, after the last page, timed apart.
template <class List, class Read>
PagedReadTimes timePagedReadInto(int total, int page, Read&& read) {
    PagedReadTimes out;
    List list;
    const auto t = std::chrono::steady_clock::now();
    const double cpu = cpuMsNow();
    for (int at = 0; at < total; at += page) {
        read(list, at);
        out.objects += list.size();
    }
    out.readMs = msSince(t);
    out.readCpuMs = cpuMsNow() - cpu;
    const auto d = std::chrono::steady_clock::now();
    list = {};
    out.dropMs = msSince(d);
    return out;
}

// The engine's pages alone: each record's bytes as SQLite holds them, their sizes summed, neither
// copied nor decoded (scan(offset, visit) reads one page).
template <class Scan>
PagedReadTimes timePagedScan(int total, int page, Scan&& scan) {
    PagedReadTimes out;
    std::int64_t bytes = 0;
    const auto t = std::chrono::steady_clock::now();
    const double cpu = cpuMsNow();
    for (int at = 0; at < total; at += page)
        scan(at, [&](std::int64_t, std::span<const std::uint8_t> record) {
            bytes += std::int64_t(record.size());
            ++out.objects;
        });
    out.readMs = msSince(t);
    out.readCpuMs = cpuMsNow() - cpu;
    if (bytes < 0) out.readMs = -1;
    return out;
}

// The store's reads of a collection's first `total` objects in pages: fresh pages (page()),
// pages read over one kept list (pageInto(), as the migration reads) and the engine's pages alone.
struct StoreReadTimes {
    PagedReadTimes fresh;
    PagedReadTimes reused;
    PagedReadTimes scan;
};

// The sums of several runs' StoreReadTimes.
struct StoreReadTotals {
    double read = 0, readCpu = 0, drop = 0, reused = 0, reusedCpu = 0, scanCpu = 0;
    void add(const StoreReadTimes& r) {
        read += r.fresh.readMs;
        readCpu += r.fresh.readCpuMs;
        drop += r.fresh.dropMs;
        reused += r.reused.readMs;
        reusedCpu += r.reused.readCpuMs;
        scanCpu += r.scan.readCpuMs;
    }
};

template <class Object, class Collection, class Store, class Schema>
StoreReadTimes timeStoreReads(const Collection& collection, Store& store, const Schema& schema, int total, int page) {
    StoreReadTimes out;
    out.fresh = timePagedRead(total, page, [&](int at) { return collection.page(at, page); });
    out.reused = timePagedReadInto<QList<Object>>(total, page, [&](QList<Object>& list, int at) { collection.pageInto(list, at, page); });
    out.scan = timePagedScan(total, page, [&](int at, const auto& visit) { store.forEach(schema, at, page, visit); });
    return out;
}

struct BareBlobTimes {
    double writeMs = 0;
    double readMs = 0;
    double writeCpuMs = 0;
    double readCpuMs = 0;
    // The same read over the mapped file (the store maps its own): shown beside, not the yardstick.
    double mappedReadMs = 0;
    double mappedReadCpuMs = 0;
};

// One statement for every page, pages by key (the fastest paging the bare table offers), each
// record's bytes copied out of SQLite into a byte array of its own and dropped. Returns the
// bytes read.
inline std::int64_t readBareBlobs(sqlite3* db, int n, int page) {
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "SELECT id, data FROM t WHERE id > ? ORDER BY id LIMIT ?", -1, &select, nullptr);
    std::int64_t bytes = 0;
    std::int64_t last = std::numeric_limits<std::int64_t>::min();
    for (int at = 0; at < n; at += page) {
        sqlite3_bind_int64(select, 1, last);
        sqlite3_bind_int(select, 2, page);
        while (sqlite3_step(select) == SQLITE_ROW) {
            last = sqlite3_column_int64(select, 0);
            QByteArray copy(static_cast<const char*>(sqlite3_column_blob(select, 1)), sqlite3_column_bytes(select, 1));
            bytes += copy.size();
        }
        sqlite3_reset(select);
    }
    sqlite3_finalize(select);
    return bytes;
}

// The store's records (read back in id order) in the order they were put, so that the bare
// table is written in the same key order as the store was: ids are text hashes, and inserts in
// ascending order would give the bare table an easier write than the store had.
inline std::vector<std::pair<std::int64_t, QByteArray>> inPutOrder(std::vector<std::pair<std::int64_t, QByteArray>> byId,
                                                                   const std::vector<std::int64_t>& putOrder) {
    std::vector<std::pair<std::int64_t, QByteArray>> out;
    out.reserve(byId.size());
    for (std::int64_t id : putOrder) {
        const auto it = std::lower_bound(byId.begin(), byId.end(), id, [](const auto& e, std::int64_t v) { return e.first < v; });
        if (it != byId.end() && it->first == id) out.push_back(std::move(*it));
    }
    return out;
}

inline BareBlobTimes timeBareBlobs(const QString& file, const std::vector<std::pair<std::int64_t, QByteArray>>& records, int page) {
    BareBlobTimes out;
    sqlite3* db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; CREATE TABLE t (id INTEGER PRIMARY KEY, data BLOB NOT NULL)",
                 nullptr, nullptr, nullptr);
    const int n = int(records.size());
    auto t = std::chrono::steady_clock::now();
    double cpu = cpuMsNow();
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO t (id, data) VALUES (?, ?)", -1, &insert, nullptr);
    for (int at = 0; at < n; at += page) {
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (int i = at; i < std::min(at + page, n); ++i) {
            const auto& [id, blob] = records[std::size_t(i)];
            sqlite3_bind_int64(insert, 1, id);
            sqlite3_bind_blob(insert, 2, blob.constData(), int(blob.size()), SQLITE_STATIC);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(insert);
    out.writeMs = msSince(t);
    out.writeCpuMs = cpuMsNow() - cpu;

    // The read through SQLite's defaults (a read call a page), then over the mapped file.
    t = std::chrono::steady_clock::now();
    cpu = cpuMsNow();
    std::int64_t bytes = readBareBlobs(db, n, page);
    out.readMs = msSince(t);
    out.readCpuMs = cpuMsNow() - cpu;
    sqlite3_exec(db, "PRAGMA mmap_size = 2147418112", nullptr, nullptr, nullptr);
    t = std::chrono::steady_clock::now();
    cpu = cpuMsNow();
    bytes += readBareBlobs(db, n, page);
    out.mappedReadMs = msSince(t);
    out.mappedReadCpuMs = cpuMsNow() - cpu;
    sqlite3_close(db);
    if (bytes < 0) out.readMs = -1;  // keeps the copies from being optimised away
    return out;
}

}  // namespace legacy_bench
