#include "core/services/hydrated_state_storage.h"

#include "core/debugging/log.h"

#include <stdexcept>

namespace tovix {

QCoro::Task<void> MemoryHydratedStateTable::put(QString key, QString json) {
    if (failWrites) throw std::runtime_error("disk I/O error");
    rows[key] = json;
    co_return;
}

QCoro::Task<void> MemoryHydratedStateTable::deleteByKey(QString key) {
    rows.erase(key);
    co_return;
}

QCoro::Task<void> MemoryHydratedStateTable::deleteAll() {
    rows.clear();
    co_return;
}

namespace {

QCoro::Task<void> logged(QCoro::Task<void> task, QString what) {
    try {
        co_await std::move(task);
    } catch (...) {
        Log::e(what, LogError(std::current_exception()));
    }
}

}  // namespace

QCoro::Task<std::shared_ptr<DatabaseHydratedStorage>> DatabaseHydratedStorage::build(std::shared_ptr<HydratedStateTable> table) {
    std::shared_ptr<DatabaseHydratedStorage> store(new DatabaseHydratedStorage(table));
    store->cache_ = co_await table->readAll();
    co_return store;
}

std::optional<Json> DatabaseHydratedStorage::read(const QString& key) {
    const auto it = cache_.find(key);
    if (it == cache_.end()) return std::nullopt;
    const std::string text = it->second.toStdString();
    Json value = Json::parse(text, nullptr, false);
    if (value.is_discarded()) {
        cache_.erase(it);
        logged(table_->deleteByKey(key), QStringLiteral("Persisted state could not be deleted"));
        return std::nullopt;
    }
    return value;
}

QCoro::Task<void> DatabaseHydratedStorage::writeAsync(QString key, Json value) {
    const QString text = QString::fromStdString(value.dump());
    cache_[key] = text;
    co_await table_->put(key, text);
}

void DatabaseHydratedStorage::write(const QString& key, const Json& value) {
    logged(writeAsync(key, value), QStringLiteral("Persisted state could not be written"));
}

void DatabaseHydratedStorage::remove(const QString& key) {
    cache_.erase(key);
    logged(table_->deleteByKey(key), QStringLiteral("Persisted state could not be deleted"));
}

QCoro::Task<void> DatabaseHydratedStorage::clearAsync() {
    cache_.clear();
    co_await table_->deleteAll();
}

void DatabaseHydratedStorage::clear() {
    logged(clearAsync(), QStringLiteral("Persisted state could not be cleared"));
}

}  // namespace tovix
