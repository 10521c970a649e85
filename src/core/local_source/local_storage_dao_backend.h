#pragma once

// The settings store over the main database's local-storage table.

#include "core/local_source/key_value_backend.h"

#include <memory>

namespace tovix {

class TovixSqliteDatabase;
class LocalStorageDao;

class LocalStorageDaoBackend : public KeyValueBackend {
public:
    // The DAO must be initialised before the store reads through it.
    explicit LocalStorageDaoBackend(std::shared_ptr<TovixSqliteDatabase> database);

    std::optional<QString> read(const QString& key) const override;
    QSet<QString> keys() const override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;
    Subscription watch(const QString& key, Watcher watcher) override;

private:
    std::shared_ptr<TovixSqliteDatabase> database_;
    LocalStorageDao& dao_;
};

}  // namespace tovix
