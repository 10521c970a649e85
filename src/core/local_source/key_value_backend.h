#pragma once

// What the settings store needs of the table that holds it: an in-memory copy read
// synchronously, writes and removals applied in call order, and a watch per key. The
// database's local-storage DAO implements it in the program; tests use the in-memory one.

#include "core/async/async.h"
#include "core/async/subscription.h"

#include <QSet>
#include <QString>

#include <functional>
#include <map>
#include <optional>

namespace tovix {

class KeyValueBackend {
public:
    using Watcher = std::function<void(const std::optional<QString>&)>;
    virtual ~KeyValueBackend() = default;

    virtual std::optional<QString> read(const QString& key) const = 0;
    virtual QSet<QString> keys() const = 0;
    // Queued behind every earlier write and removal; fails when the row write fails.
    virtual QCoro::Task<void> write(QString key, QString value) = 0;
    virtual QCoro::Task<void> remove(QString key) = 0;
    // The current value at once, then each change; equal consecutive values are suppressed.
    [[nodiscard]] virtual Subscription watch(const QString& key, Watcher watcher) = 0;
};

// The table kept in memory. `failingKeys` makes writes and removals of those keys fail.
class MemoryKeyValueBackend : public KeyValueBackend {
public:
    MemoryKeyValueBackend() = default;
    explicit MemoryKeyValueBackend(std::map<QString, QString> rows) : rows_(std::move(rows)) {}

    std::optional<QString> read(const QString& key) const override;
    QSet<QString> keys() const override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;
    Subscription watch(const QString& key, Watcher watcher) override;

    const std::map<QString, QString>& rows() const { return rows_; }
    QSet<QString> failingKeys;

private:
    void changed(const QString& key);

    std::map<QString, QString> rows_;
    async::SequentialChain chain_;
    struct Watch {
        QString key;
        Watcher fn;
        std::optional<std::optional<QString>> last;
    };
    std::shared_ptr<std::map<int, Watch>> watches_ = std::make_shared<std::map<int, Watch>>();
    int nextWatch_ = 1;
};

// Where every write and removal of the store is mirrored for an older release of the
// program; the legacy store provides the real one.
class LegacyStorageMirror {
public:
    virtual ~LegacyStorageMirror() = default;
    // Chained in call order; never fails to its caller.
    virtual QCoro::Task<void> put(QString key, QString value) = 0;
    virtual QCoro::Task<void> remove(QString key) = 0;
};

class NoLegacyStorageMirror : public LegacyStorageMirror {
public:
    QCoro::Task<void> put(QString, QString) override { co_return; }
    QCoro::Task<void> remove(QString) override { co_return; }
};

}  // namespace tovix
