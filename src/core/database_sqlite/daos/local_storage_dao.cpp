/*
 * Mirrors a key-value table in memory. `initialize` loads the copy, after which `read` and `keys`
 * answer from it without a query. `write` and `remove` go one after another through `chain_`,
 * changing the table first and the copy second. `watch` queries the table itself, and `replaceAll`
 * fills it before the copy is loaded.
 */
#include "core/database_sqlite/daos/local_storage_dao.h"

#include "core/database_sqlite/query_helpers.h"
#include "core/database_sqlite/tovix_sqlite_database.h"

namespace tovix {

namespace {
const char* const kNotReady = "LocalStorageDao must be initialized before use";
}

LocalStorageDao::LocalStorageDao(TovixSqliteDatabase& db) : db_(db) {}

bool LocalStorageDao::isSessionTokenKey(const QString& key) {
    return key == QLatin1String("tovixAccessToken") || key == QLatin1String("tovixRefreshToken");
}

void LocalStorageDao::checkReady() const {
    if (!ready_.load()) throw StateError(kNotReady);
}

QCoro::Task<void> LocalStorageDao::initialize() {
    // Queued writes finish first, so the rows read next include them and a late one can't be lost
    // from the copy.
    co_await chain_.drain();
    auto rows = co_await db_.run([](sql::Session& s) { return LocalStorageTable::select(s); });
    order_.clear();
    values_.clear();
    for (const auto& row : rows) {
        if (!values_.contains(row.key)) order_.push_back(row.key);
        values_.insert(row.key, row.value);
    }
    // Set last: if the select throws on a first load, `read` and `keys` still refuse to answer.
    ready_.store(true);
}

std::optional<QString> LocalStorageDao::read(const QString& key) const {
    checkReady();
    auto it = values_.constFind(key);
    if (it == values_.constEnd()) return std::nullopt;
    return *it;
}

QStringList LocalStorageDao::keys() const {
    checkReady();
    return order_;
}

QCoro::Task<void> LocalStorageDao::write(QString key, QString value) {
    std::function<QCoro::Task<void>()> action = [this, key, value]() -> QCoro::Task<void> {
        // Checked when the action runs, not when it is queued.
        checkReady();
        if (isSessionTokenKey(key)) throw std::invalid_argument("session tokens are kept in secure storage, not in local_storage");
        auto body = [key, value](sql::Session& s) { LocalStorageTable::upsert(s, LocalStorageTableData{key, value}); };
        co_await db_.run(std::move(body));
        // Reached only after the table write succeeded, so a failed one leaves the copy as it was.
        // A rewritten key keeps its place: with a, b stored, writing a again leaves a, b, while
        // removing and rewriting it gives b, a.
        if (!values_.contains(key)) order_.push_back(key);
        values_.insert(key, value);
    };
    co_await chain_.enqueue<void>(std::move(action));
}

QCoro::Task<void> LocalStorageDao::remove(QString key) {
    std::function<QCoro::Task<void>()> action = [this, key]() -> QCoro::Task<void> {
        checkReady();
        auto body = [key](sql::Session& s) { LocalStorageTable::deleteWhere(s, "\"key\" = ?", key); };
        co_await db_.run(std::move(body));
        if (values_.remove(key)) order_.removeOne(key);
    };
    co_await chain_.enqueue<void>(std::move(action));
}

Stream<std::optional<QString>> LocalStorageDao::watch(QString key) {
    // The reading lambda captures this pointer rather than `this`, so it depends on the database's
    // lifetime, not the DAO's.
    TovixSqliteDatabase* db = &db_;
    return watchReads<std::optional<QString>>(db_, {QString::fromUtf8(LocalStorageTable::kName)},
                                              [db, key]() {
                                                  return db->run([key](sql::Session& s) -> std::optional<QString> {
                                                      auto row = LocalStorageTable::selectOne(s, "WHERE \"key\" = ?", key);
                                                      if (!row) return std::nullopt;
                                                      return row->value;
                                                  });
                                              })
        .distinct();
}

void LocalStorageDao::replaceAll(sql::Session& s, const QList<QPair<QString, QString>>& entries) {
    // This changes the table alone; after `initialize` the copy would go on answering with the old
    // entries.
    if (ready_.load()) throw StateError("LocalStorageDao.replaceAll runs before initialize");
    LocalStorageTable::deleteAll(s);
    QList<LocalStorageTableData> rows;
    rows.reserve(entries.size());
    for (const auto& [k, v] : entries) rows.push_back({k, v});
    // With a key given twice the later entry wins: (a, 1), (a, 2) leaves a = 2.
    LocalStorageTable::insertAll(s, rows, sql::InsertMode::InsertOrReplace);
}

QCoro::Task<void> LocalStorageDao::replaceAll(QList<QPair<QString, QString>> entries) {
    // Refuses early, before a job is queued; the overload called in the job checks again, as
    // `initialize` may have finished meanwhile.
    if (ready_.load()) throw StateError("LocalStorageDao.replaceAll runs before initialize");
    auto body = [this, entries](sql::Session& s) { replaceAll(s, entries); };
    co_await db_.run(std::move(body));
}

}  // namespace tovix
