/*
 * The builders fill plain structs, the fixture opens a fresh database for each test, and its
 * helpers write through the DAO and read back either raw table rows or whole products.
 */
#pragma once

// A main database on a temporary file with the product store, and small builders of products.

#include "../database_fixture.h"

#include "core/database_sqlite/daos/catalogue_daos.h"
#include "core/database_sqlite/query_helpers.h"

namespace tovix::test {

// An empty name or barcode stays unset rather than becoming an empty string, so product("p")
// carries only its id.
inline ProductSnapshot product(const QString& id, const QString& name = {}, const QString& barcode = {}) {
    ProductSnapshot s;
    s.product.id = id;
    if (!name.isEmpty()) s.product.name = name;
    if (!barcode.isEmpty()) s.product.barcode = barcode;
    return s;
}

// No product id is set here, as the write fills it in; stock("s1", 5) means 5 active and 0 in
// total.
inline ProductShopStockTableData stock(const std::optional<QString>& shopId, double active, double total = 0) {
    ProductShopStockTableData s;
    s.shopId = shopId;
    s.totalActiveMeasurementValue = active;
    s.totalMeasurementValue = total;
    return s;
}

// An omitted price stays absent, which is distinct from a price of 0.
inline ProductShopPriceTableData price(const std::optional<QString>& shopId, std::optional<double> retail = std::nullopt,
                                       std::optional<double> supply = std::nullopt) {
    ProductShopPriceTableData p;
    p.shopId = shopId;
    p.retailPrice = retail;
    p.supplyPrice = supply;
    return p;
}

// Gives the expected value for a read-back comparison: only the product's own row is normalised,
// child lists stay as given.
inline ProductSnapshot normalisedSnapshot(ProductSnapshot s) {
    s.product = ProductDao::normalised(s.product);
    return s;
}

class ProductStoreTest : public DatabaseTest {
protected:
    void SetUp() override {
        db = openDb();
        dao = &productDaoOf(*db);
        search = &productSearchDaoOf(*db);
    }
    void TearDown() override { closeDb(db); }

    // A failed assertion here ends only this helper, and the calling test runs on.
    void store(const QList<ProductSnapshot>& snapshots) {
        ASSERT_TRUE(runTask(dao->importAll(snapshots)));
    }
    // A caller's own tail replaces the default whole, rowid ordering included.
    template <class T>
    QList<typename T::Row> rows(const char* tail = "ORDER BY rowid") {
        return onDb(*db, [tail](sql::Session& s) { return T::select(s, tail); });
    }
    std::optional<ProductSnapshot> stored(const QString& id) { return runTask(dao->find(id)); }
    QStringList idsOf(const QList<ProductSnapshot>& list) {
        QStringList out;
        for (const auto& p : list) out.push_back(p.product.id);
        return out;
    }

    std::shared_ptr<TovixSqliteDatabase> db;
    // Both pointers are taken from db, so a test that reopens it must fetch them again.
    ProductDao* dao = nullptr;
    ProductSearchDao* search = nullptr;
};

}  // namespace tovix::test
