#pragma once

// Persisted controller states as JSON texts by key; the DAO never looks inside them.

#include "core/database_sqlite/tables/hydrated_state_table.h"

#include <QCoroTask>
#include <QList>
#include <QPair>

namespace tovix {

class TovixSqliteDatabase;

class HydratedStateDao {
public:
    explicit HydratedStateDao(TovixSqliteDatabase& db) : db_(db) {}

    // Every row, key to value, in the order the rows came back.
    QCoro::Task<QList<QPair<QString, QString>>> readAll();
    QCoro::Task<void> put(QString key, QString value);
    QCoro::Task<void> deleteByKey(QString key);
    QCoro::Task<void> deleteAll();

private:
    TovixSqliteDatabase& db_;
};

}  // namespace tovix
