/*
 * Runs the program's storage layer against real files for one test and lets the test look at the
 * result through SQL. A test first seeds the legacy store with arrange(), then calls start(),
 * which opens both databases and builds the settings and the facade on top of them. The accessors
 * and queries use the current run unchecked, so they are valid only between start() and stop().
 * The free functions at the end build legacy objects with predictable values, ready to hand to
 * arrange().
 */
#pragma once

// A till started over real files in a temporary profile folder ("USERPROFILE"): the legacy store
// an earlier release left (arranged with the store's own writer before the start), the main
// database, the settings store bound over both, and the facade. start() and stop() are one run
// of the program each, so a test can stop halfway and start again.

#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/local_source/key_value_store.h"
#include "core/local_source/local_storage.h"
#include "core/local_source/secure_storage.h"
#include "database/app_db.h"
#include "database/customer/isar_customer.h"
#include "database/local_storage/bind_key_value_store.h"
#include "database/local_storage/isar_storage.h"
#include "database/order/isar_order.h"
#include "database/outbound/isar_outbound_operation.h"
#include "database/product/isar_product.h"
#include "support/coro_test.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

#include <QDir>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovix::test {

// The facade's clock returns this constant, so a time taken from it is the same on each run.
inline constexpr qint64 kLegacyNowMs = 1'765'000'000'000;

// Members are destroyed in reverse order, so the facade lets go of its stores before the handles
// opened first are released.
struct RunningTill {
    std::shared_ptr<legacy::LegacyObjectStore> store;
    std::shared_ptr<TovixSqliteDatabase> db;
    std::shared_ptr<KeyValueStore> keyValues;
    std::shared_ptr<LocalStorage> storage;
    std::shared_ptr<legacy::AppDB> app;
};

class LegacyStoreTest : public TempDirTest {
protected:
    void SetUp() override { profile_.emplace("USERPROFILE", tempPath().toUtf8()); }
    void TearDown() override {
        // Closes the database while the temporary folder and the profile variable are still in
        // place.
        if (till_) stop();
    }

    QString documents() const { return tempPath(QStringLiteral("Documents")); }

    // What an earlier release left, written with the store's own writer.
    template <class T>
    void arrange(const QList<T>& objects) {
        // The handle is local to the call, so it is gone before start() opens the store.
        auto store = legacy::AppDB::openStore(legacy::AppDB::storeFolder());
        store->writeTxn([&] { legacy::LegacyCollection<T>(*store).putAll(objects); });
    }
    // The object takes the value before the key, the reverse of the parameters here; both are
    // strings, so a swap would still compile.
    void arrangeSetting(const QString& key, const QString& value) { arrange<legacy::IsarStorage>({{value, key}}); }

    RunningTill& start() {
        if (till_) stop();
        // Built aside and moved in last: if a step throws, till_ stays empty and TearDown has
        // nothing to stop.
        RunningTill t;
        t.store = legacy::AppDB::getInstance(documents());
        t.db = runTask(TovixSqliteDatabase::openFile(TovixSqliteDatabase::defaultDatabaseFile(), true));
        t.keyValues = runTask(legacy::bindKeyValueStore(t.db, t.store));
        // A new in-memory store for each start, so secrets do not survive a restart, while the
        // files do.
        t.storage = runTask(LocalStorage::create(t.keyValues, std::make_shared<MemorySecureStorage>()));
        t.app = std::make_shared<legacy::AppDB>(t.store, t.db, t.storage, [] { return kLegacyNowMs; });
        till_ = std::move(t);
        return *till_;
    }
    // A second call does nothing, so a test may stop the till itself before TearDown.
    void stop() {
        if (!till_) return;
        runTask(till_->db->close());
        till_.reset();
    }
    RunningTill& till() { return *till_; }
    legacy::AppDB& app() { return *till_->app; }
    legacy::LegacyObjectStore& store() { return *till_->store; }

    // Rows of a query on the main database, columns joined by '|', NULL as "NULL".
    std::vector<std::string> rows(const std::string& query) {
        return runTask(till_->db->run([query](sql::Session& s) {
            std::vector<std::string> out;
            auto stmt = s.prepare(query);
            while (stmt->step()) {
                std::string row;
                for (int i = 0; i < stmt->columnCount(); ++i) {
                    if (i) row += "|";
                    // A row of 7, NULL and "a" reads "7|NULL|a"; a stored text "NULL" looks the
                    // same as a real NULL.
                    row += stmt->isNull(i) ? std::string("NULL") : stmt->text(i).toStdString();
                }
                out.push_back(row);
            }
            return out;
        }));
    }
    // The first row only; an empty string means no row or a single empty text column.
    std::string one(const std::string& query) {
        const auto r = rows(query);
        return r.empty() ? std::string() : r.front();
    }

private:
    // Declared before till_, so the variable is restored only after the till is gone.
    std::optional<ScopedEnv> profile_;
    std::optional<RunningTill> till_;
};

// Legacy objects as an earlier release stored them.
inline legacy::IsarOrder legacyOrder(const QString& id, std::optional<QString> syncStatus = std::nullopt,
                                     std::optional<QString> companyId = QStringLiteral("company-1")) {
    // Id "7" gives number "N-7" and line id "7-line"; passing nullopt as the company leaves the
    // order without one.
    legacy::IsarOrder o;
    o.id = id;
    o.companyId = companyId;
    o.orderNumber = QStringLiteral("N-") + id;
    o.syncStatus = syncStatus;
    legacy::OrderDetail detail;
    detail.id = id;
    detail.totalPrice = 1500;
    legacy::OrderItem item;
    item.id = id + QStringLiteral("-line");
    item.productId = QStringLiteral("product-1");
    item.measurementValue = 2;
    detail.orderItems = QList<legacy::OrderItem>{item};
    o.orderDetail = detail;
    return o;
}

inline legacy::IsarCustomer legacyCustomer(const QString& id, std::optional<QString> syncStatus = std::nullopt) {
    legacy::IsarCustomer c;
    c.id = id;
    c.companyId = QStringLiteral("company-1");
    c.firstName = QStringLiteral("Customer ") + id;
    c.phoneNumbers = QList<QString>{QStringLiteral("998901112233")};
    c.syncStatus = syncStatus;
    // An unset status never equals the text, so only "FAIL" customers carry an error.
    if (syncStatus == QStringLiteral("FAIL")) c.syncError = QStringLiteral("timeout");
    return c;
}

inline legacy::IsarProduct legacyProduct(const QString& id) {
    legacy::IsarProduct p;
    p.id = id;
    p.companyId = QStringLiteral("company-1");
    p.name = QStringLiteral("Product ") + id;
    p.barcode = QStringLiteral("478") + id;
    return p;
}

inline legacy::IsarOutboundOperation legacyOperation(const QString& key, const QString& kind, const QString& entityId,
                                                     std::optional<OutboundOperationStatus> status = OutboundOperationStatus::pending,
                                                     qint64 attempts = 0) {
    legacy::IsarOutboundOperation op;
    op.deduplicationKey = key;
    // Derived from the key, so operations with the same key also share this id.
    op.operationId = QStringLiteral("op-") + key;
    op.companyId = QStringLiteral("company-1");
    op.kind = kind;
    op.entityId = entityId;
    op.status = status;
    op.attemptCount = attempts;
    op.createdAtMs = 1000;
    op.updatedAtMs = 2000;
    return op;
}

}  // namespace tovix::test
