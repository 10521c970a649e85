/*
 * Stores key and value texts straight in the table, with no copy in memory, so each read sees what
 * the database holds. Every method hands one job to the database's `run` and finishes after it.
 */
#include "core/database_sqlite/daos/hydrated_state_dao.h"

#include "core/database_sqlite/tovix_sqlite_database.h"

namespace tovix {

QCoro::Task<QList<QPair<QString, QString>>> HydratedStateDao::readAll() {
    auto body = [](sql::Session& s) {
        QList<QPair<QString, QString>> out;
        for (auto& row : HydratedStateTable::select(s)) out.push_back({row.key, row.value});
        return out;
    };
    co_return co_await db_.run(std::move(body));
}

QCoro::Task<void> HydratedStateDao::put(QString key, QString value) {
    // The job owns copies of both texts, since it runs apart from this call.
    auto body = [key, value](sql::Session& s) {
        HydratedStateTableCompanion c;
        c.set(&HydratedStateTableData::key, key).set(&HydratedStateTableData::value, value);
        HydratedStateTable::upsert(s, c);
    };
    co_await db_.run(std::move(body));
}

QCoro::Task<void> HydratedStateDao::deleteByKey(QString key) {
    // A key that isn't stored matches no row, and the call still succeeds.
    auto body = [key](sql::Session& s) { HydratedStateTable::deleteWhere(s, "\"key\" = ?", key); };
    co_await db_.run(std::move(body));
}

QCoro::Task<void> HydratedStateDao::deleteAll() {
    co_await db_.run([](sql::Session& s) { HydratedStateTable::deleteAll(s); });
}

}  // namespace tovix
