/*
 * Builders here fill plain snapshots and records with constant values, so a test names just the
 * ids and flags it cares about and can compare whole strings. OutboundDbTest opens a database per
 * test, puts the DAOs on top of it and releases them before the database closes. Its intent
 * factory reads the time from the fixture's `now` member, so a test moves time by assigning that
 * member. byKey and saveOp run the DAO tasks to their end through runTask, which lets test bodies
 * stay ordinary synchronous code.
 */
#pragma once

// What the outbound intent and sender tests share: a fixed clock, counted operation ids, a
// main database on a temporary file with the stores, the fake server with the API clients on
// it, and small builders of orders, products and customers.

#include "core/database/database_fixture.h"
#include "core/database_sqlite/daos/client_debt_dao.h"
#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/product_import_dao.h"
#include "core/network/http/http_client.h"
#include "fake_http_server.h"
#include "features/sync_engine/data/mappers/outbound_record_mapping.h"
#include "features/sync_engine/domain/outbound_intent_factory.h"

#include <memory>

namespace tovix::test {

// The instant is 2023-11-14 22:13:20 UTC, earlier than the 2024-05-01 texts in the session values
// and orders, so don't compare the clock with those dates.
inline QDateTime fixedNow() { return QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC); }

// "op-1", "op-2", ...
inline OutboundIdGenerator countedIds(std::shared_ptr<int> counter = std::make_shared<int>(0)) {
    // The counter sits behind a shared pointer, so copies of one generator continue a single
    // sequence. The default argument is evaluated per call: two plain countedIds() calls both
    // start at "op-1", while passing one counter to both keeps their ids distinct.
    return [counter] { return QStringLiteral("op-%1").arg(++*counter); };
}

inline OutboundSessionValues sessionValues() {
    OutboundSessionValues v;
    v.companyId = [] { return QStringLiteral("co-1"); };
    v.deviceId = [] { return QStringLiteral("dev-1"); };
    v.userId = [] { return QStringLiteral("user-1"); };
    v.lastDateTimeOnline = [] { return QStringLiteral("2024-05-01 10:00:00"); };
    return v;
}

inline OrderItemRecord line(const QString& id, const QString& productId, double quantity = 1, double price = 100) {
    OrderItemRecord r;
    r.id = id;
    r.productId = productId;
    r.name = QStringLiteral("Item ") + id;
    r.measurementValue = quantity;
    r.price = price;
    // Derived so that the line stays consistent: quantity 3 at price 100 gives 300.
    r.totalPrice = price * quantity;
    return r;
}

inline OrderSnapshot order(const QString& id, QList<OrderItemRecord> items = {}, std::optional<QString> customerId = std::nullopt) {
    OrderSnapshot o;
    o.id = id;
    o.companyId = QStringLiteral("co-1");
    o.orderType = QStringLiteral("SALE");
    o.orderNumber = QStringLiteral("N-") + id;
    // The local text runs five hours ahead of the UTC one (12:00 against 07:00), and the sale
    // follows creation by one minute.
    o.createdAt = QStringLiteral("2024-05-01 12:00:00");
    o.createdAtUtc = QStringLiteral("2024-05-01T07:00:00Z");
    o.soldAtUtc = QStringLiteral("2024-05-01T07:01:00Z");
    o.isPaid = true;
    OrderDetailRecord d;
    d.shopId = QStringLiteral("shop-1");
    d.userId = QStringLiteral("user-1");
    d.cashboxId = QStringLiteral("cb-1");
    d.cashboxHistoryId = QStringLiteral("shift-1");
    d.customerId = customerId;
    d.orderItems = std::move(items);
    // The payment list is set but empty, although the order is marked paid.
    d.orderPayments = QList<OrderPaymentRecord>{};
    o.orderDetail = d;
    return o;
}

inline ProductSnapshot product(const QString& id, bool confirmed, const QString& sku = {}, const QString& barcode = {}) {
    ProductSnapshot p;
    p.product.id = id;
    p.product.companyId = QStringLiteral("co-1");
    p.product.name = QStringLiteral("Product ") + id;
    // An empty argument means "derive from the id", so products with different ids don't collide
    // by default. To provoke a duplicate, pass the same sku or barcode to two products; an empty
    // value can't be requested here.
    p.product.sku = sku.isEmpty() ? QStringLiteral("sku-") + id : sku;
    p.product.barcode = barcode.isEmpty() ? QStringLiteral("bc-") + id : barcode;
    p.product.productTypeId = QStringLiteral("5a0e556a-15f8-47ac-ae07-46972f3c6ab4");
    // The value 1 just marks the field as set; an unconfirmed product keeps the field's default.
    if (confirmed) p.product.serverConfirmedAtMs = 1;
    return p;
}

inline CustomerSnapshot customer(const QString& id, bool confirmed, QList<QString> phones = {}) {
    CustomerSnapshot c;
    c.id = id;
    c.companyId = QStringLiteral("co-1");
    c.firstName = QStringLiteral("Ali");
    c.lastName = QStringLiteral("Valiev");
    c.phoneNumbers = std::move(phones);
    if (confirmed) c.serverConfirmedAtMs = 1;
    return c;
}

class OutboundDbTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        db = openDb();
        products = std::make_unique<ProductDao>(*db);
        orders = std::make_unique<OrderDao>(*db);
        customers = std::make_unique<CustomerDao>(*db);
        debts = std::make_unique<ClientDebtDao>(*db);
        operations = std::make_unique<OutboundOperationDao>(*db);
        imports = std::make_unique<ProductImportDao>(*db);
        // The lambda reads `now` at each call, not at set-up, so later changes to it reach new
        // intents. It captures `this`, so the factory must not be used after the fixture is gone.
        factory = std::make_shared<OutboundIntentFactory>([this] { return now; }, countedIds());
    }
    void TearDown() override {
        // The DAOs were built from *db, so they go before closeDb; the factory holds no database
        // and can stay.
        products.reset();
        orders.reset();
        customers.reset();
        debts.reset();
        operations.reset();
        imports.reset();
        closeDb(db);
        DatabaseTest::TearDown();
    }

    std::optional<OutboundOperationRecord> byKey(const QString& key) { return runTask(operations->getByDeduplicationKey(key)); }
    void saveOp(const OutboundOperationRecord& r) { runTask(operations->save(r)); }
    OutboundOperationRecord record(const OutboundOperation& op) { return outbound_mapping::toRecord(op); }
    qint64 nowMs() const { return now.toMSecsSinceEpoch(); }

    std::shared_ptr<TovixSqliteDatabase> db;
    std::unique_ptr<ProductDao> products;
    std::unique_ptr<OrderDao> orders;
    std::unique_ptr<CustomerDao> customers;
    std::unique_ptr<ClientDebtDao> debts;
    std::unique_ptr<OutboundOperationDao> operations;
    std::unique_ptr<ProductImportDao> imports;
    QDateTime now = fixedNow();
    std::shared_ptr<OutboundIntentFactory> factory;
};

// A short-fused HTTP client on the fake server ("<server>/api").
inline std::shared_ptr<net::HttpClient> fakeServerClient(std::chrono::milliseconds receiveTimeout = std::chrono::seconds(5)) {
    // The receive limit alone is a parameter, so a test of late answers can shorten it without
    // touching connecting or sending.
    net::HttpClientOptions o;
    o.connectTimeout = std::chrono::seconds(5);
    o.receiveTimeout = receiveTimeout;
    o.sendTimeout = std::chrono::seconds(5);
    return net::HttpClient::create(o);
}

}  // namespace tovix::test
