// The store an earlier release left (tools/legacy_fixture) through the start-up migration: every
// sale, return, customer and debt arrives as its legacy row maps, the sales are in the history on
// their days and found by number, the debts are listed under their customer and shop, and an
// older store without a company id or the newer times is completed from its own rows.

#include "core/database_sqlite/daos/client_debt_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/tables/order_table.h"
#include "database/client_debt/isar_client_debt.h"
#include "database/company/isar_company.h"
#include "database/mappers/legacy_row_mappers.h"
#include "demo_legacy_store.h"
#include "support/legacy_store_fixture.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

namespace tovix::test {
namespace {

using legacy::DemoLegacyStore;
using legacy::IsarClientDebt;
using legacy::IsarOrder;

// Each test lays down a legacy store first, then calls start() and performMigrationDB(), and last
// compares the migrated tables with the legacy rows. The helpers that write, read or rewrite
// legacy data belong before start(), while order(), historyNumbers() and debtsFound() query the
// till's own database and so belong after it.
class LegacyFixtureMigration : public LegacyStoreTest {
protected:
    // The returned value carries the ids, names and counts that the assertions compare with, so
    // tests need not repeat most of them.
    DemoLegacyStore write(int orders = 30, int products = 40) {
        return legacy::writeDemoLegacyStore(legacy::AppDB::storeFolder(), orders, products);
    }
    // The store handle is local to the call; the rows are returned by value so they outlive it.
    template <class T>
    QList<T> legacyAll() {
        auto store = legacy::AppDB::openStore(legacy::AppDB::storeFolder());
        return legacy::LegacyCollection<T>(*store).all();
    }
    // T has to be named at the call, because it cannot be deduced from a lambda passed as a
    // std::function.
    template <class T>
    void rewriteLegacy(const std::function<void(T&)>& change) {
        // legacyAll() returns before arrange() runs, so its store handle is already out of scope
        // when the changed rows are handed on.
        QList<T> all = legacyAll<T>();
        for (T& object : all) change(object);
        arrange(all);
    }
    // An empty optional means that no order has this id, which lets a test tell a lost sale from a
    // sale that differs.
    std::optional<OrderSnapshot> order(const QString& id) {
        return runTask(till().db->run([id](sql::Session& s) { return OrderDao::get(s, id); }));
    }
    QStringList historyNumbers(const QString& companyId, const QString& search, QDate first, QDate last) {
        OrderHistoryQuery q;
        q.companyId = companyId;
        q.searchText = search;
        q.firstDay = first;
        q.lastDay = last;
        OrderDao dao(*till().db);
        QStringList numbers;
        // A row without a number becomes an empty string instead of being skipped, so the size of
        // the list still counts every row found.
        for (const auto& row : runTask(dao.searchOrderRows(q))) numbers << row.orderNumber.value_or(QString());
        return numbers;
    }
    ClientDebtSearchPage debtsFound(const QString& companyId, const QString& search, const QStringList& shops = {}) {
        ClientDebtSearchFilter f;
        f.companyId = companyId;
        // The text is lowercased before it enters the filter, so callers can pass names as they
        // are written, such as "Legacy".
        f.searchText = search.toLower();
        f.shopIds = shops;
        return runTask(till().db->run([f](sql::Session& s) { return ClientDebtDao::searchPage(s, f, 100, 0); }));
    }
};

TEST_F(LegacyFixtureMigration, EverySaleReturnAndDebtArrivesAsItsLegacyRowMaps) {
    const DemoLegacyStore fixture = write();
    // The legacy rows are read before the migration runs, so the expected side comes from the
    // untouched store.
    const QList<IsarOrder> legacyOrders = legacyAll<IsarOrder>();
    const QList<IsarClientDebt> legacyDebts = legacyAll<IsarClientDebt>();
    ASSERT_EQ(legacyOrders.size(), 30);
    ASSERT_EQ(fixture.returnIds.size(), 2);
    ASSERT_EQ(fixture.debtIds.size(), 6);
    // The capture has to exist before start(), or lines logged during start-up would be missing
    // from the count below.
    LogCapture log;
    start();
    runTask(app().performMigrationDB());

    for (const IsarOrder& legacy : legacyOrders) {
        SCOPED_TRACE(legacy.id->toStdString());
        const auto stored = order(*legacy.id);
        ASSERT_TRUE(stored);
        OrderSnapshot expected = legacy::IsarOrderTableMapper::toSqliteSnapshot(legacy, kLegacyNowMs);
        // An empty result means nothing had to be completed, so the expected snapshot is the
        // mapper's plain output.
        EXPECT_TRUE(legacy::completeLegacyOrder(expected, {fixture.companyId, QStringLiteral("+05:00")}).isEmpty())
            << "the fixture keeps every field the release reads";
        EXPECT_EQ(*stored, expected);
        // What the upload and the history read, spelled out.
        EXPECT_TRUE(stored->createdAtUtc && stored->soldAtUtc && stored->displaySoldAt);
        // The comparison above would also pass if both sides lacked a field, so these checks name
        // the values a sale must have. The ASSERT stops the test before an empty detail is
        // dereferenced.
        ASSERT_TRUE(stored->orderDetail);
        EXPECT_EQ(stored->orderDetail->userId, fixture.cashierId);
        EXPECT_EQ(stored->orderDetail->cashboxId, fixture.cashboxId);
        EXPECT_EQ(stored->orderDetail->shopId, fixture.shopId);
        ASSERT_TRUE(stored->orderDetail->orderPayments);
        EXPECT_FALSE(stored->orderDetail->orderPayments->isEmpty());
    }
    // 28 sales, one return and one exchange account for all 30 legacy orders.
    EXPECT_EQ(rows("SELECT order_type, count(*) FROM orders GROUP BY 1 ORDER BY 1"),
              (std::vector<std::string>{"EXCHANGE|1", "RETURN|1", "SALE|28"}));
    EXPECT_EQ(one("SELECT parent_id FROM orders WHERE id = '" + fixture.returnIds.front().toStdString() + "'"), "legacy-order-0007");

    for (const IsarClientDebt& legacy : legacyDebts) {
        SCOPED_TRACE(legacy.id->toStdString());
        const auto stored = runTask(till().db->run([id = *legacy.id](sql::Session& s) { return ClientDebtDao::read(s, {id}, true); }));
        ASSERT_EQ(stored.size(), 1);
        EXPECT_EQ(stored.front(), legacy::LegacyClientDebtTableMapper::toSqliteSnapshot(legacy, fixture.companyId));
    }
    // SQLite yields 1 for a true comparison, so the leading "1" says that something was paid
    // without fixing the amount.
    EXPECT_EQ(one("SELECT paid_amount > 0, status FROM client_debts WHERE id = '" + fixture.repaidDebtId.toStdString() + "'"),
              "1|partially_paid");
    EXPECT_EQ(one("SELECT count(*) FROM client_debt_transaction_payments WHERE debt_id = '" + fixture.repaidDebtId.toStdString() + "'"), "1");
    // The searched text is the part shared by the order and the client debt messages, so zero
    // rules out both.
    EXPECT_EQ(log.count(QStringLiteral("filled what the copied")), 0) << "nothing to fill in a store that keeps every field";

    const auto summary = app().broughtOver();
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->orders, 30);
    EXPECT_EQ(summary->customers, 5);
    EXPECT_EQ(summary->clientDebts, 6);
    EXPECT_EQ(summary->products, 40);
    EXPECT_EQ(summary->operations, 6) << "five sales and the customer one of them waits for";
    // What goes to the server: every unsent sale, queued or only marked, and both offline customers.
    EXPECT_EQ(summary->unsentOrders, 10);
    // The count is checked against the literal and against the fixture's own list, so a change to
    // the fixture alone shows up here.
    EXPECT_EQ(summary->unsentOrders, fixture.unsentOrderIds.size());
    EXPECT_EQ(summary->unsentCustomers, 2);
    EXPECT_EQ(summary->unsentCustomers, fixture.unsentCustomerIds.size());
    EXPECT_EQ(summary->unsentProducts, 0);
}

TEST_F(LegacyFixtureMigration, TheSalesAreInTheHistoryOnTheirDaysAndTheDebtsUnderTheirCustomerAndShop) {
    const DemoLegacyStore fixture = write();
    start();
    runTask(app().performMigrationDB());

    EXPECT_EQ(historyNumbers(fixture.companyId, QString(), QDate(2024, 1, 1), QDate(2026, 12, 31)).size(), 30);
    EXPECT_EQ(historyNumbers(fixture.companyId, QString(), QDate(2025, 1, 3), QDate(2025, 1, 3)).size(), 10);
    // A lower-case search must find the upper-case number. It checks with contains because "l-1"
    // can also match longer numbers such as L-17.
    EXPECT_TRUE(historyNumbers(fixture.companyId, QStringLiteral("l-1"), QDate(2024, 1, 1), QDate(2026, 12, 31)).contains(QStringLiteral("L-1")));
    EXPECT_EQ(historyNumbers(fixture.companyId, QStringLiteral("L-17"), QDate(2025, 1, 3), QDate(2025, 1, 3)),
              QStringList{QStringLiteral("L-17")});

    // The same six debts must be reachable in three ways: by customer name, by shop id and by shop
    // name as search text.
    EXPECT_EQ(debtsFound(fixture.companyId, QStringLiteral("Legacy")).count, 6);
    EXPECT_EQ(debtsFound(fixture.companyId, QString(), {fixture.shopId}).count, 6);
    EXPECT_EQ(debtsFound(fixture.companyId, fixture.shopName).count, 6);
}

TEST_F(LegacyFixtureMigration, AnOlderStoreWithoutTheCompanyIdOrTheNewerFieldsIsCompletedFromItsOwnRows) {
    const DemoLegacyStore fixture = write(12, 10);
    // What a store of a still older release holds: no company id in the settings, and sales
    // with their creation time alone, debts without their shop or their customer's names.
    arrangeSetting(QStringLiteral("companyId"), QString());
    // Of the times, only the creation time is left untouched here, so the other four must be
    // derived from it.
    rewriteLegacy<IsarOrder>([](IsarOrder& o) {
        o.orderType.reset();
        o.createdAtUtc.reset();
        o.soldAt.reset();
        o.soldAtUtc.reset();
        o.displaySoldAt.reset();
        o.companyId.reset();
    });
    // The customer object itself stays and loses only its names; the lambda relies on every
    // fixture debt having one.
    rewriteLegacy<IsarClientDebt>([](IsarClientDebt& d) {
        d.shop.reset();
        d.customer->firstName.reset();
        d.customer->lastName.reset();
    });
    LogCapture log;
    start();
    runTask(app().performMigrationDB());

    // The warning is expected once for the whole run, not once per row. The id it names can come
    // neither from the setting nor from the orders' own company field, as both were cleared.
    EXPECT_EQ(log.count(QStringLiteral("[WARNING] performMigrationDB: no company id is stored — the migrated rows are filed under the company "
                                       "of the legacy store, ") +
                        fixture.companyId),
              1);
    // Six fields were cleared on all 12 orders, so each must be reported as filled 12 times.
    EXPECT_EQ(log.count(QStringLiteral("performMigrationDB: filled what the copied orders lacked from their own times and the company: "
                                       "companyId in 12, createdAtUtc in 12, displaySoldAt in 12, orderType in 12, soldAt in 12, soldAtUtc in 12")),
              1);
    EXPECT_EQ(log.count(QStringLiteral("performMigrationDB: filled what the copied client debts lacked from their sales and customers: "
                                       "customer in 2, shop in 2")),
              1);
    // The first sale: made at 09:00 on the shop's clock, five hours east of UTC.
    EXPECT_EQ(one("SELECT company_id = '" + fixture.companyId.toStdString() +
                  "', order_type, created_at, created_at_utc, sold_at, sold_at_utc, display_sold_at FROM orders WHERE id = 'legacy-order-0000'"),
              "1|SALE|2025-01-02 09:00:00|2025-01-02 04:00:00|2025-01-02 09:00:00|2025-01-02 04:00:00|2025-01-02 09:00:00");
    // The type was cleared on all 12 orders, so the single RETURN shows that the migration does
    // not simply default every row to SALE.
    EXPECT_EQ(rows("SELECT order_type, count(*) FROM orders GROUP BY 1 ORDER BY 1"), (std::vector<std::string>{"RETURN|1", "SALE|11"}));
    EXPECT_EQ(historyNumbers(fixture.companyId, QString(), QDate(2025, 1, 2), QDate(2025, 1, 2)).size(), 10);
    // Both names were cleared from the debts, so this search succeeds only if they were filled in
    // again.
    EXPECT_EQ(debtsFound(fixture.companyId, QStringLiteral("Legacy Customer")).count, 2);
    EXPECT_EQ(debtsFound(fixture.companyId, QString(), {fixture.shopId}).count, 2);
    EXPECT_EQ(one("SELECT count(*) FROM client_debts WHERE company_id = '" + fixture.companyId.toStdString() + "'"), "2");
}

TEST_F(LegacyFixtureMigration, OnlyAStartThatFindsLegacyRowsHasSomethingToTell) {
    write(6, 5);
    start();
    runTask(app().performMigrationDB());
    ASSERT_TRUE(app().broughtOver());
    EXPECT_EQ(app().broughtOver()->orders, 6);
    // The next start finds the ladder complete and the queue moved.
    start();
    // The migration is run again on purpose: the summary must be empty because nothing is left to
    // bring over, not because the step was left out.
    runTask(app().performMigrationDB());
    EXPECT_FALSE(app().broughtOver());
}

TEST_F(LegacyFixtureMigration, ATillWithoutLegacyDataHasNothingToTell) {
    start();
    runTask(app().performMigrationDB());
    // With no legacy store written, the result is an empty optional and not a summary full of
    // zeros.
    EXPECT_FALSE(app().broughtOver());
}

}  // namespace
}  // namespace tovix::test
