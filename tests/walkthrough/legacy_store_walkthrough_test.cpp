// A till that an earlier release left with its legacy store: the start migrates it and says what
// it brought over, and after the sign-in its unsent sales and customers reach the demo server,
// each sale exactly once and whole (its times, lines, payments, cashier and cash box), while the
// till keeps its own copy of every sale with its times.

#include "walkthrough_fixture.h"

#include "app/legacy_migration_notice.h"
#include "core/shared_ui/flash/app_flash_bar.h"

#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/shared_ui/page/page_header.h"
#include "database/app_db.h"
#include "demo_legacy_store.h"
#include "features/all_sales/presentation/all_sales_bloc.h"
#include "features/all_sales/presentation/all_sales_page.h"
#include "features/clients_debt_module/presentation/client_debts_bloc.h"
#include "features/clients_debt_module/presentation/clients_debt_page.h"
#include "features/sync_engine/domain/outbound_sync_engine.h"

namespace tovix::app {
namespace {

using namespace std::chrono_literals;
using test::pumpEvents;
using test::runTask;
using test::waitUntil;
using walkthrough::ShellWalkthrough;

class LegacyStoreWalkthrough : public ShellWalkthrough {
protected:
    void SetUp() override {
        // Written where the program looks for it before the start (USERPROFILE is the temp folder).
        legacy_ = legacy::writeDemoLegacyStore(legacy::AppDB::storeFolder(), 12, 20);
        ASSERT_EQ(legacy_.unsentOrderIds.size(), 4);
        ASSERT_EQ(legacy_.queuedOrderIds.size(), 2);
        ShellWalkthrough::SetUp();
    }

    int uploadsOf(const QString& orderId) { return server_->store().orderUploadCounts.value(orderId, 0); }
    bool customerUploaded(const QString& id) {
        for (const auto& c : server_->store().uploadedCustomers) {
            if (c.value("id", std::string()) == id.toStdString()) return true;
        }
        return false;
    }
    qsizetype unresolvedOperations() {
        return test::runTask(getIt().get<TovixSqliteDatabase>()->run(
                                 [](sql::Session& s) { return OutboundOperationDao::getByStatusesInEveryCompany(s); }))
            .size();
    }

    // The order's columns by name, as the till keeps them.
    QHash<QString, QString> orderRow(const QString& id) {
        return test::runTask(getIt().get<TovixSqliteDatabase>()->run([id](sql::Session& s) {
            QHash<QString, QString> out;
            auto stmt = s.prepare("SELECT created_at, created_at_utc, sold_at_utc, display_sold_at FROM orders WHERE id = ?");
            stmt->bind(1, id);
            if (!stmt->step()) return out;
            for (int i = 0; i < stmt->columnCount(); ++i) out.insert(stmt->columnName(i), stmt->isNull(i) ? QString() : stmt->text(i));
            return out;
        }));
    }

    legacy::DemoLegacyStore legacy_;
};

TEST_F(LegacyStoreWalkthrough, TheMigratedSalesReachTheServerOnceAfterTheSignIn) {
    EXPECT_FALSE(getIt().get<legacy::AppDB>()->migrationInProgress()) << "the start-up migration finished";
    const auto summary = getIt().get<legacy::AppDB>()->broughtOver();
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->orders, 12);
    EXPECT_EQ(summary->clientDebts, 2);
    QPointer<AppFlashBar> notice = shown<AppFlashBar>();
    ASSERT_TRUE(notice) << "the first start after the earlier release says what it brought over";
    EXPECT_EQ(notice->message(), legacyMigrationNoticeText(*summary));
    EXPECT_EQ(notice->type(), FlashBarType::success);
    // It waits for whoever comes to the till, past the five seconds of other messages.
    EXPECT_TRUE(notice->isKeptOn());
    shot(QStringLiteral("legacy_brought_over"));
    signIn(QStringLiteral("901112233"), QStringLiteral("demo1234"), QStringLiteral("legacy"));
    EXPECT_TRUE(waitUntil([&] { return notice.isNull() || !notice->isVisible(); })) << "the sign-in done, the line goes";

    auto allSent = [&] {
        for (const auto& id : legacy_.unsentOrderIds) {
            if (uploadsOf(id) == 0) return false;
        }
        return true;
    };
    ASSERT_TRUE(waitUntil(
        [&] {
            getIt().get<OutboundSyncEngine>()->wake(QStringLiteral("walkthrough"));
            return allSent() && unresolvedOperations() == 0;
        },
        60s))
        << "every unsent legacy sale, queued there or only marked, is uploaded";
    shot(QStringLiteral("legacy_uploaded"));
    // Once more with nothing left: still one upload each, and none of the sales sent long ago.
    getIt().get<OutboundSyncEngine>()->wake(QStringLiteral("walkthrough"));
    // A pass waits for the one under way: once it ends, whatever the wake would send is sent.
    runTask(getIt().get<OutboundSyncEngine>()->runPass(QStringLiteral("walkthrough")), 60s);
    for (const auto& id : legacy_.unsentOrderIds) EXPECT_EQ(uploadsOf(id), 1) << id.toStdString();
    EXPECT_EQ(uploadsOf(QStringLiteral("legacy-order-0001")), 0) << "a sale the earlier release sent stays as it was";
    for (const auto& id : legacy_.unsentCustomerIds) EXPECT_TRUE(customerUploaded(id)) << id.toStdString();

    // Each upload carries what the earlier release kept of the sale.
    int whole = 0;
    for (const auto& up : server_->store().uploadedOrders) {
        const QString id = QString::fromStdString(up.value("order_id", std::string()));
        if (!legacy_.unsentOrderIds.contains(id)) continue;
        SCOPED_TRACE(id.toStdString());
        const auto stored = orderRow(id);
        EXPECT_EQ(up.value("created_at", std::string()), stored.value(QStringLiteral("created_at_utc")).toStdString());
        EXPECT_EQ(up.value("sold_at", std::string()), stored.value(QStringLiteral("sold_at_utc")).toStdString());
        EXPECT_TRUE(up.value("created_at", std::string()).starts_with("2025-01-0")) << up.dump();
        EXPECT_FALSE(up.value("order_type", std::string()).empty());
        EXPECT_EQ(up.value("user_id", std::string()), legacy_.cashierId.toStdString());
        EXPECT_EQ(up.value("cashbox_id", std::string()), legacy_.cashboxId.toStdString());
        EXPECT_EQ(up.value("shop_id", std::string()), legacy_.shopId.toStdString());
        ASSERT_TRUE(up.contains("order_payments") && up["order_payments"].is_array());
        EXPECT_FALSE(up["order_payments"].empty());
        ASSERT_TRUE(up.contains("order_items") && up["order_items"].is_array());
        EXPECT_FALSE(up["order_items"].empty());
        ++whole;
    }
    EXPECT_EQ(whole, legacy_.unsentOrderIds.size());
    // The sign-in is the earlier release's user's: every migrated sale stays on the till, and the
    // copies of the uploaded ones keep their times once the server has them.
    EXPECT_EQ(test::runTask(getIt().get<TovixSqliteDatabase>()->run([](sql::Session& s) {
                  return s.scalar("SELECT count(*) FROM orders WHERE id LIKE 'legacy-order-%' AND display_sold_at IS NOT NULL");
              })),
              std::optional<sql::SqlValue>(qint64(12)));
    for (const auto& id : legacy_.unsentOrderIds) {
        const auto stored = orderRow(id);
        EXPECT_FALSE(stored.value(QStringLiteral("created_at")).isEmpty()) << id.toStdString();
        EXPECT_FALSE(stored.value(QStringLiteral("display_sold_at")).isEmpty()) << id.toStdString();
    }

    // The first download the program offers after the sign-in, as the user takes it.
    firstDownload(QStringLiteral("legacy"));
    ASSERT_FALSE(HasFatalFailure());
    // The sales history lists the migrated sales on the days they were sold, and finds one by its number.
    ASSERT_TRUE(waitUntil([&] { return mainPage()->bloc()->state().permissions.isActive(QStringLiteral("order-debt")); }, 20s)) << "the user's rights are read";
    auto* history = qobject_cast<all_sales::AllSalesPage*>(openFromNavigation(QStringLiteral("MENU_SALES"), QStringLiteral("MENU_ALL_SALES"), routes::allSales));
    ASSERT_NE(history, nullptr);
    auto historyPage = [&] { return qobject_cast<all_sales::AllSalesPage*>(router().currentPage()); };
    auto historyLoaded = [&] {
        history = historyPage();
        return history && history->bloc()->state().getOrdersStatus != SubmissionStatus::inProgress && !history->bloc()->state().permissions.isEmpty();
    };
    ASSERT_TRUE(waitUntil(historyLoaded, 15s));
    auto listed = [&] {
        QHash<QString, QString> dayOf;  // number, day
        for (const auto& g : history->bloc()->state().ordersGroups) {
            for (const auto& o : g.orders) dayOf.insert(o.orderNumber.value_or(QString()), g.day);
        }
        return dayOf;
    };
    history->bloc()->add(all_sales::SetFilter{std::nullopt, 1, QDateTime(QDate(2025, 1, 1), QTime(0, 0)), QDateTime(QDate(2025, 1, 31), QTime(23, 59, 59))});
    ASSERT_TRUE(waitUntil([&] { return historyLoaded() && history->bloc()->state().maxOrdersCount == 12; }, 15s))
        << history->bloc()->state().maxOrdersCount << " orders in January 2025";
    const auto days = listed();
    for (const auto& [number, day] : days.asKeyValueRange()) {
        EXPECT_TRUE(number.startsWith(QStringLiteral("L-"))) << number.toStdString();
        EXPECT_FALSE(day.isEmpty()) << number.toStdString();
    }
    EXPECT_GT(QSet<QString>(days.cbegin(), days.cend()).size(), 1) << "the sales lie on the days they were sold";
    shot(QStringLiteral("legacy_history"));
    press(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return history->searchBar()->field()->input()->hasFocus(); }, 5s)) << "Ctrl+F: the keys are at " << keyboardFocusName();
    QTest::keyClicks(keyboardFocus(), QStringLiteral("L-1"));
    ASSERT_TRUE(waitUntil([&] { return historyLoaded() && history->bloc()->state().search == QStringLiteral("L-1") && listed().contains(QStringLiteral("L-1")); }, 15s))
        << "the search by number finds the migrated sale";
    shot(QStringLiteral("legacy_history_search"));

    // The debts page lists the migrated debts under their customer and shop.
    router().go(routes::clientsDebt);
    clients_debt::ClientsDebtPage* debts = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (debts = qobject_cast<clients_debt::ClientsDebtPage*>(router().currentPage())) != nullptr; }, 10s));
    ASSERT_TRUE(waitUntil([&] { return debts->bloc()->state().getDebtsStatus != SubmissionStatus::inProgress && debts->bloc()->state().debtsGroups.size() == legacy_.debtIds.size(); }, 20s))
        << debts->bloc()->state().debtsGroups.size() << " debts listed of " << legacy_.debtIds.size();
    for (const auto& debt : debts->bloc()->state().debtsGroups) {
        SCOPED_TRACE(debt.id.value_or(QString()).toStdString());
        EXPECT_TRUE(legacy_.debtIds.contains(debt.id.value_or(QString())));
        ASSERT_TRUE(debt.shop && debt.customer);
        EXPECT_EQ(debt.shop->id, legacy_.shopId);
        EXPECT_FALSE(debt.customer->id.value_or(QString()).isEmpty());
    }
    shot(QStringLiteral("legacy_debts"));
}

}  // namespace
}  // namespace tovix::app
