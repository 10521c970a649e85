#pragma once

// The catalogue's reference books: suppliers (with phone numbers), brands, measurement units and
// product characteristics. Writes insert or update by id and never remove what a list leaves
// out; reads come in the order of first insertion.

#include "core/database_sqlite/models/catalogue_reference_snapshots.h"
#include "core/database_sqlite/session.h"
#include "core/database_sqlite/stream.h"
#include "core/database_sqlite/tables/catalog_reference_tables.h"

#include <QCoroTask>

namespace tovix {

class TovixSqliteDatabase;

class SupplierDao {
public:
    explicit SupplierDao(TovixSqliteDatabase& db) : db_(db) {}

    QCoro::Task<QList<SupplierSnapshot>> getAll();
    // getAll now and after every committed change of the suppliers or their phone numbers.
    Stream<QList<SupplierSnapshot>> watchAll();
    QCoro::Task<void> put(SupplierSnapshot supplier);
    // The first snapshot of each id wins; its phone numbers replace the stored ones.
    QCoro::Task<void> putAll(QList<SupplierSnapshot> suppliers);
    QCoro::Task<void> clear();

    static QList<SupplierSnapshot> getAll(sql::Session& s);
    static void putAll(sql::Session& s, const QList<SupplierSnapshot>& suppliers);
    static void clear(sql::Session& s);
    static SupplierTableData row(const SupplierSnapshot& supplier);

private:
    TovixSqliteDatabase& db_;
};

class BrandDao {
public:
    explicit BrandDao(TovixSqliteDatabase& db) : db_(db) {}

    QCoro::Task<QList<BrandSnapshot>> getAll();
    // The first snapshot of each id wins; every column is overwritten, a missing logo included.
    QCoro::Task<void> putAll(QList<BrandSnapshot> brands);
    QCoro::Task<void> clear();

    static QList<BrandSnapshot> getAll(sql::Session& s);
    static void putAll(sql::Session& s, const QList<BrandSnapshot>& brands);
    static void clear(sql::Session& s);

private:
    TovixSqliteDatabase& db_;
};

class MeasurementUnitDao {
public:
    explicit MeasurementUnitDao(TovixSqliteDatabase& db) : db_(db) {}

    QCoro::Task<QList<MeasurementUnitSnapshot>> getAll();
    QCoro::Task<void> putAll(QList<MeasurementUnitSnapshot> units);
    QCoro::Task<void> clear();

    static QList<MeasurementUnitSnapshot> getAll(sql::Session& s);
    static void putAll(sql::Session& s, const QList<MeasurementUnitSnapshot>& units);
    static void clear(sql::Session& s);

private:
    TovixSqliteDatabase& db_;
};

class ProductCharacteristicDao {
public:
    explicit ProductCharacteristicDao(TovixSqliteDatabase& db) : db_(db) {}

    QCoro::Task<QList<ProductCharacteristicSnapshot>> getAll();
    QCoro::Task<void> putAll(QList<ProductCharacteristicSnapshot> characteristics);
    QCoro::Task<void> clear();

    static QList<ProductCharacteristicSnapshot> getAll(sql::Session& s);
    static void putAll(sql::Session& s, const QList<ProductCharacteristicSnapshot>& characteristics);
    static void clear(sql::Session& s);
    static ProductCharacteristicTableData row(const ProductCharacteristicSnapshot& characteristic);
    static ProductCharacteristicSnapshot snapshot(const ProductCharacteristicTableData& row);

private:
    TovixSqliteDatabase& db_;
};

}  // namespace tovix
