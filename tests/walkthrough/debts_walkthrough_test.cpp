// The debts page as the administrator uses it against the demo server: the list and its period,
// the filter, a debt's two tabs, a part payment in two payment types, an online edit the server
// confirms on the websocket, a bulk repayment, the refusal of an edit without a connection, and
// the offline edit of a debt whose sale is still queued; a sale on account names its customer,
// number and seller on the card, the search, the details and the payment, and a click opens it.

#include "walkthrough_fixture.h"

#include "features/clients_debt_module/presentation/debt_payment_parts.h"

#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/dialogs/kit_dialogs.h"
#include "core/shared_ui/pagination/pagination_widget.h"
#include "core/shared_ui/parts/loaders.h"

#include "core/shared_ui/date/date_select_overlay.h"
#include "core/shared_ui/search/search_field_with_overlay.h"
#include "core/shared_ui/fields/custom_text_field.h"

#include "core/database_sqlite/daos/client_debt_dao.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/services/connectivity_service.h"
#include "core/shared_ui/switches/switches.h"
#include "core/utils/ui_helpers/modal_helpers.h"
#include "features/all_sales/presentation/select_date_range.h"
#include "features/clients_debt_module/presentation/clients_debt_page.h"
#include "features/payment/presentation/payment_widgets.h"
#include "features/sync_engine/inbound_sync/domain/inbound_sync_engine.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QUuid>

#include <gtest/gtest.h>

namespace tovix::app::debts_walkthrough {

using namespace std::chrono_literals;
using test::pumpEvents;
using test::runTask;
using test::waitUntil;
using clients_debt::ClientDebtStatus;
using walkthrough::jsonText;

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
    // Enter on a row opens its details, once the sheet closed before has let go of the page (it
    // is hidden at once, done with a turn of the event loop later).
    QWidget* openDetails(clients_debt::ClientsDebtPage* page, int row) {
        EXPECT_TRUE(waitUntil([&] { return page->window()->findChild<ModalRoute*>() == nullptr; }, 10s));
        page->list()->setFocus();
        page->list()->setCurrentIndex(page->list()->model()->index(row, 0));
        QTest::keyClick(page->list(), Qt::Key_Return);
        QWidget* sheet = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (sheet = shown<QWidget>(QStringLiteral("debtDetailsSheet"))) != nullptr; }, 10s));
        return sheet;
    }
    QWidget* paymentSheet() { return shown<QWidget>(QStringLiteral("debtPaymentSheet")); }
    // The comment's text box on the edit sheet, or null.
    static QPlainTextEdit* commentOf(const QWidget* editing) {
        auto* field = editing->findChild<CustomTextField*>(QStringLiteral("debtCommentEdit"));
        return field ? field->textArea() : nullptr;
    }
    // Signs in, downloads, waits for the debts of the download and opens the debts page.
    void openDebtsPage(const QString& tag, clients_debt::ClientsDebtPage*& page) {
        signIn(QStringLiteral("901112233"), QStringLiteral("demo1234"), tag);
        ASSERT_FALSE(HasFatalFailure());
        firstDownload(tag);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(waitUntil([&] { return mainPage()->bloc()->state().permissions.isActive(QStringLiteral("order-debt")); }, 10s));
        // The debts arrive with the inbound sync after the first download; the page lists what is stored when it opens.
        // They come with the sync's next round (every 15 s), which runs now.
        runTask(getIt().get<sync::InboundSyncEngine>()->runPeriodicPass(), 60s);
        ASSERT_TRUE(waitUntil([&] { return storedDebts() >= 2; }, 30s));
        router().go(routes::clientsDebt);
        ASSERT_TRUE(waitUntil([&] { return (page = qobject_cast<clients_debt::ClientsDebtPage*>(router().currentPage())) != nullptr; }));
        ASSERT_TRUE(waitUntil([&] { return !page->bloc()->state().debtsGroups.isEmpty() && page->bloc()->state().getDebtsStatus != SubmissionStatus::inProgress; }, 20s));
    }
    int storedDebts() {
        return runTask(getIt().get<TovixSqliteDatabase>()->run([](sql::Session& s) {
            auto read = s.prepare("SELECT count(*) FROM client_debts");
            return read->step() ? read->text(0).toInt() : 0;
        }));
    }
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
    // They come with the sync's next round (every 15 s), which runs now.
    runTask(getIt().get<sync::InboundSyncEngine>()->runPeriodicPass(), 60s);
    ASSERT_TRUE(waitUntil([&] {
        return runTask(getIt().get<TovixSqliteDatabase>()->run([](sql::Session& s) {
                   auto read = s.prepare("SELECT count(*) FROM client_debts");
                   return read->step() ? read->text(0).toInt() : 0;
               })) >= 2;
    },
                          30s));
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
    // The seeded debts are of the last ten days: in the shop's first days of a year "this year"
    // holds few of them or none, so the period's start is then typed a month back instead.
    const QDate today = ShopClock::today();
    const bool thisYear = today.dayOfYear() > 15;
    if (!thisYear) {
        const QDate from = today.addDays(-30);
        const QString parts[] = {QStringLiteral("%1").arg(from.day(), 2, 10, QLatin1Char('0')),
                                 QStringLiteral("%1").arg(from.month(), 2, 10, QLatin1Char('0')), QString::number(from.year())};
        for (int i = 0; i < 3; ++i) {
            picker->field(i)->selectAll();
            QTest::keyClicks(picker->field(i), parts[i]);
        }
        ASSERT_TRUE(picker->start() && picker->start()->date() == from) << "the start typed: " << from.toString(Qt::ISODate).toStdString();
    }
    picker->apply();
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().startDate.has_value() && page->bloc()->state().getDebtsStatus != SubmissionStatus::inProgress; }, 10s));
    ASSERT_TRUE(waitUntil([&] { return !page->bloc()->state().debtsGroups.isEmpty(); }, 10s));
    if (thisYear) {
        EXPECT_EQ(page->periodBar()->presetText(), tovix::tr(QStringLiteral("DATE_THIS_YEAR")));
    }
    shot(QStringLiteral("debts_this_year"));

    // The filter: one payment type (or shop, when the company offers no payment type for debts), then reset.
    // The choices reach the page from the store's streams; on a busy machine that takes a while.
    EXPECT_TRUE(waitUntil([&] { return !page->bloc()->state().shops.isEmpty() || !page->bloc()->state().paymentTypes.isEmpty(); }, 30s))
        << "the filter's choices reach the page";
    QTest::keyClick(page, Qt::Key_L, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return page->filterPanel() != nullptr; }));
    // On the smaller till's screen too the open panel keeps the page inside the window: its
    // buttons, a card of the list under it, the pager whole and the side menu's foot in view.
    expectWhollyShown(page->filterPanel()->applyButton(), "the filter's apply button");
    expectWhollyShown(page->list(), "the list under the filter");
    EXPECT_GE(page->list()->height(), 80) << "a card of the list shows";
    expectWhollyShown(page->pager(), "the page navigator");
    expectWhollyShown(page->pageSize(), "the page size");
    main_page::SupportButton* foot = nullptr;
    for (auto* b : mainPage()->findChildren<main_page::SupportButton*>()) {
        if (b->isVisible()) foot = b;
    }
    expectWhollyShown(foot, "the side menu's foot");
    shot(QStringLiteral("debts_filter_open"));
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
        QTest::mouseClick(page->filterPanel()->applyButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] {
            const auto& f = page->bloc()->state().filter;
            return (byType ? f.selectedPayments.size() : f.selectedShops.size()) == 1 && page->filterPanel() == nullptr;
        },
                              10s));
        // The keys stay on the page the filter filtered, never on the side menu.
        EXPECT_TRUE(waitUntil([&] { return keyboardTarget() && page->isAncestorOf(keyboardTarget()); }, 5s)) << keyboardFocusName();
        shot(QStringLiteral("debts_filtered"));
        QTest::keyClick(page, Qt::Key_L, Qt::ControlModifier);
        ASSERT_TRUE(waitUntil([&] { return page->filterPanel() != nullptr; }));
        QTest::mouseClick(page->filterPanel()->resetButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] {
            const auto& f = page->bloc()->state().filter;
            return f.selectedPayments.isEmpty() && f.selectedShops.isEmpty() && page->bloc()->state().getDebtsStatus != SubmissionStatus::inProgress;
        },
                              10s));
        EXPECT_TRUE(waitUntil([&] { return keyboardTarget() && page->isAncestorOf(keyboardTarget()); }, 5s)) << keyboardFocusName();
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
    shot(QStringLiteral("debts_details_history"));
    QTest::keyClick(details, Qt::Key_2, Qt::AltModifier);
    shot(QStringLiteral("debts_details_tab"));
    QTest::keyClick(details, Qt::Key_1, Qt::AltModifier);

    // The server failing the debt's read: the payment sheet says so in the program's words, one
    // sentence after the other, and opens on what the till holds. Closed, the server is back.
    {
        demo::FaultBook::Failure down;
        down.path = QStringLiteral("/api/v1/debt/*");
        down.method = QStringLiteral("GET");
        down.status = 503;
        down.remaining = 1000;
        server_->faults().addFailure(down);
        QTest::keyClick(details, Qt::Key_P, Qt::ControlModifier);
        const QString said = QStringLiteral(
            "Не удалось загрузить долг. Сервер недоступен. Проверьте интернет или повторите позже. Подробности: Injected failure. Показан остаток на кассе.");
        QStringList flashes;
        const auto saying = [&] {
            flashes.clear();
            for (QWidget* w : QApplication::allWidgets()) {
                if (auto* bar = qobject_cast<AppFlashBar*>(w); bar && bar->isVisible()) flashes << bar->message();
            }
            return flashes.contains(said);
        };
        ASSERT_TRUE(waitUntil(saying, 15s)) << flashes.join(QLatin1Char('|')).toStdString();
        shot(QStringLiteral("debts_payment_read_failed"));
        QWidget* failed = paymentSheet();
        ASSERT_NE(failed, nullptr);
        QTest::keyClick(failed, Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return paymentSheet() == nullptr; }, 10s));
        server_->faults().clear();
    }
    QTest::keyClick(details, Qt::Key_P, Qt::ControlModifier);
    QWidget* pay = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (pay = paymentSheet()) && pay->findChildren<payment::PaymentTypeTile*>().size() >= 2 && pay->isEnabled(); }, 10s));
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
    auto* veil = editing->findChild<LoadingOverlayWidget*>(QStringLiteral("debtEditingVeil"));
    ASSERT_NE(veil, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !editing->findChildren<QPushButton*>(QStringLiteral("debtRepaymentHeader")).isEmpty() && !veil->isLoading(); }, 10s));
    editing->findChildren<QPushButton*>(QStringLiteral("debtRepaymentHeader")).first()->click();
    shot(QStringLiteral("debts_edit_repayments"));
    QTest::keyClick(editing, Qt::Key_2, Qt::AltModifier);
    auto* comment = commentOf(editing);
    ASSERT_NE(comment, nullptr);
    comment->setFocus();
    comment->selectAll();
    QTest::keyClicks(comment, QStringLiteral("Pays on Friday"));
    // "Отмена" would drop the edit: it asks first, and "Остаться" keeps it.
    CustomButton* cancel = nullptr;
    for (auto* b : editing->findChildren<CustomButton*>()) {
        if (b->text() == tovix::tr(QStringLiteral("CANCEL"))) cancel = b;
    }
    ASSERT_NO_FATAL_FAILURE(clickAsAPerson(cancel));
    CommonAlertDialog* leaving = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (leaving = shown<CommonAlertDialog>(QStringLiteral("debtExitAlert"))) != nullptr; }, 5s)) << "CANCEL asks first";
    shot(QStringLiteral("debts_edit_leave_question"));
    ASSERT_NO_FATAL_FAILURE(clickAsAPerson(leaving->cancelButton()));
    ASSERT_TRUE(waitUntil([&] { return shown<CommonAlertDialog>(QStringLiteral("debtExitAlert")) == nullptr; }, 5s));
    ASSERT_EQ(shown<QWidget>(QStringLiteral("debtEditingSheet")), editing) << "stayed";
    EXPECT_EQ(comment->toPlainText(), QStringLiteral("Pays on Friday"));
    comment->setFocus();
    // A due date typed over the one the debt has, which lies past the span a new one may take: it
    // is the date once whole, and stays as the keys leave the field.
    auto* due = editing->findChild<DateSelectOverlay*>(QStringLiteral("debtDateEdit"));
    ASSERT_NE(due, nullptr);
    const QString typedDue = ShopClock::today().addDays(160).toString(QStringLiteral("dd.MM.yyyy"));
    ASSERT_NE(due->text(), typedDue);
    QLineEdit* dueText = due->field()->input();
    const auto typeDue = [&](const QString& day) {
        dueText->setCursorPosition(0);
        QTest::mouseClick(dueText, Qt::LeftButton, {}, QPoint(dueText->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x() + 4, dueText->height() / 2));
        for (const QChar c : day) {
            if (c.isDigit()) QTest::keyClick(dueText, Qt::Key(Qt::Key_0 + c.digitValue()));
        }
    };
    // A day that does not exist, then one past the span: each stays as typed, the calendar on
    // its month, and the refusal as the keys leave names what the sheet takes, the debt's own
    // date among it.
    const QDate kept = due->chosenDate()->date();
    const auto monthTitle = [&](QDate month) { return due->calendar()->locale().standaloneMonthName(month.month()) + QLatin1Char(' ') + QString::number(month.year()); };
    clickAsAPerson(dueText, QPoint(dueText->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x() + 4, dueText->height() / 2));
    EXPECT_TRUE(waitUntil([&] { return due->isOpen(); }, 3s));
    EXPECT_EQ(due->calendar()->headerText(), monthTitle(kept)) << "the calendar opens on the debt's own date, past the span too";
    if (QWidget* card = due->overlay()->card(); card && card->isWindow()) {
        // A card of its own window over the sheet: on the screen, whole.
        const QRect onScreen(card->mapToGlobal(QPoint(0, 0)), card->size());
        EXPECT_TRUE(card->screen()->geometry().contains(onScreen)) << "the due date's calendar runs past the screen's edge: " << onScreen.right();
    }
    shot(QStringLiteral("debts_edit_due_calendar"));
    const QString span = QStringLiteral("Дата погашения — с %1 по %2 или прежняя, %3")
                             .arg(today.toString(QStringLiteral("dd.MM.yyyy")), today.addDays(365).toString(QStringLiteral("dd.MM.yyyy")),
                                  kept.toString(QStringLiteral("dd.MM.yyyy")));
    const QString noSuchDay = QStringLiteral("31.02.%1").arg(today.year() + 1);
    const QString farDay = QStringLiteral("15.06.%1").arg(today.year() + 6);
    const struct {
        QString typed;
        QDate month;
        QString said;
    } refused[] = {
        {noSuchDay, QDate(today.year() + 1, 2, 1), QStringLiteral("Такой даты нет: ") + noSuchDay},
        {farDay, QDate(today.year() + 6, 6, 1), span},
    };
    ASSERT_TRUE(kept < today || kept > today.addDays(365)) << kept.toString().toStdString() << ": the debt's own date lies outside the span";
    for (const auto& r : refused) {
        typeDue(r.typed);
        EXPECT_EQ(due->text(), r.typed);
        EXPECT_EQ(due->calendar()->headerText(), monthTitle(r.month)) << r.typed.toStdString();
        QTest::keyClick(dueText, Qt::Key_Tab);
        EXPECT_TRUE(waitUntil([&] { return due->isRefused() && due->refusalLabel()->text() == r.said; }, 3s))
            << r.typed.toStdString() << ": refused as the keys leave, saying " << due->refusalLabel()->text().toStdString();
        EXPECT_EQ(due->text(), r.typed) << "kept as typed";
    }
    shot(QStringLiteral("debts_edit_due_refused"));
    typeDue(typedDue);
    QTest::keyClick(dueText, Qt::Key_Tab);
    EXPECT_EQ(due->text(), typedDue) << "the typed due date is put back";
    EXPECT_FALSE(due->isRefused());
    shot(QStringLiteral("debts_edit_details"));
    QTest::keyClick(editing, Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return veil->isLoading(); }, 5s));
    shot(QStringLiteral("debts_edit_waiting_for_answer"));
    // The veil over the sheet takes the click on "CANCEL" while the answer is awaited.
    EXPECT_TRUE(veil->cover()->isVisible());
    for (auto* b : editing->findChildren<CustomButton*>()) {
        if (b->text() == tovix::tr(QStringLiteral("CANCEL"))) clickAsAPerson(b);
    }
    EXPECT_NE(shown<QWidget>(QStringLiteral("debtEditingSheet")), nullptr) << "left while the save was under way";
    ASSERT_TRUE(waitUntil([&] { return shown<QWidget>(QStringLiteral("debtEditingSheet")) == nullptr; }, 20s));
    // The saved comment shows in the details at once and stays there, and the editor opened
    // again starts from it, so a second save keeps it.
    const auto detailValues = [&] {
        QStringList values;
        for (auto* l : details->findChildren<QLabel*>(QStringLiteral("debtDetailValue"))) {
            if (!l->isHidden()) values << l->text();
        }
        return values;
    };
    ASSERT_TRUE(waitUntil([&] { return detailValues().contains(QStringLiteral("Pays on Friday")); }, 10s)) << detailValues().join('|').toStdString();
    QTest::keyClick(details, Qt::Key_E, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return (editing = shown<QWidget>(QStringLiteral("debtEditingSheet"))) != nullptr && !editing->findChild<LoadingOverlayWidget*>(QStringLiteral("debtEditingVeil"))->isLoading(); }, 10s));
    auto* again = commentOf(editing);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->toPlainText(), QStringLiteral("Pays on Friday")) << "the editor opens on what was saved";
    auto* dueAgain = editing->findChild<DateSelectOverlay*>(QStringLiteral("debtDateEdit"));
    ASSERT_NE(dueAgain, nullptr);
    EXPECT_EQ(dueAgain->text(), typedDue) << "the typed due date was saved";
    shot(QStringLiteral("debts_edit_opened_again"));
    closeModal(editing);
    ASSERT_TRUE(waitUntil([&] { return shown<QWidget>(QStringLiteral("debtEditingSheet")) == nullptr; }, 10s));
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
    ASSERT_TRUE(waitUntil([&] { return (pay = paymentSheet()) && !pay->findChildren<payment::PaymentTypeTile*>().isEmpty() && pay->isEnabled(); }, 10s));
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
    },
                          10s));
    shot(QStringLiteral("debts_offline_needs_connection"));
    EXPECT_EQ(shown<QWidget>(QStringLiteral("debtEditingSheet")), nullptr);
    if (notice) notice->reject();
    settle();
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
    queued->repaymentDate = ShopClock::today().addDays(14).toString(Qt::ISODate);
    queued->createdAt = ShopClock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    runTask(debtDao->put(*queued));
    int fresh = -1;
    ASSERT_TRUE(waitUntil([&] {
        fresh = debtRow(page, [&](const clients_debt::ClientDebtEntity& d) { return d.id == queued->id; });
        return fresh >= 0;
    },
                          10s));
    shot(QStringLiteral("debts_offline_queued_sale"));
    details = openDetails(page, fresh);
    ASSERT_NE(details, nullptr);
    QTest::keyClick(details, Qt::Key_E, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return (editing = shown<QWidget>(QStringLiteral("debtEditingSheet"))) != nullptr && !editing->findChild<LoadingOverlayWidget*>(QStringLiteral("debtEditingVeil"))->isLoading(); }, 10s));
    QTest::keyClick(editing, Qt::Key_2, Qt::AltModifier);
    comment = commentOf(editing);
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
    },
                          10s));
    shot(QStringLiteral("debts_offline_edited"));
    closeModal(details);
    ASSERT_TRUE(waitUntil([&] { return shown<QWidget>(QStringLiteral("debtDetailsSheet")) == nullptr; }));
    ASSERT_TRUE(server_->resume());
    runTask(getIt().get<ConnectivityService>()->setDebugNetworkEnabled(true));
}

// A sale on account of Otabek rung up at this till: the server's debt names him and the seller
// and numbers the debt, the till keeps all three through its sync, the card shows his name above
// the shop, the search finds him, a click opens the details and the payment names the debt.
TEST_F(DebtsWalkthrough, ASaleOnAccountShowsItsCustomerNumberAndSellerAndACardOpensByAClick) {
    clients_debt::ClientsDebtPage* page = nullptr;
    ASSERT_NO_FATAL_FAILURE(openDebtsPage(QStringLiteral("debts_customer"), page));

    const Json* otabek = nullptr;
    for (const auto& c : server_->store().customers) {
        if (jsonText(c, "first_name") == QStringLiteral("Otabek")) otabek = &c;
    }
    ASSERT_NE(otabek, nullptr);
    const QString customerName = jsonText(*otabek, "first_name") + QLatin1Char(' ') + jsonText(*otabek, "last_name");
    auto owed = copyOfASale(QStringLiteral("DEBT-OTABEK-1"));
    ASSERT_TRUE(owed.has_value());
    soldNow(*owed);
    const QString debtId = onAccountOf(*owed, *otabek, 15000);
    ringUp(*owed);
    const Json* kept = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (const auto& d : server_->store().debts) {
            if (jsonText(d, "id") == debtId) kept = &d;
        }
        return kept != nullptr;
    },
                          30s))
        << "the server holds the sale's debt";
    const QString number = jsonText(*kept, "external_id");
    const QString sellerName = QString::fromStdString((*kept)["created_by"].value("name", std::string()));
    ASSERT_FALSE(number.isEmpty());
    ASSERT_FALSE(sellerName.isEmpty());
    runTask(getIt().get<sync::InboundSyncEngine>()->runResource(sync::SyncResource::clientDebts, true), 30s);
    auto debtDao = std::make_shared<ClientDebtDao>(*getIt().get<TovixSqliteDatabase>());
    ASSERT_TRUE(waitUntil([&] {
        const auto stored = runTask(debtDao->find(debtId));
        return stored && stored->externalId == number;
    },
                          30s))
        << "the till stores the server's debt";

    // The card: the customer's name, the shop under it.
    int row = -1;
    ASSERT_TRUE(waitUntil([&] {
        row = debtRow(page, [&](const clients_debt::ClientDebtEntity& d) { return d.id == debtId; });
        return row >= 0;
    },
                          10s))
        << "the page lists the new debt";
    const QStringList lines = page->list()->model()->index(row, 0).data().toString().split(QLatin1Char('\n'));
    EXPECT_EQ(lines.value(2), customerName);
    EXPECT_FALSE(lines.value(3).isEmpty()) << "the shop";
    for (int r = 0; r < page->list()->model()->rowCount(); ++r) {
        const auto* shownRow = static_cast<clients_debt::ClientDebtsModel*>(page->list()->model())->rowAt(r);
        if (!shownRow || !shownRow->debt) continue;
        EXPECT_FALSE(shownRow->debt->customerName().isEmpty()) << "every card names its customer: " << r;
    }
    shot(QStringLiteral("debts_cards_name_their_customers"));

    // The search by the customer's first name.
    QTest::keyClick(page, Qt::Key_F, Qt::ControlModifier);
    auto* search = page->searchField();
    ASSERT_NE(search, nullptr);
    ASSERT_TRUE(search->hasFocus());
    QTest::keyClicks(search, QStringLiteral("Otabek"));
    ASSERT_TRUE(waitUntil([&] {
        const auto& groups = page->bloc()->state().debtsGroups;
        if (groups.isEmpty() || page->bloc()->state().getDebtsStatus == SubmissionStatus::inProgress) return false;
        for (const auto& d : groups) {
            if (!d.customerName().contains(QStringLiteral("Otabek"))) return false;
        }
        return true;
    },
                          10s))
        << "the search keeps Otabek's debts only";
    row = debtRow(page, [&](const clients_debt::ClientDebtEntity& d) { return d.id == debtId; });
    ASSERT_GE(row, 0);
    shot(QStringLiteral("debts_search_by_customer"));

    // A click on the card opens its details: the number, the customer and the seller.
    const QModelIndex card = page->list()->model()->index(row, 0);
    page->list()->scrollTo(card);
    const QRect rect = page->list()->visualRect(card);
    QTest::mouseClick(page->list()->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + rect.width() / 4, rect.center().y()));
    QWidget* details = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (details = shown<QWidget>(QStringLiteral("debtDetailsSheet"))) != nullptr; }, 10s)) << "a click opens the card";
    settle();
    QTest::keyClick(details, Qt::Key_2, Qt::AltModifier);
    QStringList values;
    ASSERT_TRUE(waitUntil([&] {
        values.clear();
        for (auto* l : details->findChildren<QLabel*>(QStringLiteral("debtDetailValue"))) values << l->text();
        return values.contains(QStringLiteral("#") + number);
    },
                          10s))
        << values.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(values.contains(customerName)) << values.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(values.contains(sellerName)) << values.join(QStringLiteral(" | ")).toStdString();
    shot(QStringLiteral("debts_details_number_customer_seller"));

    // The payment sheet's header: number, customer, the amount left.
    QTest::keyClick(details, Qt::Key_P, Qt::ControlModifier);
    QWidget* pay = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (pay = paymentSheet()) != nullptr && pay->isEnabled(); }, 10s));
    // The left column: the debt's summary, then the shop and its cashier.
    auto* summary = pay->findChild<QWidget*>(QStringLiteral("debtPaymentSummary"));
    ASSERT_NE(summary, nullptr);
    QStringList summaryShown;
    for (auto* l : summary->findChildren<QLabel*>(QStringLiteral("debtDetailValue"))) summaryShown << l->text();
    ASSERT_GE(summaryShown.size(), 3) << summaryShown.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(summaryShown[0], QStringLiteral("#") + number);
    EXPECT_EQ(summaryShown[1], customerName);
    EXPECT_TRUE(summaryShown[2].startsWith(QStringLiteral("15"))) << summaryShown.join(QStringLiteral(" | ")).toStdString();
    auto* shop = pay->findChild<QWidget*>(QStringLiteral("debtPaymentShop"));
    ASSERT_NE(shop, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !shop->findChildren<QLabel*>(QStringLiteral("debtDetailValue")).last()->text().trimmed().isEmpty(); }, 10s))
        << "the cashier who takes the money";
    shot(QStringLiteral("debts_payment_header"));
    // A type chosen is a card with its mark beside a dashed place per type still offered; the
    // mark takes it away again, and the round button before the title goes back.
    QTest::keyClick(pay, Qt::Key_1, Qt::AltModifier);
    auto* grid = pay->findChild<clients_debt::DebtSelectedPaymentTypesListView*>();
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(waitUntil([&] { return grid->cards().size() == 1; }));
    shot(QStringLiteral("debts_payment_card"));
    const int places = int(grid->placeholders().size());
    clickAsAPerson(grid->cards()[0]->removeButton());
    ASSERT_TRUE(waitUntil([&] { return grid->cards().isEmpty() && grid->placeholders().size() == places + 1; }));
    auto* back = pay->findChild<QAbstractButton*>(QStringLiteral("debtPaymentBack"));
    ASSERT_NE(back, nullptr);
    clickAsAPerson(back);
    ASSERT_TRUE(waitUntil([&] { return paymentSheet() == nullptr; }, 10s));
    auto* close = details->findChild<QAbstractButton*>(QStringLiteral("debtDetailsClose"));
    ASSERT_NE(close, nullptr);
    clickAsAPerson(close);
    ASSERT_TRUE(waitUntil([&] { return shown<QWidget>(QStringLiteral("debtDetailsSheet")) == nullptr; }));
}

}  // namespace tovix::app::debts_walkthrough
