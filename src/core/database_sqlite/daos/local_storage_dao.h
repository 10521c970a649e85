#pragma once

// The key-value settings with an in-memory copy: reads never wait for SQL; writes and removals
// reach the table one at a time, in call order, and update the copy after their statement.

#include "core/async/async.h"
#include "core/database_sqlite/stream.h"
#include "core/database_sqlite/tables/local_storage_table.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QPair>
#include <QStringList>

#include <atomic>
#include <optional>

namespace tovix {

class TovixSqliteDatabase;

class LocalStorageDao {
public:
    explicit LocalStorageDao(TovixSqliteDatabase& db);

    // Waits for the writes asked for so far, then loads every row and becomes ready.
    QCoro::Task<void> initialize();
    bool isReady() const { return ready_.load(); }

    // Throw StateError before initialize().
    std::optional<QString> read(const QString& key) const;
    QStringList keys() const;

    // Upsert, then the copy. Fails with StateError before initialize(). The session tokens
    // never go here (they belong to the secure credential store): writing one is refused.
    QCoro::Task<void> write(QString key, QString value);
    QCoro::Task<void> remove(QString key);

    // The key's value each time the table changes; repeats are dropped.
    Stream<std::optional<QString>> watch(QString key);

    // Empties the table and inserts the entries; only before initialize(). Runs in the caller's
    // transaction (the legacy import's) on the database thread.
    void replaceAll(sql::Session& s, const QList<QPair<QString, QString>>& entries);
    QCoro::Task<void> replaceAll(QList<QPair<QString, QString>> entries);

    static bool isSessionTokenKey(const QString& key);

private:
    void checkReady() const;

    TovixSqliteDatabase& db_;
    QStringList order_;
    QHash<QString, QString> values_;
    std::atomic<bool> ready_{false};
    async::SequentialChain chain_;
};

}  // namespace tovix
