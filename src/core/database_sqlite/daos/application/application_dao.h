#pragma once

// The vendor's catalogue of applications and whether the company has each one active.

#include "core/database_sqlite/stream.h"
#include "core/database_sqlite/tables/application_table.h"

#include <QCoroTask>

namespace tovix {

class TovixSqliteDatabase;

class ApplicationDao {
public:
    static constexpr const char* kLabelScaleApplicationId = "b1ab72a1-1327-449f-b669-3ac34cfcadd2";
    static constexpr const char* kEposApplicationId = "dd2462f2-099d-49be-be54-830bd06212ba";

    explicit ApplicationDao(TovixSqliteDatabase& db) : db_(db) {}

    // The label-scale integration's row.
    QCoro::Task<std::optional<ApplicationTableData>> get();
    QCoro::Task<QList<ApplicationTableData>> getAll();
    Stream<QList<ApplicationTableData>> watchAll();
    // Every row goes and the given ones are inserted (every column, nulls included) in one
    // transaction; true when the table then holds as many rows as were given.
    QCoro::Task<bool> replaceAll(QList<ApplicationTableData> applications);
    QCoro::Task<void> clear();

    static void deleteAll(sql::Session& s);
    static qint64 countAll(sql::Session& s);
    // True while `applications` holds the row of `id` with the status 1.
    static bool isActive(const QList<ApplicationTableData>& applications, const QString& id);

private:
    TovixSqliteDatabase& db_;
};

}  // namespace tovix
