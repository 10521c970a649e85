/*
 * Keeps persisted states as JSON text in memory and mirrors each change to the table through the
 * DAO. Reads are answered from the map alone; changes alter the map first and then start a
 * database task nobody waits for, so a failed task leaves map and table different until a later
 * write. The DAO is held by reference and must outlive the storage.
 */
#include "core/database_sqlite/sqlite_hydrated_storage.h"

#include "core/database_sqlite/daos/hydrated_state_dao.h"
#include "core/debugging/log.h"

namespace tovix {

namespace {
// Background writes: a failure is logged, the map already holds the value.
QCoro::Task<void> detached(QCoro::Task<void> task, QString what) {
    // Both parameters are taken by value, so the coroutine owns them after the caller has dropped
    // the returned task.
    try {
        co_await std::move(task);
    } catch (...) {
        Log::e(what, std::current_exception());
    }
}
}  // namespace

QCoro::Task<std::shared_ptr<SqliteHydratedStorage>> SqliteHydratedStorage::build(HydratedStateDao& dao) {
    // The constructor is private, which std::make_shared could not call.
    std::shared_ptr<SqliteHydratedStorage> storage(new SqliteHydratedStorage(dao));
    const auto rows = co_await dao.readAll();
    for (const auto& [key, value] : rows) storage->texts_.insert(key, value);
    co_return storage;
}

std::optional<Json> SqliteHydratedStorage::read(const QString& key) {
    auto it = texts_.constFind(key);
    if (it == texts_.constEnd()) return std::nullopt;
    // The last argument turns parse exceptions off: broken text gives a discarded value, is
    // removed from map and table, and reads as absent.
    Json parsed = Json::parse(it->toStdString(), nullptr, false);
    if (parsed.is_discarded()) {
        texts_.erase(it);
        detached(dao_.deleteByKey(key), QStringLiteral("Persisted state could not be deleted"));
        return std::nullopt;
    }
    return parsed;
}

void SqliteHydratedStorage::write(const QString& key, const Json& value) {
    // Serialising comes first, so if it throws, the map still holds the old text.
    const QString text = QString::fromStdString(value.dump());
    texts_.insert(key, text);
    detached(dao_.put(key, text), QStringLiteral("Persisted state could not be stored"));
}

void SqliteHydratedStorage::remove(const QString& key) {
    texts_.remove(key);
    detached(dao_.deleteByKey(key), QStringLiteral("Persisted state could not be deleted"));
}

void SqliteHydratedStorage::clear() {
    texts_.clear();
    detached(dao_.deleteAll(), QStringLiteral("Persisted states could not be deleted"));
}

}  // namespace tovix
