// The debts page as the administrator uses it against the demo server: the list and its period,
// the filter, a debt's two tabs, a part payment in two payment types, an online edit the server
// confirms on the websocket, a bulk repayment, the refusal of an edit without a connection, and
// the offline edit of a debt whose sale is still queued.

#include "walkthrough_fixture.h"

#include "core/database_sqlite/daos/client_debt_dao.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/services/connectivity_service.h"
#include "core/shared_ui/switches/switches.h"
#include "features/all_sales/presentation/select_date_range.h"
#include "features/clients_debt_module/presentation/clients_debt_page.h"

#include <QDialog>
#include <QListView>
#include <QPushButton>
#include <QUuid>

#include <gtest/gtest.h>

namespace tovix::app::debts_walkthrough {

using namespace std::chrono_literals;
using test::pumpEvents;
using test::runTask;
using test::waitUntil;
using clients_debt::ClientDebtStatus;

class DebtsWalkthrough : public walkthrough::ShellWalkthrough {
protected:
    // The row of the first debt that `wanted` accepts, or -1.
    static int debtRow(clients_debt::ClientsDebtPage* page, const std::function<bool(const clients_debt::ClientDebtEntity&)>& wanted) {
        auto* model = static_cast<clients_debt::ClientDebtsModel*>(page->list()->model());
        for (int r = 0; r < model->rowCount(); ++r) {
            const auto* row = model->rowAt(r);
            if (row && row->debt && !row->repayment && wanted(*row->debt)) return r;
        }
        return -1;
    }
    // Enter on a row opens its details.
    QWidget* openDetails(clients_debt::ClientsDebtPage* page, int row) {
        page->list()->setFocus();
        page->list()->setCurrentIndex(page->list()->model()->index(row, 0));
        QTest::keyClick(page->list(), Qt::Key_Return);
        QWidget* sheet = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (sheet = shown<QWidget>(QStringLiteral("debtDetailsSheet"))) != nullptr; }, 10s));
        return sheet;
    }
    QWidget* paymentSheet() { return shown<QWidget>(QStringLiteral("debtPaymentSheet")); }
    // Types an amount into the n-th chosen payment type and commits it.
    void typeAmount(QWidget* sheet, int index, const QString& amount) {
        QLineEdit* edit = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            const auto edits = sheet->findChildren<QLineEdit*>(QStringLiteral("debtAmountEdit"));
            if (edits.size() <= index) return false;
            edit = edits[index];
            return true;
        }));
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, amount);
        QTest::keyClick(edit, Qt::Key_Return);
    }
};

TEST_F(DebtsWalkthrough, TheAdministratorPaysPartOfADebtEditsItAndRepaysInBulk) {
    signIn(QStringLiteral("901112233"), QStringLiteral("demo1234"), QStringLiteral("debts"));
    if (HasFatalFailure()) return;
    firstDownload(QStringLiteral("debts"));
    if (HasFatalFailure()) return;
    ASSERT_TRUE(waitUntil([&] { return mainPage()->bloc()->state().permissions.isActive(QStringLiteral("order-debt")); }, 10s));

    // The debts arrive with the inbound sync after the first download; the page lists what is stored when it opens.
    ASSERT_TRUE(waitUntil([&] {
        return runTask(getIt().get<TovixSqliteDatabase>()->run([](sql::Session& s) {
                   auto read = s.prepare("SELECT count(*) FROM client_debts");
                   return read->step() ? read->text(0).toInt() : 0;
               })) >= 2;
    }, 30s));
    router().go(routes::clientsDebt);
    clients_debt::ClientsDebtPage* page = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (page = qobject_cast<clients_debt::ClientsDebtPage*>(router().currentPage())) != nullptr; }));
    const bool listed = waitUntil([&] { return !page->bloc()->state().debtsGroups.isEmpty() && page->bloc()->state().getDebtsStatus != SubmissionStatus::inProgress; }, 20s);
    if (!listed) {
        const QString stored = runTask(getIt().get<TovixSqliteDatabase>()->run([](sql::Session& s) {
            auto read = s.prepare("SELECT count(*) || ' ' || ifnull(group_concat(company_id), '') || ' ' || ifnull(group_concat(amount), '') FROM client_debts");
            return read->step() ? read->text(0) : QString();
        }));
        FAIL() << stored.toStdString() << " company=" << storage()->companyId().toStdString() << " status=" << int(page->bloc()->state().getDebtsStatus)
               << " total=" << page->bloc()->state().maxOrdersCount;
    }
    EXPECT_EQ(page->periodBar()->periodText(), tovix::tr(QStringLiteral("DEBT_ALL_TIME")));
    shot(QStringLiteral("debts_list"));

    // The period: this year, through the sales history's picker.
    QTest::keyClick(page, Qt::Key_D, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return page->periodBar()->picker() != nullptr; }));
    shot(QStringLiteral("debts_period_picker"));
    auto* picker = static_cast<all_sales::SelectDateRange*>(page->periodBar()->picker());
    picker->pressPreset(4);
    picker->apply();
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().startDate.has_value() && page->bloc()->state().getDebtsStatus != SubmissionStatus::inProgress; }, 10s));
    ASSERT_TRUE(waitUntil([&] { return !page->bloc()->state().debtsGroups.isEmpty(); }, 10s));
    EXPECT_EQ(page->periodBar()->presetText(), tovix::tr(QStringLiteral("DATE_THIS_YEAR")));
    shot(QStringLiteral("debts_this_year"));

    // The filter: one payment type (or shop, when the company offers no payment type for debts), then reset.
    // The choices reach the page from the store's streams; on a busy machine that takes a while.
    for (int i = 0; i < 300 && page->bloc()->state().shops.isEmpty() && page->bloc()->state().paymentTypes.isEmpty(); ++i) pumpEvents(100ms);
    QTest::keyClick(page, Qt::Key_L, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return page->filterPanel() != nullptr; }));
    const bool byType = !page->filterPanel()->paymentsField()->searchOptions(QString()).isEmpty();
    auto* choice = byType ? page->filterPanel()->paymentsField() : page->filterPanel()->shopsField();
    const auto offered = choice->searchOptions(QString());
    if (!offered.isEmpty()) {
        auto* typed = choice->field()->input();
        typed->setFocus();
        typed->setText(offered.first().name.value_or(QString()));
        QTest::keyClick(typed, Qt::Key_Return);
        EXPECT_TRUE(page->filterPanel()->isChanged());
        shot(QStringLiteral("debts_filter_panel"));
        page->filterPanel()->applyButton()->click();
        ASSERT_TRUE(waitUntil([&] {
            const auto& f = page->bloc()->state().filter;
            return (byType ? f.selectedPayments.size() : f.selectedShops.size()) == 1 && page->filterPanel() == nullptr;
        }, 10s));
        shot(QStringLiteral("debts_filtered"));
        QTest::keyClick(page, Qt::Key_L, Qt::ControlModifier);
        ASSERT_TRUE(waitUntil([&] { return page->filterPanel() != nullptr; }));
        page->filterPanel()->resetButton()->click();
        ASSERT_TRUE(waitUntil([&] {
            const auto& f = page->bloc()->state().filter;
            return f.selectedPayments.isEmpty() && f.selectedShops.isEmpty() && page->bloc()->state().getDebtsStatus != SubmissionStatus::inProgress;
        }, 10s));
    } else {
        shot(QStringLiteral("debts_filter_panel"));
        QTest::keyClick(page, Qt::Key_L, Qt::ControlModifier);
    }
    ASSERT_TRUE(waitUntil([&] { return !page->bloc()->state().debtsGroups.isEmpty(); }, 10s));

    // An open debt, its two tabs, and a part payment in two payment types.
    const int open = debtRow(page, [](const clients_debt::ClientDebtEntity& d) {
        return d.getStatus() == ClientDebtStatus::notPaid && d.remaining() > 20000;
    });
    ASSERT_GE(open, 0);
    auto* details = openDetails(page, open);
    ASSERT_NE(details, nullptr);
    pumpEvents(300ms);
    shot(QStringLiteral("debts_details_history"));
    QTest::keyClick(details, Qt::Key_2, Qt::AltModifier);
    shot(QStringLiteral("debts_details_tab"));
    QTest::keyClick(details, Qt::Key_1, Qt::AltModifier);

    QTest::keyClick(details, Qt::Key_P, Qt::ControlModifier);
    QWidget* pay = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (pay = paymentSheet()) && pay->findChildren<QPushButton*>(QStringLiteral("debtTypeButton")).size() >= 2 && pay->isEnabled(); }, 10s));
    QTest::keyClick(pay, Qt::Key_1, Qt::AltModifier);
    typeAmount(pay, 0, QStringLiteral("10000"));
    if (HasFatalFailure()) return;
    QTest::keyClick(pay, Qt::Key_2, Qt::AltModifier);
    typeAmount(pay, 1, QStringLiteral("5000"));
    if (HasFatalFailure()) return;
    shot(QStringLiteral("debts_payment_two_types"));
    QTest::keyClick(pay, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return paymentSheet() == nullptr; }, 20s));
    shot(QStringLiteral("debts_paid_in_part"));
    closeModal(details);
    ASSERT_TRUE(waitUntil([&] { return shown<QWidget>(QStringLiteral("debtDetailsSheet")) == nullptr; }));

    // The online edit of a partly repaid debt: the split of its repayment, then its comment. The
    // server keeps the edit and answers on the websocket a moment later.
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().getDebtsStatus != SubmissionStatus::inProgress; }, 10s));
    const int partly = debtRow(page, [](const clients_debt::ClientDebtEntity& d) {
        return d.getStatus() == ClientDebtStatus::partialPaid && d.transactions && !d.transactions->isEmpty();
    });
    ASSERT_GE(partly, 0);
    details = openDetails(page, partly);
    ASSERT_NE(details, nullptr);
    server_->store().debtEditAnswers = 1;
    server_->store().debtEditAnswerDelayMs = 1500;
    QTest::keyClick(details, Qt::Key_E, Qt::ControlModifier);
    QWidget* editing = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (editing = shown<QWidget>(QStringLiteral("debtEditingSheet"))) != nullptr; }, 10s));
    ASSERT_TRUE(waitUntil([&] { return !editing->findChildren<QPushButton*>(QStringLiteral("debtRepaymentHeader")).isEmpty() && editing->isEnabled(); }, 10s));
    editing->findChildren<QPushButton*>(QStringLiteral("debtRepaymentHeader")).first()->click();
    shot(QStringLiteral("debts_edit_repayments"));
    QTest::keyClick(editing, Qt::Key_2, Qt::AltModifier);
    auto* comment = editing->findChild<QLineEdit*>(QStringLiteral("debtCommentEdit"));
    ASSERT_NE(comment, nullptr);
    comment->setFocus();
    comment->selectAll();
    QTest::keyClicks(comment, QStringLiteral("Pays on Friday"));
    shot(QStringLiteral("debts_edit_details"));
    QTest::keyClick(editing, Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return !editing->isEnabled(); }, 5s));
    shot(QStringLiteral("debts_edit_waiting_for_answer"));
    ASSERT_TRUE(waitUntil([&] { return shown<QWidget>(QStringLiteral("debtEditingSheet")) == nullptr; }, 20s));
    closeModal(details);
    ASSERT_TRUE(waitUntil([&] { return shown<QWidget>(QStringLiteral("debtDetailsSheet")) == nullptr; }));

    // A bulk repayment of the first debtor's debts.
    QTest::keyClick(page, Qt::Key_B, Qt::ControlModifier);
    QWidget* bulk = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (bulk = shown<QWidget>(QStringLiteral("bulkRepaymentSheet"))) != nullptr; }, 10s));
    auto* debtors = bulk->findChild<QListView*>(QStringLiteral("debtorsList"));
    ASSERT_TRUE(waitUntil([&] { return debtors->model()->rowCount() > 0; }, 20s));
    shot(QStringLiteral("debts_bulk_debtors"));
    debtors->setFocus();
    debtors->setCurrentIndex(debtors->model()->index(0, 0));
    QTest::keyClick(debtors, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return (pay = paymentSheet()) && !pay->findChildren<QPushButton*>(QStringLiteral("debtTypeButton")).isEmpty() && pay->isEnabled(); }, 10s));
    QTest::keyClick(pay, Qt::Key_1, Qt::AltModifier);
    ASSERT_TRUE(waitUntil([&] { return !pay->findChildren<QLineEdit*>(QStringLiteral("debtAmountEdit")).isEmpty(); }));
    shot(QStringLiteral("debts_bulk_payment"));
    QTest::keyClick(pay, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return shown<QWidget>(QStringLiteral("bulkRepaymentSheet")) == nullptr && paymentSheet() == nullptr; }, 20s));
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().getDebtsStatus != SubmissionStatus::inProgress; }, 10s));
    shot(QStringLiteral("debts_after_bulk"));

    // Offline: a debt whose sale the server already holds cannot be edited or repaid here; the
    // till says the action needs a connection.
    runTask(getIt().get<ConnectivityService>()->setDebugNetworkEnabled(false));
    ASSERT_FALSE(storage()->internetConnection());
    const int any = debtRow(page, [](const clients_debt::ClientDebtEntity&) { return true; });
    ASSERT_GE(any, 0);
    details = openDetails(page, any);
    ASSERT_NE(details, nullptr);
    QTest::keyClick(details, Qt::Key_E, Qt::ControlModifier);
    QDialog* notice = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (auto* w : QApplication::allWidgets()) {
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) notice = d;
        }
        return notice != nullptr || shown<QWidget>(QStringLiteral("debtEditingSheet")) == nullptr;
    }, 10s));
    shot(QStringLiteral("debts_offline_needs_connection"));
    EXPECT_EQ(shown<QWidget>(QStringLiteral("debtEditingSheet")), nullptr);
    if (notice) notice->reject();
    pumpEvents(200ms);
    closeModal(details);
    ASSERT_TRUE(waitUntil([&] { return shown<QWidget>(QStringLiteral("debtDetailsSheet")) == nullptr; }));

    // Offline with the server unplugged: a sale on debt rung up here is still queued, so its debt
    // is edited in the local store, debt and order together. The debt is stored as the payment
    // page stores it; the open page lists it from the store's change notice.
    server_->suspend();
    const QString orderId = ringUpCopyOfASale(QStringLiteral("DEBT-OFFLINE-1"));
    ASSERT_FALSE(orderId.isEmpty());
    auto debtDao = std::make_shared<ClientDebtDao>(*getIt().get<TovixSqliteDatabase>());
    auto queued = runTask(debtDao->find(page->bloc()->state().debtsGroups.front().id.value_or(QString())));
    ASSERT_TRUE(queued.has_value());
    queued->id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    queued->orderId = orderId;
    queued->orderNumber = QStringLiteral("DEBT-OFFLINE-1");
    queued->externalId = std::nullopt;
    queued->status = QStringLiteral("unpaid");
    queued->amount = 90000;
    queued->paidAmount = 0;
    queued->transactions.clear();
    queued->payments.clear();
    queued->comment = QStringLiteral("Sale on debt");
    queued->repaymentDate = QDate::currentDate().addDays(14).toString(Qt::ISODate);
    queued->createdAt = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    runTask(debtDao->put(*queued));
    int fresh = -1;
    ASSERT_TRUE(waitUntil([&] {
        fresh = debtRow(page, [&](const clients_debt::ClientDebtEntity& d) { return d.id == queued->id; });
        return fresh >= 0;
    }, 10s));
    shot(QStringLiteral("debts_offline_queued_sale"));
    details = openDetails(page, fresh);
    ASSERT_NE(details, nullptr);
    QTest::keyClick(details, Qt::Key_E, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return (editing = shown<QWidget>(QStringLiteral("debtEditingSheet"))) != nullptr && editing->isEnabled(); }, 10s));
    QTest::keyClick(editing, Qt::Key_2, Qt::AltModifier);
    comment = editing->findChild<QLineEdit*>(QStringLiteral("debtCommentEdit"));
    ASSERT_NE(comment, nullptr);
    comment->setFocus();
    comment->selectAll();
    QTest::keyClicks(comment, QStringLiteral("Pays next week"));
    shot(QStringLiteral("debts_offline_edit"));
    QTest::keyClick(editing, Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return shown<QWidget>(QStringLiteral("debtEditingSheet")) == nullptr; }, 10s));
    EXPECT_EQ(runTask(debtDao->find(*queued->id))->comment, QStringLiteral("Pays next week"));
    ASSERT_TRUE(waitUntil([&] {
        const int r = debtRow(page, [&](const clients_debt::ClientDebtEntity& d) { return d.id == queued->id && d.comment == QStringLiteral("Pays next week"); });
        return r >= 0;
    }, 10s));
    shot(QStringLiteral("debts_offline_edited"));
    closeModal(details);
    ASSERT_TRUE(waitUntil([&] { return shown<QWidget>(QStringLiteral("debtDetailsSheet")) == nullptr; }));
    ASSERT_TRUE(server_->resume());
    runTask(getIt().get<ConnectivityService>()->setDebugNetworkEnabled(true));
}

}  // namespace tovix::app::debts_walkthrough
