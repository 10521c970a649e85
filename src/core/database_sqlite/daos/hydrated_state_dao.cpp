#include "core/database_sqlite/daos/hydrated_state_dao.h"

#include "core/database_sqlite/tovix_sqlite_database.h"

namespace tovix {

QCoro::Task<QList<QPair<QString, QString>>> HydratedStateDao::readAll() {
    co_return co_await db_.run([](sql::Session& s) {
        QList<QPair<QString, QString>> out;
        for (auto& row : HydratedStateTable::select(s)) out.push_back({row.key, row.value});
        return out;
    });
}

QCoro::Task<void> HydratedStateDao::put(QString key, QString value) {
    co_await db_.run([key, value](sql::Session& s) {
        HydratedStateTableCompanion c;
        c.set(&HydratedStateTableData::key, key).set(&HydratedStateTableData::value, value);
        HydratedStateTable::upsert(s, c);
    });
}

QCoro::Task<void> HydratedStateDao::deleteByKey(QString key) {
    co_await db_.run([key](sql::Session& s) { HydratedStateTable::deleteWhere(s, "\"key\" = ?", key); });
}

QCoro::Task<void> HydratedStateDao::deleteAll() {
    co_await db_.run([](sql::Session& s) { HydratedStateTable::deleteAll(s); });
}

}  // namespace tovix
