// What the legacy store still owes the server, the settling of its unsent marks, and the logout
// clearing of both stores under both retention policies.

#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/fiscal_refund_dao.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/daos/sync_metadata_dao.h"
#include "database/client_debt/isar_client_debt.h"
#include "database/company_bookmark/isar_company_bookmark.h"
#include "database/outbound/legacy_outbound_operation_record_mapper.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/tables/product_import_item_table.h"
#include "core/database_sqlite/tables/product_import_table.h"
#include "database/mappers/legacy_row_mappers.h"
#include "database/shop/isar_shop.h"
#include "support/legacy_store_fixture.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tovix::test {
namespace {

using legacy::IsarCustomer;
using legacy::IsarOrder;
using legacy::IsarOutboundOperation;
using legacy::IsarProduct;

QSet<QString> setOf(std::initializer_list<const char*> ids) {
    QSet<QString> out;
    for (const char* id : ids) out.insert(QString::fromLatin1(id));
    return out;
}

class LegacyBacklogAndLogout : public LegacyStoreTest {
protected:
    void enqueue(const IsarOutboundOperation& op) {
        runTask(OutboundOperationDao(*till().db).importAll({*legacy::LegacyOutboundOperationRecordMapper::toSqliteRecord(op)}));
    }
    void copyIntoSqlite(const IsarOrder& order) {
        runTask(till().db->run([order](sql::Session& s) {
            OrderDao::putAll(s, {legacy::IsarOrderTableMapper::toSqliteSnapshot(order, kLegacyNowMs)});
        }));
    }
};

TEST_F(LegacyBacklogAndLogout, TheBacklogCountsWhatNoQueueHoldsYet) {
    IsarOrder errored = legacyOrder(QStringLiteral("o-error"), QStringLiteral("SUCCESS"));
    errored.errorType = QStringLiteral("retry limit reached");
    arrange(QList<IsarOrder>{legacyOrder(QStringLiteral("o-held"), QStringLiteral("PROCESS")), errored,
                             legacyOrder(QStringLiteral("o-lower"), QStringLiteral("process")), legacyOrder(QStringLiteral("o-sent"), QStringLiteral("SUCCESS"))});
    arrange(QList<IsarCustomer>{legacyCustomer(QStringLiteral("c1"), QStringLiteral("FAIL"))});
    legacy::IsarProduct offline = legacyProduct(QStringLiteral("p1"));
    offline.createdOffline = true;
    offline.outboundSyncState = legacy::OutboundProductSyncState::pending;
    arrange(QList<IsarProduct>{offline});
    arrange(QList<IsarOutboundOperation>{legacyOperation(QStringLiteral("k-queued"), QStringLiteral("orderCreate"), QStringLiteral("o-q")),
                                         legacyOperation(QStringLiteral("k-new"), QStringLiteral("orderEdit"), QStringLiteral("o-held")),
                                         legacyOperation(QString(), QStringLiteral("orderCreate"), QStringLiteral("o-nokey"))});
    start();
    enqueue(legacyOperation(QStringLiteral("k-queued"), QStringLiteral("orderCreate"), QStringLiteral("o-q")));
    copyIntoSqlite(legacyOrder(QStringLiteral("o-held"), QStringLiteral("PROCESS")));

    const legacy::LegacyBacklog backlog = runTask(app().legacyBacklog());
    EXPECT_EQ(backlog.operationKeys, setOf({"k-new"}));
    // o-held is in SQLite, but a not-yet-queued operation names it; the lower-case status is not unsent.
    EXPECT_EQ(backlog.orderIds, setOf({"o-held", "o-error"}));
    EXPECT_EQ(backlog.customerIds, setOf({"c1"}));
    EXPECT_EQ(backlog.productIds, setOf({"p1"}));
    EXPECT_EQ(backlog.size(), 5);

    const auto unsent = runTask(app().getLegacyUnsentOrders(QStringLiteral("company-1")));
    QStringList ids;
    for (const auto& o : unsent) ids << o.orderId;
    EXPECT_EQ(ids, QStringList{QStringLiteral("o-held")});
}

TEST_F(LegacyBacklogAndLogout, MarksSettleOnlyTheUnsentStatusesOfTheRowsAsked) {
    IsarOrder edited = legacyOrder(QStringLiteral("o1"), QStringLiteral("SUCCESS"));
    edited.editStatus = QStringLiteral("FAIL");
    arrange(QList<IsarOrder>{edited, legacyOrder(QStringLiteral("o2"), QStringLiteral("PROCESS"))});
    arrange(QList<IsarCustomer>{legacyCustomer(QStringLiteral("c1"), QStringLiteral("FAIL"))});
    start();
    runTask(app().markLegacyOrdersQueued(setOf({"o1", ""})));
    runTask(app().markLegacyCustomersQueued(setOf({"c1"})));
    const auto o1 = legacy::isarOrders(store()).get(legacy::fastHash(QStringLiteral("o1")));
    EXPECT_EQ(o1->syncStatus, QStringLiteral("SUCCESS"));
    EXPECT_EQ(o1->editStatus, QStringLiteral("SUCCESS"));
    EXPECT_FALSE(o1->deleteStatus);
    EXPECT_EQ(legacy::isarOrders(store()).get(legacy::fastHash(QStringLiteral("o2")))->syncStatus, QStringLiteral("PROCESS"));
    const auto c1 = legacy::isarCustomers(store()).get(legacy::fastHash(QStringLiteral("c1")));
    EXPECT_EQ(c1->syncStatus, QStringLiteral("SUCCESS"));
    EXPECT_FALSE(c1->syncError);

    EXPECT_TRUE(runTask(app().forgetLegacyCustomers({QStringLiteral("c1"), QString()})));
    EXPECT_FALSE(legacy::isarCustomers(store()).get(legacy::fastHash(QStringLiteral("c1"))));
}

TEST_F(LegacyBacklogAndLogout, LogoutKeepsWhatUnfinishedWorkNeedsAndClearsTheRest) {
    struct Case {
        OutboundRetentionPolicy policy;
        std::vector<std::string> orders;
        std::vector<std::string> legacyOrders;
        std::vector<std::string> queue;
    };
    const Case cases[] = {
        {OutboundRetentionPolicy::keepUnresolved, {"o-parked", "o-queued"}, {"o-queued"}, {"k-create", "k-edit"}},
        {OutboundRetentionPolicy::discardEverything, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.policy));
        arrange(QList<IsarOrder>{legacyOrder(QStringLiteral("o-queued"), QStringLiteral("PROCESS")),
                                 legacyOrder(QStringLiteral("o-legacy-unsent"), QStringLiteral("FAIL")),
                                 legacyOrder(QStringLiteral("o-old"), QStringLiteral("SUCCESS"))});
        legacy::IsarShop shop;
        shop.id = QStringLiteral("s1");
        arrange(QList<legacy::IsarShop>{shop});
        legacy::IsarCompanyBookmark unsentMark;
        unsentMark.localId = QStringLiteral("b-unsent");
        unsentMark.companyId = QStringLiteral("company-1");
        unsentMark.syncStatus = QStringLiteral("PROCESS");
        legacy::IsarCompanyBookmark sentMark = unsentMark;
        sentMark.localId = QStringLiteral("b-sent");
        sentMark.syncStatus = QStringLiteral("SUCCESS");
        arrange(QList<legacy::IsarCompanyBookmark>{unsentMark, sentMark});
        arrangeSetting(QStringLiteral("tovixAccessToken"), QStringLiteral("secret"));
        start();
        runTask(till().storage->setDbVersion(8));
        // A row the settings store does not hold (written behind its back).
        store().writeTxn([&] { legacy::isarStorages(store()).put({QStringLiteral("1"), QStringLiteral("stale")}); });
        // Both queue rows stay while unfinished: the edit waits on the succeeded create.
        auto create = *legacy::LegacyOutboundOperationRecordMapper::toSqliteRecord(legacyOperation(
            QStringLiteral("k-create"), QStringLiteral("orderCreate"), QStringLiteral("o-queued"), OutboundOperationStatus::succeeded));
        auto edit = *legacy::LegacyOutboundOperationRecordMapper::toSqliteRecord(
            legacyOperation(QStringLiteral("k-edit"), QStringLiteral("orderEdit"), QStringLiteral("o-queued")));
        edit.dependencies = {OutboundDependencyRecord::operation(create.operationId)};
        runTask(OutboundOperationDao(*till().db).importAll({create, edit}));
        copyIntoSqlite(legacyOrder(QStringLiteral("o-queued"), QStringLiteral("PROCESS")));
        IsarOrder parked = legacyOrder(QStringLiteral("o-parked"));
        parked.errorType = QStringLiteral("stock");
        copyIntoSqlite(parked);
        copyIntoSqlite(legacyOrder(QStringLiteral("o-done")));

        runTask(app().clear(c.policy));
        EXPECT_EQ(rows("SELECT id FROM orders ORDER BY id"), c.orders);
        EXPECT_EQ(rows("SELECT deduplication_key FROM outbound_operations ORDER BY deduplication_key"), c.queue);
        std::vector<std::string> legacyIds;
        for (const auto& o : legacy::isarOrders(store()).all()) legacyIds.push_back(o.id->toStdString());
        std::sort(legacyIds.begin(), legacyIds.end());
        EXPECT_EQ(legacyIds, c.legacyOrders);
        EXPECT_EQ(legacy::isarShops(store()).count(), 0);
        const auto marks = legacy::isarCompanyBookmarks(store()).all();
        ASSERT_EQ(marks.size(), 1);
        EXPECT_EQ(marks.front().localId, QStringLiteral("b-unsent"));
        // Rows the settings store does not hold go, and so does a secret an earlier release kept.
        auto storages = legacy::isarStorages(store());
        EXPECT_FALSE(storages.get(legacy::fastHash(QStringLiteral("stale"))));
        EXPECT_FALSE(storages.get(legacy::fastHash(QStringLiteral("tovixAccessToken"))));
        EXPECT_TRUE(storages.get(legacy::fastHash(QStringLiteral("dbVersion"))));
        stop();
    }
}

TEST_F(LegacyBacklogAndLogout, WhileTheMigrationIsUnfinishedLogoutAlsoKeepsTheLegacyBacklog) {
    arrange(QList<IsarOrder>{legacyOrder(QStringLiteral("o-only-legacy"), QStringLiteral("PROCESS"))});
    start();
    // A migration that failed leaves the gate set for the rest of the process.
    runTask(till().db->run([](sql::Session& s) {
        s.exec("CREATE TRIGGER refuse_all BEFORE INSERT ON orders BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }));
    EXPECT_ANY_THROW(runTask(app().performMigrationDB()));
    ASSERT_TRUE(app().migrationInProgress());
    runTask(app().clear(OutboundRetentionPolicy::keepUnresolved));
    EXPECT_TRUE(legacy::isarOrders(store()).get(legacy::fastHash(QStringLiteral("o-only-legacy"))));

    // With the gate clear the legacy-only order is not surveyed, and goes.
    legacy::AppDB settled(till().store, till().db, till().storage);
    runTask(settled.clear(OutboundRetentionPolicy::keepUnresolved));
    EXPECT_FALSE(legacy::isarOrders(store()).get(legacy::fastHash(QStringLiteral("o-only-legacy"))));
}

// While the migration is unfinished, an order the legacy store has not sent yet (its own unsent
// mark, or an operation of its queue the SQLite queue does not hold) keeps its local content over
// a page of the server's orders, whether SQLite holds it already or the page brings it anew; a
// sent one follows the server. Once the migration has completed the legacy store owes nothing.
TEST_F(LegacyBacklogAndLogout, AnOrderTheLegacyStoreStillOwesOutlivesAnOrdersPageDuringTheMigration) {
    arrange(QList<IsarOrder>{legacyOrder(QStringLiteral("o-unsent"), QStringLiteral("PROCESS")), legacyOrder(QStringLiteral("o-queued"), QStringLiteral("SUCCESS")),
                             legacyOrder(QStringLiteral("o-sent"), QStringLiteral("SUCCESS"))});
    arrange(QList<IsarOutboundOperation>{legacyOperation(QStringLiteral("k-edit"), QStringLiteral("orderEdit"), QStringLiteral("o-queued"))});
    start();
    runTask(till().db->run([](sql::Session& s) {
        s.exec("CREATE TRIGGER refuse_all BEFORE INSERT ON orders BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }));
    EXPECT_ANY_THROW(runTask(app().performMigrationDB()));
    ASSERT_TRUE(app().migrationInProgress());
    runTask(till().db->run([](sql::Session& s) { s.exec("DROP TRIGGER refuse_all"); }));
    for (const char* id : {"o-unsent", "o-queued", "o-sent"}) copyIntoSqlite(legacyOrder(QString::fromLatin1(id), QStringLiteral("PROCESS")));

    const auto page = [] {
        QList<OrderSnapshot> out;
        for (const char* id : {"o-unsent", "o-queued", "o-sent"}) {
            OrderSnapshot o = legacy::IsarOrderTableMapper::toSqliteSnapshot(legacyOrder(QString::fromLatin1(id)), kLegacyNowMs);
            o.orderNumber = QStringLiteral("server");
            out.push_back(o);
        }
        return out;
    };
    const auto numbers = [this] { return rows("SELECT id, order_number FROM orders ORDER BY id"); };
    OrderDao orders(*till().db);
    orders.owedElsewhere = [this] { return app().ordersOwedToTheServer(); };
    ASSERT_TRUE(runTask(orders.addBulk(page())));
    EXPECT_EQ(numbers(), (std::vector<std::string>{"o-queued|N-o-queued", "o-sent|server", "o-unsent|N-o-unsent"}));
    ASSERT_TRUE(runTask(orders.addSplit({SplitOrders::split(page())})));
    EXPECT_EQ(numbers(), (std::vector<std::string>{"o-queued|N-o-queued", "o-sent|server", "o-unsent|N-o-unsent"}));

    legacy::AppDB settled(till().store, till().db, till().storage);
    orders.owedElsewhere = [&settled] { return settled.ordersOwedToTheServer(); };
    ASSERT_TRUE(runTask(orders.addBulk(page())));
    EXPECT_EQ(numbers(), (std::vector<std::string>{"o-queued|server", "o-sent|server", "o-unsent|server"}));
}

// Orders a clear has to sort: a sale fiscalised before its local write finished, a return whose
// refund went to the fiscal service, two drafts with lines, an empty one, and a return and an
// exchange cut off before their refund left (the power gone at the pay key).
void putOrdersToSort(RunningTill& till) {
    auto unpaid = [](const char* id, const char* number, double total, bool withLine) {
        OrderSnapshot o;
        o.id = QString::fromLatin1(id);
        o.orderNumber = QString::fromLatin1(number);
        o.orderType = QStringLiteral("SALE");
        o.isPaid = false;
        o.createdAt = QStringLiteral("2026-03-01 10:00:0") + QString::number(int(total) % 10);
        OrderDetailRecord detail;
        detail.orderId = o.id;
        detail.totalPrice = total;
        if (withLine) {
            OrderItemRecord line;
            line.id = o.id.value() + QStringLiteral("-1");
            line.productId = QStringLiteral("p1");
            line.measurementValue = 1;
            detail.orderItems = QList<OrderItemRecord>{line};
        }
        o.orderDetail = detail;
        return o;
    };
    auto fiscalised = unpaid("o-fiscalised", "N-1", 100, true);
    OrderEposInfoRecord sign;
    sign.fiscalSign = QStringLiteral("FS");
    fiscalised.eposInfo = sign;
    auto refunding = unpaid("o-refunding", "N-2", 200, true);
    refunding.orderType = QStringLiteral("RETURN");
    auto cutReturn = unpaid("o-cut-return", "D478-1000000032", -128000, true);
    cutReturn.orderType = QStringLiteral("RETURN");
    auto cutExchange = unpaid("o-cut-exchange", "N-6", 503, true);
    cutExchange.orderType = QStringLiteral("EXCHANGE");
    const QList<OrderSnapshot> orders{fiscalised, refunding, unpaid("o-draft", "N-3", 301, true), unpaid("o-newer", "N-4", 402, true),
                                      unpaid("o-empty", "N-5", 0, false), cutReturn, cutExchange};
    runTask(till.db->run([orders](sql::Session& s) {
        OrderDao::putAll(s, orders);
        FiscalRefundDao::record(s, FiscalRefundTableData{QStringLiteral("o-refunding"), QStringLiteral("company-1"), QStringLiteral("{}"), 1});
    }));
}

// Goods receipts a clear has to sort: two drafts being filled, an empty one and one accepted
// and settled long ago.
void putReceiptsToSort(RunningTill& till) {
    auto document = [](const char* id, qint64 number, const char* name, const char* status, int minute) {
        ProductImportTableData d;
        d.id = QString::fromLatin1(id);
        d.companyId = QStringLiteral("company-1");
        d.shopId = QStringLiteral("shop-1");
        d.number = number;
        d.name = QString::fromUtf8(name);
        d.nameLower = d.name.toLower();
        d.status = QString::fromLatin1(status);
        d.createdAt = QDateTime(QDate(2026, 3, 1), QTime(9, minute), Qt::UTC);
        d.updatedAt = d.createdAt;
        d.localRevision = 1;
        return d;
    };
    auto line = [](const char* id, const char* importId) {
        ProductImportItemTableData l;
        l.id = QString::fromLatin1(id);
        l.importId = QString::fromLatin1(importId);
        l.productId = QStringLiteral("p1");
        l.measurementValue = 3;
        l.productName = QStringLiteral("Milk");
        return l;
    };
    const QList<ProductImportTableData> documents{document("r-draft", 1, "Поставка молока", "draft", 1), document("r-newer", 2, "", "draft", 2),
                                                  document("r-empty", 3, "Пустая", "draft", 3), document("r-accepted", 4, "Принятая", "accepted", 4)};
    const QList<ProductImportItemTableData> lines{line("l-1", "r-draft"), line("l-2", "r-newer"), line("l-3", "r-accepted")};
    runTask(till.db->run([documents, lines](sql::Session& s) {
        ProductImportTable::insertAll(s, documents);
        ProductImportItemTable::insertAll(s, lines);
    }));
}

// A sign-out keeps the orders whose receipts exist. The unpaid drafts with lines go, and are the
// ones the sign-out names beforehand, as the drafts sheet lists them; an empty draft is not worth
// naming, and a cut-off return or exchange is no draft the cashier could find there.
TEST_F(LegacyBacklogAndLogout, LogoutKeepsOrdersWithReceiptsAndNamesTheDraftsItDeletes) {
    start();
    putOrdersToSort(till());
    putReceiptsToSort(till());

    const QList<legacy::UnpaidDraft> drafts = runTask(app().draftsAClearDeletes());
    EXPECT_EQ(drafts, (QList<legacy::UnpaidDraft>{{QStringLiteral("N-4"), 402}, {QStringLiteral("N-3"), 301}}));
    // So are the goods-receipt drafts being filled; an empty one is not worth naming.
    EXPECT_EQ(runTask(app().receiptDraftsAClearDeletes()),
              (QList<legacy::ReceiptDraft>{{2, QString()}, {1, QStringLiteral("Поставка молока")}}));
    OrderDao sheet(*till().db);
    const QStringList onTheSheet = runTask(sheet.draftPostponeIds(QString(), true, {}, QString(), std::nullopt));
    EXPECT_FALSE(onTheSheet.contains(QStringLiteral("o-cut-return")));
    EXPECT_FALSE(onTheSheet.contains(QStringLiteral("o-cut-exchange")));
    runTask(app().clear(OutboundRetentionPolicy::keepUnresolved));
    const std::vector<std::string> kept{"o-fiscalised", "o-refunding"};
    EXPECT_EQ(rows("SELECT id FROM orders ORDER BY id"), kept);
    // Whatever the sheet listed was named beforehand or outlives the sign-out.
    for (const QString& id : onTheSheet) {
        const bool named = id == QStringLiteral("o-newer") || id == QStringLiteral("o-draft");
        EXPECT_TRUE(named || std::find(kept.begin(), kept.end(), id.toStdString()) != kept.end()) << id.toStdString();
    }
    EXPECT_EQ(rows("SELECT order_id FROM fiscal_refunds"), std::vector<std::string>{"o-refunding"});
    EXPECT_TRUE(rows("SELECT id FROM product_imports").empty());
}

// Another user signs in on a till that was switched off, or the session expired: nobody was asked
// about the drafts, so they stay, with their lines, beside what a sign-out keeps; so do the
// goods-receipt drafts being filled.
TEST_F(LegacyBacklogAndLogout, AClearNobodyChoseKeepsTheDrafts) {
    start();
    putOrdersToSort(till());
    putReceiptsToSort(till());
    runTask(app().clear(OutboundRetentionPolicy::keepUnresolvedAndDrafts));
    EXPECT_EQ(rows("SELECT id FROM orders ORDER BY id"), (std::vector<std::string>{"o-draft", "o-fiscalised", "o-newer", "o-refunding"}));
    EXPECT_EQ(rows("SELECT order_id FROM order_items WHERE order_id IN ('o-draft', 'o-newer') ORDER BY order_id"),
              (std::vector<std::string>{"o-draft", "o-newer"}));
    EXPECT_EQ(rows("SELECT id FROM product_imports ORDER BY id"), (std::vector<std::string>{"r-draft", "r-newer"}));
    EXPECT_EQ(rows("SELECT id FROM product_import_items ORDER BY id"), (std::vector<std::string>{"l-1", "l-2"}));
}

// A parked sale is the till's alone (the server at most holds the unpaid copy a QR payment's
// check registered): every clear that keeps anything keeps it whole, with its note, its lines and
// their sellers and its customer, and never names it among the drafts it deletes; a parked sale
// of the quick sale is no other.
TEST_F(LegacyBacklogAndLogout, EveryClearThatKeepsWorkKeepsAParkedSaleWhole) {
    OrderSnapshot parked;
    parked.id = QStringLiteral("o-parked");
    parked.orderNumber = QStringLiteral("N-7");
    parked.orderType = QStringLiteral("SALE");
    parked.isPaid = false;
    parked.futureTime = QStringLiteral("2027-01-04 10:00:00");
    parked.parkStatus = QStringLiteral("expired");
    OrderDetailRecord detail;
    detail.orderId = parked.id;
    detail.totalPrice = 102000;
    detail.comment = QStringLiteral("park Q");
    detail.customerId = QStringLiteral("c-parked");
    OrderItemRecord line;
    line.id = QStringLiteral("o-parked-1");
    line.productId = QStringLiteral("p1");
    line.measurementValue = 2;
    OrderSellersRecord seller;
    seller.id = QStringLiteral("o-parked-1-s");
    seller.sellerId = QStringLiteral("u-seller");
    seller.seller = OrderSellerRecord{QStringLiteral("Dilnoza Karimova")};
    line.sellers = QList<OrderSellersRecord>{seller};
    detail.orderItems = QList<OrderItemRecord>{line};
    parked.orderDetail = detail;
    CustomerSnapshot buyer;
    buyer.id = QStringLiteral("c-parked");
    for (const auto policy : {OutboundRetentionPolicy::keepUnresolved, OutboundRetentionPolicy::keepUnresolvedAndDrafts}) {
        SCOPED_TRACE(int(policy));
        start();
        putOrdersToSort(till());
        runTask(till().db->run([parked, buyer](sql::Session& s) {
            OrderDao::putAll(s, {parked});
            CustomerDao::putAll(s, {buyer});
        }));
        for (const auto& draft : runTask(app().draftsAClearDeletes())) EXPECT_NE(draft.orderNumber, QStringLiteral("N-7")) << "a park is no draft";
        runTask(app().clear(policy));
        const auto kept = runTask(till().db->run([](sql::Session& s) { return OrderDao::get(s, QStringLiteral("o-parked")); }));
        ASSERT_TRUE(kept && kept->orderDetail && kept->orderDetail->orderItems);
        EXPECT_EQ(kept->futureTime, parked.futureTime);
        EXPECT_EQ(kept->parkStatus, parked.parkStatus);
        EXPECT_EQ(kept->orderDetail->comment, detail.comment);
        EXPECT_EQ(kept->orderDetail->customerId, detail.customerId);
        ASSERT_EQ(kept->orderDetail->orderItems->size(), 1);
        EXPECT_EQ(kept->orderDetail->orderItems->front().sellers, line.sellers);
        EXPECT_EQ(rows("SELECT id FROM customers WHERE id = 'c-parked'"), std::vector<std::string>{"c-parked"});
        stop();
    }
}

// The quick sale's open cheques live in its kept state; the orders behind them stay with them: a
// sale's order without a line yet, and a return's order with the sale it returns, and the
// customers on the cheques.
TEST_F(LegacyBacklogAndLogout, AClearNobodyChoseKeepsTheOrdersBehindTheOpenCheques) {
    start();
    OrderSnapshot sold;
    sold.id = QStringLiteral("o-sold");
    sold.orderType = QStringLiteral("SALE");
    sold.isPaid = true;
    OrderSnapshot giving;
    giving.id = QStringLiteral("o-giving-back");
    giving.orderType = QStringLiteral("RETURN");
    giving.isPaid = false;
    giving.parentId = sold.id;
    CustomerSnapshot buyer;
    buyer.id = QStringLiteral("c-open");
    const auto arrange = [&] {
        putOrdersToSort(till());
        runTask(till().db->run([sold, giving, buyer](sql::Session& s) {
            OrderDao::putAll(s, {sold, giving});
            CustomerDao::putAll(s, {buyer});
        }));
    };
    arrange();
    legacy::NamedRows open;
    open.orderIds = setOf({"o-empty", "o-giving-back"});
    open.customerIds = setOf({"c-open"});
    runTask(app().clear(OutboundRetentionPolicy::keepUnresolved, open));
    EXPECT_EQ(rows("SELECT id FROM orders ORDER BY id"), (std::vector<std::string>{"o-fiscalised", "o-refunding"})) << "a sign-out asked first";

    arrange();
    runTask(app().clear(OutboundRetentionPolicy::keepUnresolvedAndDrafts, open));
    EXPECT_EQ(rows("SELECT id FROM orders ORDER BY id"),
              (std::vector<std::string>{"o-draft", "o-empty", "o-fiscalised", "o-giving-back", "o-newer", "o-refunding", "o-sold"}));
    EXPECT_EQ(rows("SELECT id FROM customers WHERE id = 'c-open'"), std::vector<std::string>{"c-open"});
}

// The sign-out surveys before it clears: work that became unsent in between is kept all the same,
// and what the survey found is kept when nothing changed.
TEST_F(LegacyBacklogAndLogout, WorkLeftUnsentAfterTheSurveyIsKeptByTheClear) {
    start();
    enqueue(legacyOperation(QStringLiteral("k-first"), QStringLiteral("orderCreate"), QStringLiteral("o-first")));
    copyIntoSqlite(legacyOrder(QStringLiteral("o-first"), QStringLiteral("PROCESS")));
    copyIntoSqlite(legacyOrder(QStringLiteral("o-sent")));
    EXPECT_TRUE(runTask(app().draftsAClearDeletes()).isEmpty());
    // A sale paid while the sign-out's question was open, and a parked one.
    copyIntoSqlite(legacyOrder(QStringLiteral("o-late"), QStringLiteral("PROCESS")));
    enqueue(legacyOperation(QStringLiteral("k-late"), QStringLiteral("orderCreate"), QStringLiteral("o-late")));
    IsarOrder parked = legacyOrder(QStringLiteral("o-parked"));
    parked.errorType = QStringLiteral("stock");
    copyIntoSqlite(parked);
    runTask(app().clear(OutboundRetentionPolicy::keepUnresolved));
    EXPECT_EQ(rows("SELECT id FROM orders ORDER BY id"), (std::vector<std::string>{"o-first", "o-late", "o-parked"}));
    EXPECT_EQ(rows("SELECT deduplication_key FROM outbound_operations ORDER BY deduplication_key"), (std::vector<std::string>{"k-first", "k-late"}));

    // Surveyed again with nothing written since: the clear keeps what the survey found.
    EXPECT_TRUE(runTask(app().draftsAClearDeletes()).isEmpty());
    runTask(app().clear(OutboundRetentionPolicy::keepUnresolved));
    EXPECT_EQ(rows("SELECT id FROM orders ORDER BY id"), (std::vector<std::string>{"o-first", "o-late", "o-parked"}));
}

}  // namespace
}  // namespace tovix::test
