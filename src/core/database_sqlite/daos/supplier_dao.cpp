/*
 * Stores suppliers in two tables, one row per supplier and one per phone number, and joins them
 * again when reading. The functions that take a session do the SQL inside a transaction; the
 * coroutine overloads hand them to db_.run and await the result. Both tables are read back by
 * rowid, which gives suppliers and phone numbers a stable order. Watching names both tables, so a
 * change to phone numbers alone also counts.
 */
#include "core/database_sqlite/daos/catalogue_reference_daos.h"

#include "core/database_sqlite/daos/product_dao_sql.h"
#include "core/database_sqlite/tovix_sqlite_database.h"

#include <QHash>

namespace tovix {

SupplierTableData SupplierDao::row(const SupplierSnapshot& p) {
    return SupplierTableData{p.id, p.externalId, p.companyId,
                             p.name, p.debtValue, p.totalPurchasePrice,
                             p.totalPaidPurchasePrice, p.totalPurchaseMeasurementValue, p.balance};
}

QList<SupplierSnapshot> SupplierDao::getAll(sql::Session& s) {
    return s.transaction([](sql::Session& tx) {
        const auto rows = SupplierTable::select(tx, "ORDER BY rowid");
        // Phones are grouped by supplier id in one pass, so a full read takes two selects however
        // many suppliers there are. A supplier without phones gets an empty list from
        // phones.value().
        QHash<QString, QList<QString>> phones;
        for (const auto& p : SupplierPhoneNumberTable::select(tx, "ORDER BY rowid")) phones[p.supplierId].push_back(p.phoneNumber);
        QList<SupplierSnapshot> out;
        out.reserve(rows.size());
        for (const auto& r : rows) {
            out.push_back(SupplierSnapshot{r.id, r.externalId, r.companyId, r.name, r.debtValue, r.totalPurchasePrice, r.totalPaidPurchasePrice,
                                           r.totalPurchaseMeasurementValue, phones.value(r.id), r.balance});
        }
        return out;
    });
}

void SupplierDao::putAll(sql::Session& s, const QList<SupplierSnapshot>& given) {
    s.transaction([&given](sql::Session& tx) {
        // Ids are unique from here on: of two entries with the id "7", the first is written and
        // the second dropped.
        const auto suppliers = keepFirstPerKey(given, [](const SupplierSnapshot& p) { return std::optional<QString>(p.id); });
        if (suppliers.isEmpty()) return;
        QStringList ids;
        ids.reserve(suppliers.size());
        for (const auto& p : suppliers) ids.push_back(p.id);
        // Old phones go first, so numbers absent from the new snapshot do not survive: stored 1, 2
        // and given 2, 3 ends as 2, 3.
        for (const QStringList& chunk : splitIntoSqlChunks(ids)) product_sql::deleteIn<SupplierPhoneNumberTable>(tx, "supplier_id", chunk);
        tx.noteWrite(SupplierPhoneNumberTable::kName);

        QList<SupplierTableData> rows;
        QList<SupplierPhoneNumberTableData> phones;
        rows.reserve(suppliers.size());
        for (const auto& p : suppliers) {
            rows.push_back(row(p));
            // Starts empty for each supplier: 1, 2, 1 becomes 1, 2 in that order, while two
            // suppliers may still share a number.
            QSet<QString> seen;
            for (const auto& number : p.phoneNumbers) {
                if (!seen.contains(number)) {
                    seen.insert(number);
                    phones.push_back({p.id, number});
                }
            }
        }
        // Updated in place, so the phone rows are not cascaded away and the rowid stays.
        SupplierTable::insertAll(tx, rows, sql::InsertMode::Upsert);
        // Comes after the suppliers, because phone rows refer to them by supplier_id.
        SupplierPhoneNumberTable::insertAll(tx, phones, sql::InsertMode::InsertOrReplace);
    });
}

void SupplierDao::clear(sql::Session& s) {
    s.transaction([](sql::Session& tx) {
        SupplierPhoneNumberTable::deleteAll(tx);
        SupplierTable::deleteAll(tx);
    });
}

QCoro::Task<QList<SupplierSnapshot>> SupplierDao::getAll() {
    auto body = [](sql::Session& s) { return getAll(s); };
    auto reading = db_.run(std::move(body));
    co_return co_await std::move(reading);
}

Stream<QList<SupplierSnapshot>> SupplierDao::watchAll() {
    TovixSqliteDatabase* db = &db_;
    // Captures the database pointer and not the DAO, so later reads need the database alive but
    // not this object.
    std::function<QCoro::Task<QList<SupplierSnapshot>>()> read = [db]() {
        return db->run([](sql::Session& s) { return getAll(s); });
    };
    return watchReads<QList<SupplierSnapshot>>(
        db_, {QString::fromLatin1(SupplierTable::kName), QString::fromLatin1(SupplierPhoneNumberTable::kName)}, read);
}

QCoro::Task<void> SupplierDao::put(SupplierSnapshot supplier) {
    auto writing = putAll({std::move(supplier)});
    co_await std::move(writing);
}

QCoro::Task<void> SupplierDao::putAll(QList<SupplierSnapshot> suppliers) {
    auto body = [suppliers](sql::Session& s) { putAll(s, suppliers); };
    auto writing = db_.run(std::move(body));
    co_await std::move(writing);
}

QCoro::Task<void> SupplierDao::clear() {
    auto body = [](sql::Session& s) { clear(s); };
    auto clearing = db_.run(std::move(body));
    co_await std::move(clearing);
}

}  // namespace tovix
