/*
 * Sets up a goods-receipt repository for each test and offers short helpers to fill and read its
 * database. SetUp opens the database, creates the DAOs and the intent factory and builds the
 * repository from them last; TearDown lets go of them in the opposite direction before closing the
 * database. Clocks and ids are fixed or counted, so tests can compare exact values. Helpers that
 * return values run their task to the end, so tests read like plain sequential code.
 */
#pragma once

// A goods-receipt repository over a fresh database file, with the real outbound intents, a
// settings store of company c1, user u1 and till shop s1, and builders of catalogue products.

#include "core/database/product_store/product_store_fixture.h"
#include "features/session_fixtures.h"
#include "support/log_capture.h"

#include "core/database_sqlite/daos/catalogue_reference_daos.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/product_import_dao.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/daos/user_dao.h"
#include "features/product_import/data/repositories/product_import_repository_impl.h"
#include "features/sync_engine/data/outbound_intent_service.h"

#include <QTimeZone>

namespace tovix::test {

// The first value a stream delivers.
template <class T>
T firstValue(const Stream<T>& stream) {
    // Later values are ignored, so the result is the first one even if more arrive during the
    // wait. The subscription lasts until the function returns, and value() throws if nothing was
    // delivered.
    std::optional<T> got;
    auto sub = stream.listen([&got](const T& v) {
        if (!got) got = v;
    });
    waitUntil([&got] { return got.has_value(); });
    return got.value();
}

class ProductImportRepoTest : public DatabaseTest {
protected:
    void SetUp() override {
        db = openDb();
        imports = std::make_shared<ProductImportDao>(*db);
        orders = std::make_shared<OrderDao>(*db);
        products = std::make_shared<ProductDao>(*db);
        // Set before makeRepository, which copies the session; a later change would not reach the
        // repository already built.
        session.userId = [] { return QStringLiteral("u1"); };
        factory = std::make_shared<OutboundIntentFactory>([] { return QDateTime(QDate(2026, 3, 5), QTime(9, 0), Qt::UTC); });
        repository = makeRepository();
    }
    // The repository goes first because it holds a bare pointer to the database and shares
    // ownership of it through its shop and user DAOs. The DAOs built here refer to the database
    // too, so they go before it is closed.
    void TearDown() override {
        repository.reset();
        products.reset();
        orders.reset();
        imports.reset();
        closeDb(db);
    }

    // Can be called again for a second repository over the same database. Both then draw from the
    // same id counter, so their ids do not collide.
    std::shared_ptr<product_import::ProductImportRepositoryImpl> makeRepository() {
        product_import::ProductImportStores stores;
        stores.db = db.get();
        stores.imports = imports;
        stores.hiddenColumns = std::make_shared<ProductImportHiddenColumnDao>(*db);
        stores.products = products;
        // Points at the DAO inside the database object but shares ownership of the database
        // itself, so the DAO cannot outlive it. The user DAO below does the same.
        stores.shops = std::shared_ptr<ShopDao>(db, &db->shopDao());
        stores.suppliers = std::make_shared<SupplierDao>(*db);
        stores.users = std::shared_ptr<UserDao>(db, &db->userDao());
        stores.storage = settings.storage;
        auto f = factory;
        auto values = session;
        // The intent is queued through the session handed in, so it belongs to the caller's
        // database work. Factory and session values are captured by copy and do not depend on the
        // fixture's members.
        stores.queueAcceptance = [f, values](sql::Session& s, const QString& id) { OutboundIntentService::productImportAccepted(s, *f, values, id); };
        // Gives id-1, id-2 and so on, in the order in which the repository asks.
        stores.newId = [this] { return QStringLiteral("id-%1").arg(++ids); };
        // Differs from the factory's 09:00 UTC, so a test can tell which clock a stored time came
        // from.
        stores.clock = [] { return QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9)); };
        return std::make_shared<product_import::ProductImportRepositoryImpl>(stores);
    }

    // A visible product with a barcode, optionally of a product type.
    static ProductSnapshot card(const QString& id, const QString& barcode, const QString& type = {}, std::optional<double> supply = {},
                                std::optional<double> retail = {}) {
        // Prices left out stay absent rather than zero, and the type is set only when one is
        // given.
        auto p = product(id, QStringLiteral("Product ") + id, barcode);
        if (!type.isEmpty()) p.product.productTypeId = type;
        p.product.supplyPrice = supply;
        p.product.retailPrice = retail;
        p.product.companyId = QStringLiteral("c1");
        return p;
    }
    void store(const QList<ProductSnapshot>& snapshots) {
        onDb(*db, [snapshots](sql::Session& s) { ProductDao::putAll(s, snapshots); });
    }
    // The product must exist, as the result is dereferenced unchecked; document() below expects
    // the same of its id.
    ProductSnapshot stored(const QString& id) { return *runTask(products->find(id)); }
    QString draft(const QString& shop = QStringLiteral("s1")) { return runTask(repository->createDraft(QStringLiteral("Receipt"), shop)).id; }
    ProductImportTableData document(const QString& id) { return *runTask(imports->readDocument(id)); }
    QList<ProductImportItemTableData> lines(const QString& id) { return runTask(imports->readLines(id)); }
    // Reads through a raw handle on the database file, past the DAOs, so a test can check what was
    // really stored.
    std::string one(const std::string& sql) { return RawDb(dbPath()).one(sql); }

    MemorySettings settings{{{"companyId", "c1"}, {"userId", "u1"}, {"currentShopId", "s1"}, {"retailPrecision", "2"}}};
    std::shared_ptr<TovixSqliteDatabase> db;
    std::shared_ptr<ProductImportDao> imports;
    std::shared_ptr<OrderDao> orders;
    std::shared_ptr<ProductDao> products;
    OutboundSessionValues session;
    std::shared_ptr<OutboundIntentFactory> factory;
    std::shared_ptr<product_import::ProductImportRepositoryImpl> repository;
    // Shared by all repositories of one test; starts at zero for each test, because the fixture is
    // created anew.
    int ids = 0;
};

}  // namespace tovix::test
