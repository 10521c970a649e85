/*
 * Reads, upserts and clears three reference tables: brands, measurement units and product
 * characteristics. Each kind has the same operations twice: a form taking a session, which does
 * the work and can join a caller's transaction, and a Task form, which runs that one through the
 * database's run(). Rows pass through a pair of mapping functions on their way in and out, and two
 * shared templates do the writing and the reading. putAll removes nothing, so a row missing from
 * the given list stays until clear().
 */
#include "core/database_sqlite/daos/catalogue_reference_daos.h"

#include "core/database_sqlite/query_helpers.h"
#include "core/database_sqlite/tovix_sqlite_database.h"

namespace tovix {

namespace {

// The first snapshot of each id, upserted over every column in one batch (a unit of its own,
// or part of the caller's transaction).
template <class Table, class Snapshot, class ToRow>
void upsertFirstPerId(sql::Session& s, const QList<Snapshot>& given, ToRow toRow) {
    // An upsert lets a later row overwrite an earlier one, so repeats are dropped first to let the
    // first win: ids a, b, a give two rows, with a as it first came.
    const auto kept = keepFirstPerKey(given, [](const Snapshot& x) { return std::optional<QString>(x.id); });
    // An empty list leaves the table as it is; it does not mean "no rows any more".
    if (kept.isEmpty()) return;
    QList<typename Table::Row> rows;
    rows.reserve(kept.size());
    for (const auto& x : kept) rows.push_back(toRow(x));
    // One transaction for the whole batch: a row that fails takes the others back with it.
    s.transaction([&rows](sql::Session& tx) { Table::insertAll(tx, rows, sql::InsertMode::Upsert); });
}

// Sorted by rowid because SQLite promises no order without an ORDER BY, and callers would
// otherwise see the list shuffle between reads.
template <class Table, class Snapshot, class ToSnapshot>
QList<Snapshot> allInOrder(sql::Session& s, ToSnapshot toSnapshot) {
    QList<Snapshot> out;
    for (const auto& r : Table::select(s, "ORDER BY rowid")) out.push_back(toSnapshot(r));
    return out;
}

// The mappings fill their structs by position, so the order here must follow the field order of
// the struct; two neighbours of one type swapped would still compile and land in each other's
// column.
BrandTableData brandRow(const BrandSnapshot& b) { return {b.id, b.name, b.companyId, b.logo}; }
BrandSnapshot brandSnapshot(const BrandTableData& r) { return {r.id, r.name, r.companyId, r.logo}; }
MeasurementUnitTableData unitRow(const MeasurementUnitSnapshot& u) {
    return {u.id, u.name, u.companyId, u.shortName, u.precision, u.isEditable, u.isDefault};
}
MeasurementUnitSnapshot unitSnapshot(const MeasurementUnitTableData& r) {
    return {r.id, r.name, r.companyId, r.shortName, r.precision, r.isEditable, r.isDefault};
}

// Runs `body` on the database and hands on its result. `body` is taken by value, so it lives in
// the coroutine's own frame and not in the caller's; R is named by the caller and may be void.
template <class R, class F>
QCoro::Task<R> onDatabase(TovixSqliteDatabase& db, F body) {
    auto running = db.run(std::move(body));
    co_return co_await std::move(running);
}

}  // namespace

// ---- brands ----

QList<BrandSnapshot> BrandDao::getAll(sql::Session& s) { return allInOrder<BrandTable, BrandSnapshot>(s, &brandSnapshot); }
void BrandDao::putAll(sql::Session& s, const QList<BrandSnapshot>& brands) { upsertFirstPerId<BrandTable>(s, brands, &brandRow); }
void BrandDao::clear(sql::Session& s) { BrandTable::deleteAll(s); }

QCoro::Task<QList<BrandSnapshot>> BrandDao::getAll() {
    return onDatabase<QList<BrandSnapshot>>(db_, [](sql::Session& s) { return getAll(s); });
}
QCoro::Task<void> BrandDao::putAll(QList<BrandSnapshot> brands) {
    // The list is captured by value, since the body may run after this function has returned and
    // its parameter is gone.
    return onDatabase<void>(db_, [brands](sql::Session& s) { putAll(s, brands); });
}
QCoro::Task<void> BrandDao::clear() {
    return onDatabase<void>(db_, [](sql::Session& s) { clear(s); });
}

// ---- measurement units ----

QList<MeasurementUnitSnapshot> MeasurementUnitDao::getAll(sql::Session& s) {
    return allInOrder<MeasurementUnitTable, MeasurementUnitSnapshot>(s, &unitSnapshot);
}
void MeasurementUnitDao::putAll(sql::Session& s, const QList<MeasurementUnitSnapshot>& units) {
    upsertFirstPerId<MeasurementUnitTable>(s, units, &unitRow);
}
void MeasurementUnitDao::clear(sql::Session& s) { MeasurementUnitTable::deleteAll(s); }

QCoro::Task<QList<MeasurementUnitSnapshot>> MeasurementUnitDao::getAll() {
    return onDatabase<QList<MeasurementUnitSnapshot>>(db_, [](sql::Session& s) { return getAll(s); });
}
QCoro::Task<void> MeasurementUnitDao::putAll(QList<MeasurementUnitSnapshot> units) {
    return onDatabase<void>(db_, [units](sql::Session& s) { putAll(s, units); });
}
QCoro::Task<void> MeasurementUnitDao::clear() {
    return onDatabase<void>(db_, [](sql::Session& s) { clear(s); });
}

// ---- product characteristics ----

ProductCharacteristicTableData ProductCharacteristicDao::row(const ProductCharacteristicSnapshot& c) {
    // Ten values by position, several flags side by side: a new column has to go in at the same
    // place here, in snapshot() and in both structs.
    return {c.id, c.companyId, c.name, c.systemName, c.isEditable, c.visibleWhenDeleted, c.isDeletable, c.isDynamic, c.type, c.deletedAt};
}
ProductCharacteristicSnapshot ProductCharacteristicDao::snapshot(const ProductCharacteristicTableData& r) {
    return {r.id, r.companyId, r.name, r.systemName, r.isEditable, r.visibleWhenDeleted, r.isDeletable, r.isDynamic, r.type, r.deletedAt};
}

QList<ProductCharacteristicSnapshot> ProductCharacteristicDao::getAll(sql::Session& s) {
    return allInOrder<ProductCharacteristicTable, ProductCharacteristicSnapshot>(s, &ProductCharacteristicDao::snapshot);
}
void ProductCharacteristicDao::putAll(sql::Session& s, const QList<ProductCharacteristicSnapshot>& characteristics) {
    upsertFirstPerId<ProductCharacteristicTable>(s, characteristics, &ProductCharacteristicDao::row);
}
void ProductCharacteristicDao::clear(sql::Session& s) { ProductCharacteristicTable::deleteAll(s); }

QCoro::Task<QList<ProductCharacteristicSnapshot>> ProductCharacteristicDao::getAll() {
    // The lambda captures no `this`, so the call inside resolves to the static overload and the
    // body does not depend on the DAO object still being there.
    return onDatabase<QList<ProductCharacteristicSnapshot>>(db_, [](sql::Session& s) { return getAll(s); });
}
QCoro::Task<void> ProductCharacteristicDao::putAll(QList<ProductCharacteristicSnapshot> characteristics) {
    return onDatabase<void>(db_, [characteristics](sql::Session& s) { putAll(s, characteristics); });
}
QCoro::Task<void> ProductCharacteristicDao::clear() {
    return onDatabase<void>(db_, [](sql::Session& s) { clear(s); });
}

}  // namespace tovix
