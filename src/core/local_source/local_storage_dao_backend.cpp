#include "core/local_source/local_storage_dao_backend.h"

#include "core/database_sqlite/daos/local_storage_dao.h"
#include "core/database_sqlite/tovix_sqlite_database.h"

namespace tovix {

LocalStorageDaoBackend::LocalStorageDaoBackend(std::shared_ptr<TovixSqliteDatabase> database)
    : database_(std::move(database)), dao_(database_->localStorageDao()) {}

std::optional<QString> LocalStorageDaoBackend::read(const QString& key) const {
    return dao_.read(key);
}

QSet<QString> LocalStorageDaoBackend::keys() const {
    const QStringList list = dao_.keys();
    return QSet<QString>(list.begin(), list.end());
}

QCoro::Task<void> LocalStorageDaoBackend::write(QString key, QString value) {
    return dao_.write(std::move(key), std::move(value));
}

QCoro::Task<void> LocalStorageDaoBackend::remove(QString key) {
    return dao_.remove(std::move(key));
}

Subscription LocalStorageDaoBackend::watch(const QString& key, Watcher watcher) {
    return dao_.watch(key).distinct().listen(std::move(watcher));
}

}  // namespace tovix
