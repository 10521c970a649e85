#include "app/persisted_state_store.h"

#include "core/database_sqlite/daos/hydrated_state_dao.h"
#include "core/database_sqlite/sqlite_hydrated_storage.h"

namespace tovix::app {

PersistedStateStore::PersistedStateStore(std::shared_ptr<HydratedStateDao> dao, std::shared_ptr<SqliteHydratedStorage> storage)
    : dao_(std::move(dao)), storage_(std::move(storage)) {}

QCoro::Task<std::shared_ptr<PersistedStateStore>> PersistedStateStore::open(std::shared_ptr<HydratedStateDao> dao) {
    auto building = SqliteHydratedStorage::build(*dao);
    auto storage = co_await std::move(building);
    co_return std::shared_ptr<PersistedStateStore>(new PersistedStateStore(std::move(dao), std::move(storage)));
}

std::optional<Json> PersistedStateStore::read(const QString& key) {
    return storage_->read(key);
}

void PersistedStateStore::write(const QString& key, const Json& value) {
    storage_->write(key, value);
}

void PersistedStateStore::remove(const QString& key) {
    storage_->remove(key);
}

void PersistedStateStore::clear() {
    storage_->clear();
}

QCoro::Task<void> PersistedStateStore::clearAll() {
    // The cache empties at once; the table's statements run in submission order, so this delete
    // follows every write made before it and its failure is the caller's to see.
    storage_->clear();
    auto deleting = dao_->deleteAll();
    co_await std::move(deleting);
}

QCoro::Task<void> installPersistedStateStore(std::shared_ptr<HydratedStateDao> dao) {
    auto opening = PersistedStateStore::open(std::move(dao));
    auto store = co_await std::move(opening);
    bloc::HydratedStorage::install(std::move(store));
}

}  // namespace tovix::app
