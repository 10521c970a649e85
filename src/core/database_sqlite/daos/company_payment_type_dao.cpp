/*
 * Maps payment types between snapshots and rows, and reads and writes them through static methods
 * shared by the asynchronous ones. getAll() on a session backs both the single read and the
 * stream, so both give the same order. Writing goes through putAll(), which filters the list
 * before storing it.
 */
#include "core/database_sqlite/daos/company_payment_type_dao.h"

#include "core/database_sqlite/daos/company_store_sql.h"
#include "core/database_sqlite/tovix_sqlite_database.h"

namespace tovix {

using namespace company_store;

CompanyPaymentTypeSnapshot CompanyPaymentTypeDao::snapshot(const CompanyPaymentTypeTableData& r) {
    std::optional<PaymentTypeSnapshot> base;
    // The nested payment type is flattened into two columns. Either one being set restores it, so
    // a name without an id still gives a payment type; with both null it is absent.
    if (r.paymentTypeId || r.paymentTypeName) base = PaymentTypeSnapshot{r.paymentTypeId, r.paymentTypeName};
    return CompanyPaymentTypeSnapshot{r.id, r.companyId, base, r.token, r.name, r.isCashPaymentType, r.sequence, r.dontShowInMakePayment,
                                      r.isEditable};
}

CompanyPaymentTypeTableData CompanyPaymentTypeDao::row(const CompanyPaymentTypeSnapshot& t) {
    // An absent id becomes empty text here. putAll() has already dropped such types, so it does
    // not write a row with an empty id; a new caller of row() must do its own check.
    return CompanyPaymentTypeTableData{t.id.value_or(QString()),
                                       t.companyId,
                                       t.paymentType ? t.paymentType->id : std::nullopt,
                                       t.paymentType ? t.paymentType->name : std::nullopt,
                                       t.token,
                                       t.name,
                                       t.isCashPaymentType,
                                       t.sequence,
                                       t.dontShowInMakePayment,
                                       t.isEditable};
}

QList<CompanyPaymentTypeSnapshot> CompanyPaymentTypeDao::getAll(sql::Session& s) {
    QList<CompanyPaymentTypeSnapshot> out;
    // SQLite sorts nulls first in ascending order, and the rowid settles ties: sequences 2, null,
    // 1, 1 are read as null, 1, 1, 2, with the two ones in stored order.
    for (const auto& r : CompanyPaymentTypeTable::select(s, "ORDER BY \"sequence\" ASC, rowid ASC")) out.push_back(snapshot(r));
    return out;
}

void CompanyPaymentTypeDao::putAll(sql::Session& s, const QList<CompanyPaymentTypeSnapshot>& types) {
    QList<CompanyPaymentTypeSnapshot> withId;
    for (const auto& t : types) {
        // Types with a missing or empty id are skipped without an error. Otherwise they would all
        // be written under the same empty id.
        if (hasText(t.id)) withId.push_back(t);
    }
    // Of several types with the same id the first in the list is stored and the later ones are
    // ignored.
    for (const auto& t : keepFirstPerKey(withId, [](const CompanyPaymentTypeSnapshot& x) { return x.id; })) {
        CompanyPaymentTypeTable::upsert(s, CompanyPaymentTypeTable::toCompanion(row(t)));
    }
}

void CompanyPaymentTypeDao::clear(sql::Session& s) { CompanyPaymentTypeTable::deleteAll(s); }

QCoro::Task<QList<CompanyPaymentTypeSnapshot>> CompanyPaymentTypeDao::getAll() {
    auto body = [](sql::Session& s) { return getAll(s); };
    co_return co_await db_.run(std::move(body));
}

Stream<QList<CompanyPaymentTypeSnapshot>> CompanyPaymentTypeDao::watchAll() {
    TovixSqliteDatabase* db = &db_;
    return watchReads<QList<CompanyPaymentTypeSnapshot>>(db_, {QStringLiteral("company_payment_types")},
                                                         [db]() { return db->run([](sql::Session& s) { return getAll(s); }); });
}

QCoro::Task<bool> CompanyPaymentTypeDao::replaceAll(QList<CompanyPaymentTypeSnapshot> types) {
    std::exception_ptr failure;
    try {
        auto writing = db_.transaction([types](sql::Session& s) {
            // The clear is undone if storing fails. A list that is empty, or in which no type has
            // an id, still succeeds: the table ends up empty and the result is true.
            clear(s);
            putAll(s, types);
        });
        co_await std::move(writing);
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    Log::e(QStringLiteral("replace paymentTypes error"), failure);
    co_return false;
}

QCoro::Task<void> CompanyPaymentTypeDao::putAll(QList<CompanyPaymentTypeSnapshot> types) {
    // Unlike replaceAll(), types not in the list stay. The transaction makes the whole list go in
    // or none of it.
    auto writing = db_.transaction([types](sql::Session& s) { putAll(s, types); });
    co_await std::move(writing);
}

QCoro::Task<void> CompanyPaymentTypeDao::clear() {
    // A single delete needs no transaction around it.
    auto clearing = db_.run([](sql::Session& s) { clear(s); });
    co_await std::move(clearing);
}

QCoro::Task<qint64> CompanyPaymentTypeDao::count() {
    auto counting = db_.run([](sql::Session& s) { return countRows<CompanyPaymentTypeTable>(s); });
    co_return co_await std::move(counting);
}

}  // namespace tovix
