// The debts page's side column and repayments as the administrator sees them: the statistics
// tiles of both tabs, and the repayment groups of two days, one folded with its toggle and
// unfolded again from the keyboard.

#include "walkthrough_fixture.h"

#include "core/database_sqlite/daos/client_debt_dao.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "features/clients_debt_module/presentation/client_debt_stat_tiles.h"
#include "features/clients_debt_module/presentation/clients_debt_page.h"
#include "features/sync_engine/inbound_sync/domain/inbound_sync_engine.h"

#include <QListView>
#include <QUuid>

#include <gtest/gtest.h>

namespace tovix::app::debts_repayments_walkthrough {

using namespace std::chrono_literals;
using test::runTask;
using test::waitUntil;

using DebtsRepaymentsWalkthrough = walkthrough::ShellWalkthrough;

TEST_F(DebtsRepaymentsWalkthrough, TheTilesSumUpEachTabAndADaysRepaymentsFoldAndUnfold) {
    signIn(QStringLiteral("901112233"), QStringLiteral("demo1234"), QStringLiteral("repayments"));
    if (HasFatalFailure()) return;
    firstDownload(QStringLiteral("repayments"));
    if (HasFatalFailure()) return;

    // A debt repaid in full, twice today and once yesterday, beside those of the download.
    auto dao = std::make_shared<ClientDebtDao>(*getIt().get<TovixSqliteDatabase>());
    QSet<QString> ids;
    // Those of the download come with the sync's next round (every 15 s), which runs now.
    runTask(getIt().get<sync::InboundSyncEngine>()->runPeriodicPass(), 60s);
    ASSERT_TRUE(waitUntil([&] { return (ids = runTask(dao->getIds())).size() >= 2; }, 30s));
    auto repaid = runTask(dao->find(*ids.begin()));
    ASSERT_TRUE(repaid.has_value());
    repaid->id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    repaid->externalId = QStringLiteral("7001");
    repaid->amount = 300000;
    repaid->paidAmount = 300000;
    repaid->status = QStringLiteral("fully_paid");
    repaid->transactions.clear();
    const QDate now = ShopClock::today();
    int n = 0;
    for (const auto& [at, amount] : {std::pair{QDateTime(now, QTime(0, 0, 1)), 100000.0}, std::pair{QDateTime(now, QTime(0, 0, 2)), 150000.0},
                                     std::pair{QDateTime(now.addDays(-1), QTime(12, 0)), 50000.0}}) {
        ClientDebtTransactionRecord t;
        t.id = QStringLiteral("walkthrough-repayment-%1").arg(++n);
        t.externalId = QString::number(7100 + n);
        t.debtId = repaid->id;
        t.shop = repaid->shop;
        t.createdAt = at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        t.amount = amount;
        repaid->transactions.push_back(t);
    }
    runTask(dao->put(*repaid));

    router().go(routes::clientsDebt);
    clients_debt::ClientsDebtPage* page = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (page = qobject_cast<clients_debt::ClientsDebtPage*>(router().currentPage())) != nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return !page->bloc()->state().debtsGroups.isEmpty() && page->bloc()->state().getDebtsStatus != SubmissionStatus::inProgress; }, 20s));
    ASSERT_EQ(page->statTiles().size(), 2);
    EXPECT_TRUE(page->statTiles()[0]->isVisible());
    EXPECT_TRUE(page->statTiles()[1]->isVisible());
    EXPECT_EQ(page->statTiles()[0]->statistics().children.size(), 3);
    shot(QStringLiteral("debts_statistics_tiles"));

    // The repayments: a group a day, each unfolded.
    QTest::keyClick(page, Qt::Key_2, Qt::AltModifier);
    auto* model = static_cast<clients_debt::ClientDebtsModel*>(page->list()->model());
    int today = -1;
    const QString todayText = now.toString(QStringLiteral("dd.MM.yyyy"));
    ASSERT_TRUE(waitUntil([&] {
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->rowAt(r)->header && model->rowAt(r)->day == todayText) today = r;
        return today >= 0 && model->rowCount() > today + 2;
    },
                          10s));
    EXPECT_FALSE(page->statTiles()[1]->isVisible()) << "one tile on the repayments tab";
    EXPECT_EQ(page->statTiles()[0]->titleLabel()->text(), tovix::tr(QStringLiteral("DEBT_REPAYMENTS_SUM")));
    shot(QStringLiteral("debts_repayment_groups"));

    // The click goes where the toggle is drawn: once the page has read its rows and the view has
    // laid them out (it does so a turn after they change).
    auto* view = page->list();
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().getDebtsStatus != SubmissionStatus::inProgress; }, 10s));
    auto todayRow = [&] {
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->rowAt(r)->header && model->rowAt(r)->day == todayText) return r;
        return -1;
    };
    today = todayRow();
    ASSERT_GE(today, 0);
    const int before = model->rowCount();
    view->scrollTo(model->index(today));
    QRect toggle;
    ASSERT_TRUE(waitUntil([&] {
        today = todayRow();
        toggle = clients_debt::ClientsDebtPage::groupToggleRect(view->visualRect(model->index(today)));
        return today >= 0 && view->viewport()->rect().contains(toggle);
    }));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, toggle.center());
    ASSERT_TRUE(waitUntil([&] { return model->rowCount() == before - 2; })) << "today's two repayments are folded away";
    EXPECT_FALSE(model->isExpanded(todayText));
    shot(QStringLiteral("debts_repayment_group_folded"));

    view->setFocus();
    view->setCurrentIndex(model->index(today));
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_EQ(model->rowCount(), before);
    EXPECT_TRUE(model->isExpanded(todayText));
    shot(QStringLiteral("debts_repayment_group_unfolded_by_key"));
    QTest::keyClick(page, Qt::Key_1, Qt::AltModifier);
}

}  // namespace tovix::app::debts_repayments_walkthrough
