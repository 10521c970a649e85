/*
 * Provides the base class from which the sale tests take their database, settings, clock and
 * client. Its static helpers just assemble snapshots, while the others read from or write to the
 * open database or the settings. A typical test builds a snapshot, stores it, calls the client or
 * a repository, and reads the result back to compare.
 */
#pragma once

// The sale store on a fresh database file: the settings of a signed-in cashier in shop1, a
// fixed clock and numbered ids, with helpers to arrange products, staff and orders.

#include "core/database/database_fixture.h"
#include "core/database_sqlite/models/order_snapshot.h"
#include "core/database_sqlite/models/product_snapshot.h"
#include "core/database_sqlite/models/user_snapshot.h"
#include "core/local_source/local_storage.h"
#include "features/sale/data/datasources/sale_db_client.h"

#include <map>

namespace tovix::sale::test {

// Time stands still unless a test changes the fields. With the defaults, 10:00 UTC plus the offset
// of three hours reads as 13:00 local time.
struct FixedClock : SaleClock {
    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(10, 0, 0), Qt::UTC);
    int offset = 3 * 3600;
    QDateTime nowUtc() const override { return now; }
    int utcOffsetSeconds() const override { return offset; }
};

inline const QString kShop = QStringLiteral("shop1");
inline const QString kCashier = QStringLiteral("u1");

// Derived fixtures that override setup must call this one before using the members below, which
// are null until then.
class SaleStoreTest : public tovix::test::DatabaseTest {
protected:
    void SetUp() override;
    void TearDown() override;

    void setSetting(const QString& key, const QString& value);
    void putProduct(const ProductSnapshot& p);
    void putUser(const QString& id, std::optional<QString> first, std::optional<QString> last, std::optional<QString> shopId = {});
    void putShop(const QString& id, const QString& name);
    void write(const OrderSnapshot& o);
    std::optional<OrderSnapshot> read(const QString& id);
    std::optional<ProductSnapshot> product(const QString& id);

    static ProductSnapshot stocked(const QString& id, double retail, double active, std::optional<QString> type = {},
                                   std::optional<double> wholesale = {});
    static OrderSnapshot openOrder(const QString& id, QList<OrderItemRecord> lines = {});
    static OrderItemRecord line(const QString& id, const QString& productId, double price, double quantity);

    std::shared_ptr<TovixSqliteDatabase> db;
    std::shared_ptr<MemoryKeyValueBackend> backend;
    std::shared_ptr<LocalStorage> storage;
    std::shared_ptr<OrderSequence> sequence;
    std::shared_ptr<FixedClock> clock;
    // Shares ownership of the database, so it has to be released before the database is closed.
    std::shared_ptr<SaleDbClient> client;
    // Last number given out; it starts at 0 for each test because the framework creates a new
    // fixture object per test.
    int nextId = 0;
};

}  // namespace tovix::sale::test
