#pragma once

// The company's currency settings: one parent row per company with its rates and supply
// currencies. Readers see the settings stored first.

#include "core/database_sqlite/models/company_currency_snapshot.h"
#include "core/database_sqlite/stream.h"
#include "core/database_sqlite/tables/company_currency_tables.h"

#include <QCoroTask>

namespace tovix {

class TovixSqliteDatabase;

class CompanyCurrencyDao {
public:
    explicit CompanyCurrencyDao(TovixSqliteDatabase& db) : db_(db) {}

    // The first-stored settings; a failure is logged and rethrown.
    QCoro::Task<std::optional<CompanyCurrencySnapshot>> find();
    // The settings now and after each change; failures are logged and skipped, and nothing is
    // emitted while none are stored.
    Stream<CompanyCurrencySnapshot> watch();
    // Only this snapshot's settings remain; false (logged) when the write failed.
    QCoro::Task<bool> replace(CompanyCurrencySnapshot settings);
    // Writes these companies' settings; other companies' stay.
    QCoro::Task<void> putAll(QList<CompanyCurrencySnapshot> settings);
    QCoro::Task<void> clear();
    QCoro::Task<qint64> count();

    static std::optional<CompanyCurrencySnapshot> first(sql::Session& s);
    static void putAll(sql::Session& s, const QList<CompanyCurrencySnapshot>& settings);
    static void deleteAll(sql::Session& s);

private:
    TovixSqliteDatabase& db_;
};

}  // namespace tovix
