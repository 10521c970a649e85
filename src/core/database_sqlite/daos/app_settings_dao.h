#pragma once

// The device's preferences in the row "default"; each read falls back to the column default
// while the row does not exist, each write upserts only its own column.

#include "core/database_sqlite/stream.h"
#include "core/database_sqlite/tables/app_settings_table.h"

#include <QCoroTask>

namespace tovix {

class TovixSqliteDatabase;

class AppSettingsDao {
public:
    explicit AppSettingsDao(TovixSqliteDatabase& db) : db_(db) {}

    QCoro::Task<bool> readScaleWeight();
    QCoro::Task<QString> readLocaleCode();
    QCoro::Task<QString> readPrinterType();
    QCoro::Task<std::optional<QString>> readPriceTagId();
    QCoro::Task<QString> readPriceTagQuantityMode();
    // The language code now and after every change of the table ("ru" without a row); a change
    // of another column gives the unchanged code again.
    Stream<QString> watchLocaleCode();

    QCoro::Task<void> writeReadScaleWeight(bool value);
    QCoro::Task<void> writeLocaleCode(QString value);
    QCoro::Task<void> writePrinterType(QString value);
    QCoro::Task<void> writePriceTagId(std::optional<QString> value);
    QCoro::Task<void> writePriceTagQuantityMode(QString value);

    // The row, or the defaults when it was never written (on the database thread).
    static AppSettingsTableData readRow(sql::Session& s);

private:
    QCoro::Task<AppSettingsTableData> row();
    QCoro::Task<void> upsert(AppSettingsTableCompanion companion);
    template <class Member, class Value>
    QCoro::Task<void> writeOwnColumn(Member member, Value value);
    TovixSqliteDatabase& db_;
};

}  // namespace tovix
