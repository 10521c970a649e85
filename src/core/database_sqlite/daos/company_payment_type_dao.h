#pragma once

// The company's payment types, read by sequence (unnumbered first), then in stored order.

#include "core/database_sqlite/models/company_payment_type_snapshot.h"
#include "core/database_sqlite/stream.h"
#include "core/database_sqlite/tables/company_payment_type_table.h"

#include <QCoroTask>

namespace tovix {

class TovixSqliteDatabase;

class CompanyPaymentTypeDao {
public:
    explicit CompanyPaymentTypeDao(TovixSqliteDatabase& db) : db_(db) {}

    QCoro::Task<QList<CompanyPaymentTypeSnapshot>> getAll();
    Stream<QList<CompanyPaymentTypeSnapshot>> watchAll();
    // Every stored type goes and the list is stored; false (logged) when that failed.
    QCoro::Task<bool> replaceAll(QList<CompanyPaymentTypeSnapshot> types);
    QCoro::Task<void> putAll(QList<CompanyPaymentTypeSnapshot> types);
    QCoro::Task<void> clear();
    QCoro::Task<qint64> count();

    static QList<CompanyPaymentTypeSnapshot> getAll(sql::Session& s);
    static void putAll(sql::Session& s, const QList<CompanyPaymentTypeSnapshot>& types);
    static void clear(sql::Session& s);
    static CompanyPaymentTypeSnapshot snapshot(const CompanyPaymentTypeTableData& row);
    static CompanyPaymentTypeTableData row(const CompanyPaymentTypeSnapshot& type);

private:
    TovixSqliteDatabase& db_;
};

}  // namespace tovix
