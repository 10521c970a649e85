/*
 * Runs the real sales history repository over a SQLite database, with key-value storage, secure
 * storage and the orders' sync statuses held in memory. A test stores orders through put and reads
 * them back through the repository. The database client shares the fixture's snapshots object, so
 * statuses a test sets there are the ones the client reads. Derived fixtures that override SetUp
 * must call this one before they use any of it.
 */
#pragma once

// The sales history's store on a fresh database file with a settable outbound status snapshot,
// and small builders of stored orders.

#include "core/database/database_fixture.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/session.h"
#include "core/local_source/key_value_backend.h"
#include "core/local_source/key_value_store.h"
#include "core/local_source/local_storage.h"
#include "core/local_source/secure_storage.h"
#include "features/all_sales/data/all_sales_repository_impl.h"
#include "features/sync_engine/domain/outbound_status_reader.h"

#include <map>

namespace tovix::all_sales::test {

using tovix::test::runTask;

class SettableSnapshots final : public OutboundStatusSnapshots {
public:
    const OutboundStatusSnapshot& read() const override { return current; }
    // Calls the listener once, during the subscription, and does not keep it: a later set is seen
    // through read alone.
    Subscription snapshots(std::function<void(const OutboundStatusSnapshot&)> fn) override {
        fn(current);
        return {};
    }
    // Replaces the whole snapshot: an order left out of the map loses the status an earlier call
    // gave it.
    void set(std::map<QString, OutboundEntityStatus> byOrder) {
        OutboundEntityStatuses statuses;
        for (const auto& [id, s] : byOrder) statuses[OutboundEntityKey{id, OutboundEntityKind::order}] = s;
        current = OutboundStatusSnapshot(QDateTime::currentDateTimeUtc(), statuses, {}, {});
    }
    OutboundStatusSnapshot current;
};

// A paid sale of the company "co-1" in "shop-1", sold at `soldAt` (shop-local text).
inline OrderSnapshot salesOrder(const QString& id, const QString& soldAt, double total = 100) {
    OrderSnapshot o;
    o.id = id;
    o.companyId = QStringLiteral("co-1");
    o.orderType = QStringLiteral("SALE");
    // all_sales_filter_period_test.cpp finds the orders in the exported sheet by this prefix.
    o.orderNumber = QStringLiteral("TX-") + id;
    o.createdAt = soldAt;
    o.displaySoldAt = soldAt;
    o.isPaid = true;
    OrderDetailRecord d;
    d.shopId = QStringLiteral("shop-1");
    d.userId = QStringLiteral("user-1");
    d.cashboxId = QStringLiteral("cb-1");
    d.totalPrice = total;
    d.totalProductsMeasurementValue = 2;
    // No lines or payments come with the total, so a test that sums takings or goods must attach
    // its own.
    d.orderItems = QList<OrderItemRecord>{};
    d.orderPayments = QList<OrderPaymentRecord>{};
    o.orderDetail = d;
    return o;
}

// A payment of `paid` less the change by the company payment type named `type`, its type
// record stored with `sequence` (none: not stored).
inline OrderPaymentRecord salesPayment(const QString& id, const char* type, std::optional<qint64> sequence, double paid, double change = 0) {
    OrderPaymentRecord p;
    p.id = id;
    p.companyPaymentTypeId = QString::fromUtf8(type);
    if (sequence) {
        OrderCompanyPaymentTypeRecord t;
        t.id = p.companyPaymentTypeId;
        t.name = QString::fromUtf8(type);
        t.sequence = sequence;
        p.companyPaymentType = t;
    }
    p.paidAmount = paid;
    // The paid amount stays the full sum handed over: 150 with a change of 50 is stored as 150 and
    // 50. Without change this field is not written, not even as zero.
    if (change > 0) p.returnedAmount = change;
    return p;
}

class AllSalesStoreTest : public tovix::test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        db = openDb();
        orders = std::make_shared<OrderDao>(*db);
        snapshots = std::make_shared<SettableSnapshots>();
        // The same company id as salesOrder writes; the two have to change together.
        auto backend = std::make_shared<MemoryKeyValueBackend>(std::map<QString, QString>{{QStringLiteral("companyId"), QStringLiteral("co-1")}});
        auto kv = std::make_shared<KeyValueStore>(backend, std::make_shared<NoLegacyStorageMirror>());
        storage = runTask(LocalStorage::create(kv, std::make_shared<MemorySecureStorage>()));
        client = std::make_shared<AllSalesDbClient>(db, orders, snapshots, storage);
        repository = std::make_shared<AllSalesRepositoryImpl>(client);
    }
    void TearDown() override {
        // What was built on the database is let go first, in reverse of SetUp, and the database is
        // closed after that.
        repository.reset();
        client.reset();
        orders.reset();
        closeDb(db);
        DatabaseTest::TearDown();
    }

    void put(const QList<OrderSnapshot>& list) {
        // The body owns its copy of the list. runTask waits for the transaction, so a read that
        // follows put finds the rows stored.
        auto body = [list](sql::Session& s) { OrderDao::putAll(s, list); };
        runTask(db->transaction(std::move(body)));
    }
    static AllSalesQuery period(const QString& start, const QString& end, int limit = 100, int page = 1) {
        AllSalesQuery q;
        q.startDate = start;
        q.endDate = end;
        q.limit = limit;
        q.page = page;
        return q;
    }
    // Flattens the day groups without reordering, so a test can check the order too; an order
    // without an id still counts, as an empty string.
    QStringList idsOf(const OrderByDateEntity& answer) const {
        QStringList ids;
        for (const auto& g : answer.groups) {
            for (const auto& o : g.orders) ids.push_back(o.id.value_or(QString()));
        }
        return ids;
    }
    QStringList listed(AllSalesQuery q) { return idsOf(runTask(repository->getOrdersByDate(std::move(q)))); }

    std::shared_ptr<TovixSqliteDatabase> db;
    std::shared_ptr<OrderDao> orders;
    std::shared_ptr<SettableSnapshots> snapshots;
    std::shared_ptr<LocalStorage> storage;
    std::shared_ptr<AllSalesDbClient> client;
    std::shared_ptr<AllSalesRepositoryImpl> repository;
};

}  // namespace tovix::all_sales::test
