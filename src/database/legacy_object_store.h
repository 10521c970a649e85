#pragma once

// The legacy object store's engine: one SQLite file of our own format holding a table per
// collection (object id, record bytes) and the layout of every type (the slot of each property
// and the static size). Slots are handed out once and kept: a property that a type gains later
// gets a slot past every static size the type had before, so older records read it as absent.
//
// The store is synchronous and serial: one connection, one write transaction at a time. Its
// work, decoding included, runs on the store's own thread through run(). A file that is not in this format (a store another engine
// wrote) is left as it is and opens as no store at all; a damaged file of ours fails the open.

#include "core/async/async.h"
#include "database/legacy_filter.h"
#include "database/legacy_schema.h"

#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

struct sqlite3;

namespace tovix::legacy {

struct LegacyStoreOptions {
    QString directory;
    QString name = QStringLiteral("tovix_db");
    qint64 maxSizeMiB = 8192;
    // Commits reach the disk at checkpoints, not at every transaction.
    bool relaxedDurability = true;
};

class LegacyObjectStore {
public:
    using RecordVisitor = std::function<void(std::int64_t id, std::span<const std::uint8_t> bytes)>;

    struct PutRecord {
        std::int64_t id;
        std::size_t start;
        std::size_t length;
    };

    // The data file: the store name and this engine's extension.
    static QString filePath(const QString& directory, const QString& name);

    // Opens (or creates) the store with its collections and every type they embed. Returns null
    // when the file belongs to another engine; fails on a damaged file or a layout it cannot keep.
    static std::unique_ptr<LegacyObjectStore> open(const LegacyStoreOptions& options,
                                                   const std::vector<const LegacySchema*>& collections);
    ~LegacyObjectStore();
    LegacyObjectStore(const LegacyObjectStore&) = delete;
    LegacyObjectStore& operator=(const LegacyObjectStore&) = delete;

    const QString& path() const { return path_; }
    const OffsetsMap& offsetsMap() const { return offsets_; }
    const OffsetsTable& offsets(const LegacySchema& schema) const { return offsets_.of(schema); }

    std::int64_t count(const LegacySchema& collection);
    std::int64_t count(const LegacySchema& collection, const LegacyFilter& filter);
    // Records in signed object-id order from offset; a negative limit means no limit.
    void forEach(const LegacySchema& collection, std::int64_t offset, std::int64_t limit, const RecordVisitor& visit);
    void forEachMatching(const LegacySchema& collection, const LegacyFilter& filter, std::int64_t offset,
                         std::int64_t limit, const RecordVisitor& visit);
    // visit(position in ids, bytes) for each id that has a record.
    void getAll(const LegacySchema& collection, std::span<const std::int64_t> ids,
                const std::function<void(std::size_t, std::span<const std::uint8_t>)>& visit);
    // Stores each record (a run of buffer) under its id, replacing one of the same id. A record
    // that would break a unique index fails the whole batch, unless the index replaces.
    void putAll(const LegacySchema& collection, std::span<const std::uint8_t> buffer, std::span<const PutRecord> records);
    int deleteAll(const LegacySchema& collection, std::span<const std::int64_t> ids);
    int deleteWhere(const LegacySchema& collection, const LegacyFilter& filter);
    void clear(const LegacySchema& collection);

    // A block of reads and writes that takes effect whole or not at all; nested blocks join the
    // outer one (their own failure undoes only their part when the outer block goes on).
    template <class F>
    auto writeTxn(F&& fn) -> decltype(fn()) {
        std::lock_guard lock(mutex_);
        Txn txn(*this, true);
        if constexpr (std::is_void_v<decltype(fn())>) {
            fn();
            txn.commit();
        } else {
            auto result = fn();
            txn.commit();
            return result;
        }
    }
    // Reads that see one state of the store.
    template <class F>
    auto readTxn(F&& fn) -> decltype(fn()) {
        std::lock_guard lock(mutex_);
        Txn txn(*this, false);
        if constexpr (std::is_void_v<decltype(fn())>) {
            fn();
            txn.commit();
        } else {
            auto result = fn();
            txn.commit();
            return result;
        }
    }

    // fn on the store's own thread (one job at a time, in order); its result or error comes back
    // to the awaiting thread. fn must hold what it uses by value.
    template <class F>
    auto run(F fn) {
        return async::runInPool(std::move(fn), &thread_);
    }

    // A consistent copy of the whole store into a new file (the diagnostic export).
    void copyTo(const QString& targetPath);

    struct CollectionState;

private:
    class Txn {
    public:
        Txn(LegacyObjectStore& store, bool write);
        ~Txn();
        void commit();

    private:
        LegacyObjectStore& store_;
        bool write_;
        bool done_ = false;
        int level_;
    };

    LegacyObjectStore(sqlite3* db, QString path);
    void exec(const char* sql);
    void setUpLayout(const std::vector<const LegacySchema*>& collections);
    CollectionState& state(const LegacySchema& collection);
    void deleteObject(CollectionState& c, std::int64_t id);

    // Where the last page ended, so that the next page of a read in order starts there instead
    // of stepping over every object before it; any write makes it stale.
    struct PageCursor {
        std::int64_t collection = 0;
        std::int64_t nextOffset = -1;
        std::int64_t lastId = 0;
        std::uint64_t generation = 0;
    };

    sqlite3* db_;
    QString path_;
    PageCursor cursor_;
    std::uint64_t writeGeneration_ = 0;
    OffsetsMap offsets_;
    std::vector<std::unique_ptr<CollectionState>> collections_;
    std::recursive_mutex mutex_;
    QThreadPool thread_;
    int depth_ = 0;
};

}  // namespace tovix::legacy
