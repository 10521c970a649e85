// A QR payment the customer never completes: the wallet's code leaves the invoice undecided, the
// cashier closes the dialog and goes back to the sale. The sale stays on the till for another
// try; the next time the main page opens (here after the till was restarted) the unpaid sale goes
// from the server, where its payment's check had registered it, and its invoices are withdrawn;
// the till keeps it among the drafts, lines and all. Taken over as a draft instead and paid by a second invoice, the first
// invoice is withdrawn before the second is made.

#include "walkthrough_fixture.h"

#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/tables/tovix_pay_pending_payment_table.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "features/draft_postpone/presentation/pages/draft_postpone_pages.h"
#include "features/new_sale/presentation/pages/sale_page.h"
#include "features/return_exchange/presentation/widgets/order_list_view.h"
#include "features/new_sale/presentation/widgets/billing_widget.h"
#include "features/new_sale/presentation/widgets/sale_body.h"
#include "features/payment/presentation/make_payment_page.h"
#include "features/payment/presentation/payment_widgets.h"
#include "features/tovix_pay/presentation/tovix_pay_qr_view.h"
#include "core/shared_ui/dialogs/kit_dialogs.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "features/new_sale/presentation/widgets/parking_sheet.h"
#include "core/shared_ui/fields/custom_text_field.h"

#include <QPlainTextEdit>
#include "features/sync_engine/inbound_sync/domain/inbound_sync_engine.h"

#include <gtest/gtest.h>

namespace tovix::app {
namespace {

using namespace std::chrono_literals;
using test::pumpEvents;
using test::waitUntil;
using walkthrough::ShellWalkthrough;

class AbandonedQrWalkthrough : public ShellWalkthrough {
protected:
    // The order's row of the pending QR payments, as "invoice id" (empty: none yet); none at all
    // when the order has no payment in flight.
    std::optional<QString> pendingOf(const QString& orderId) {
        return test::runTask(getIt().get<TovixSqliteDatabase>()->run([orderId](sql::Session& s) -> std::optional<QString> {
            for (const auto& row : TovixPayPendingPaymentTable::select(s)) {
                if (row.orderId == orderId) return row.invoiceId.value_or(QString());
            }
            return std::nullopt;
        }));
    }
    bool storedPaid(const QString& orderId) {
        return test::runTask(getIt().get<TovixSqliteDatabase>()->run([orderId](sql::Session& s) {
            const auto order = OrderDao::get(s, orderId);
            return order && order->isPaid == true;
        }));
    }
    bool storedLocally(const QString& orderId) {
        return test::runTask(getIt().get<TovixSqliteDatabase>()->run([orderId](sql::Session& s) { return OrderDao::get(s, orderId).has_value(); }));
    }
    const Json* serverOrder(const QString& orderId) {
        for (const auto& o : server_->store().orders) {
            if (walkthrough::jsonText(o, "id") == orderId) return &o;
        }
        return nullptr;
    }
    QStringList invoicesOf(const QString& orderId) {
        QStringList out;
        for (const auto& i : server_->store().invoices) {
            if (walkthrough::jsonText(i, "order_id") == orderId) out << walkthrough::jsonText(i, "uuid");
        }
        return out;
    }
    QString statusOf(const QString& invoiceId) {
        for (const auto& i : server_->store().invoices) {
            if (walkthrough::jsonText(i, "uuid") == invoiceId) return walkthrough::jsonText(i, "status");
        }
        return {};
    }

    // The sale of one scanned piece, paid by QR from the payment page; answers the page.
    QPointer<payment::MakePaymentPage> payByQr(const QString& tag, new_sale::NewSalePage* page) {
        QTest::mouseClick(page->body()->billing()->payButton(), Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return shown<payment::MakePaymentPage>() != nullptr; }, 10s)) << "the payment page opens";
        QPointer<payment::MakePaymentPage> payment(shown<payment::MakePaymentPage>());
        if (!payment) return payment;
        EXPECT_TRUE(waitUntil([&] { return payment && !payment->typeTiles().isEmpty(); }, 10s));
        EXPECT_TRUE(waitUntil([&] { return payment->controller().state().tovixPayAvailability == payment::TovixPayAvailability::available; }, 15s))
            << "the first shop is connected to the payment service";
        // The tiles are drawn again once the service's availability is known: the tile is looked
        // up after that.
        const auto qrTile = [&]() -> payment::PaymentTypeTile* {
            for (auto* tile : payment->typeTiles()) {
                auto* name = tile->findChild<QLabel*>(QStringLiteral("paymentTypeName"));
                if (name && name->text() == QStringLiteral("Tovix Pay QR") && tile->isVisible()) return tile;
            }
            return nullptr;
        };
        if (!waitUntil([&] { return qrTile() != nullptr; }, 10s)) {
            ADD_FAILURE() << "the payment service's tile is drawn";
            return payment;
        }
        QTest::mouseClick(qrTile(), Qt::LeftButton);
        const bool covered = waitUntil([&] { return payment->payEnabled(); }, 10s);
        shot(tag + QStringLiteral("_payment_qr"));
        EXPECT_TRUE(covered) << "the QR payment covers the total; selected " << payment->selectedTiles().size() << ", error "
                             << payment->controller().state().errorMessage.toStdString();
        QTest::mouseClick(payment->payButton(), Qt::LeftButton);
        return payment;
    }
    // The customer's wallet code, typed as the scanner does, into the dialog showing the invoice.
    QPointer<tovix_pay::TovixPayQrView> scanWalletCode(const QString& code) {
        EXPECT_TRUE(waitUntil([&] { auto* d = shown<tovix_pay::TovixPayQrView>(); return d && d->bodyName() == QLatin1String("scan"); }, 20s))
            << "the payment service's dialog shows the invoice";
        QPointer<tovix_pay::TovixPayQrView> dialog(shown<tovix_pay::TovixPayQrView>());
        if (!dialog) return dialog;
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : dialog.data();
        QTest::keyClicks(target, code);
        QTest::keyClick(target, Qt::Key_Return);
        return dialog;
    }
    // An undecided wallet code, then Escape and B: back on the unpaid sale. Answers its invoice.
    QString leaveUndecided(const QString& tag, new_sale::NewSalePage* page, const QString& orderId) {
        return leaveUnpaid(tag, page, orderId, QStringLiteral("98000000001"), QStringLiteral("TOVIX_PAY_SCAN_UNDECIDED_TITLE"));
    }
    // The same with a wallet code that leaves the invoice unpaid with that title ("99...": the
    // provider refuses it), on an order that may have had invoices before.
    QString leaveUnpaid(const QString& tag, new_sale::NewSalePage* page, const QString& orderId, const QString& wallet, const QString& titleKey) {
        const qsizetype before = invoicesOf(orderId).size();
        QPointer<payment::MakePaymentPage> payment = payByQr(tag, page);
        QPointer<tovix_pay::TovixPayQrView> dialog = scanWalletCode(wallet);
        EXPECT_TRUE(waitUntil([&] { return dialog && dialog->bodyName() == QLatin1String("error"); }, 20s)) << "the scan's outcome is told";
        if (!dialog || !payment) return {};
        EXPECT_EQ(dialog->bannerTitle(), tovix::tr(titleKey));
        EXPECT_EQ(dialog->retryTexts(), QStringList{tovix::tr(QStringLiteral("TOVIX_PAY_RETRY"))}) << "the retry tile names itself once";
        shot(tag + QStringLiteral("_unpaid"));
        const QStringList invoices = invoicesOf(orderId);
        EXPECT_EQ(invoices.size(), before + 1);
        EXPECT_EQ(pendingOf(orderId), std::optional<QString>(invoices.value(invoices.size() - 1))) << "the till remembers the open invoice";
        // Escape closes the dialog unpaid; B goes back to the sale, which stays for another try.
        QTest::keyClick(dialog.data(), Qt::Key_Escape);
        EXPECT_TRUE(waitUntil([&] { return dialog.isNull() || !dialog->isVisible(); }, 10s)) << "Escape closes the dialog";
        EXPECT_TRUE(waitUntil([&] { return payment && payment->isVisible() && !payment->isPaying(); }, 10s));
        QTest::keyClick(payment.data(), Qt::Key_B);
        EXPECT_TRUE(waitUntil([&] { return payment.isNull() || !payment->isVisible(); }, 10s)) << "B goes back to the sale";
        EXPECT_TRUE(waitUntil([&] { return page->bloc()->state().order.orderId == orderId && !page->bloc()->state().order.items.isEmpty(); }, 10s))
            << "the unpaid sale is still the open one";
        shot(tag + QStringLiteral("_back_to_the_sale"));
        return invoices.value(invoices.size() - 1);
    }
    // Signed in, a sale of one piece whose QR payment was left undecided: its id and its invoice.
    void undecidedSale(const QString& tag, new_sale::NewSalePage*& page, QString& orderId, QString& invoice) {
        ASSERT_NO_FATAL_FAILURE(signIn(QStringLiteral("901112233"), QStringLiteral("demo1234"), tag));
        ASSERT_NO_FATAL_FAILURE(firstDownload(tag));
        ASSERT_TRUE(waitUntil([&] { return mainPage()->bloc()->state().user.currentShopId.has_value(); }, 10s));
        orderId = saleOfOnePiece(tag, page);
        ASSERT_FALSE(::testing::Test::HasFailure());
        invoice = leaveUndecided(tag, page, orderId);
        ASSERT_FALSE(::testing::Test::HasFailure());
    }
    // The sale parked from its park button with the sheet's first preset and, when given, a note
    // typed into the sheet; the screen goes on to a fresh sale.
    void parkTheSale(const QString& tag, new_sale::NewSalePage* page, const QString& orderId, const QString& noteText) {
        ASSERT_NO_FATAL_FAILURE(clickAsAPerson(page->findChild<QAbstractButton*>(QStringLiteral("billing_park"))));
        new_sale::CreatePostponeSheet* park = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (park = shown<new_sale::CreatePostponeSheet>()) != nullptr; }, 10s));
        ASSERT_NO_FATAL_FAILURE(clickAsAPerson(park->findChild<QAbstractButton*>(QStringLiteral("postponePreset"))));
        if (!noteText.isEmpty()) {
            auto* note = park->findChild<CustomTextField*>(QStringLiteral("postponeNote"));
            ASSERT_NE(note, nullptr);
            ASSERT_NO_FATAL_FAILURE(clickAsAPerson(note->textArea()));
            QTest::keyClicks(note->textArea(), noteText);
            shot(tag + QStringLiteral("_park_sheet"));
        }
        ASSERT_NO_FATAL_FAILURE(clickAsAPerson(park->findChild<QAbstractButton*>(QStringLiteral("postponeApply"))));
        ASSERT_TRUE(waitUntil([&] { const auto& now = page->bloc()->state().order.orderId; return shown<new_sale::CreatePostponeSheet>() == nullptr && now && now != orderId; }, 15s))
            << "the parked sale leaves the screen for a fresh one";
    }
    // A new sale on the sale page, with one scanned piece; answers its id.
    QString saleOfOnePiece(const QString& tag, new_sale::NewSalePage*& page) {
        openSalePage(tag, QStringLiteral("MENU_NEW_SALE"), routes::newSale, page);
        if (!page) return {};
        EXPECT_TRUE(waitUntil([&] { return page->bloc()->state().order.orderId.has_value(); }, 15s));
        const QString orderId = page->bloc()->state().order.orderId.value_or(QString());
        const QString barcode = pieceBarcode(5);
        EXPECT_FALSE(barcode.isEmpty());
        window_.activateWindow();
        scan(page, barcode);
        EXPECT_TRUE(waitUntil([&] { return !page->bloc()->state().order.items.isEmpty(); }, 15s)) << "the scan gives its line";
        return orderId;
    }
};

TEST_F(AbandonedQrWalkthrough, AnUndecidedQrPaymentLeftUnpaidIsWithdrawnFromTheServerAndWaitsAmongTheDrafts) {
    const QString tag = QStringLiteral("qr_abandoned");
    new_sale::NewSalePage* page = nullptr;
    QString orderId;
    QString invoice;
    ASSERT_NO_FATAL_FAILURE(undecidedSale(tag, page, orderId, invoice));
    ASSERT_NE(serverOrder(orderId), nullptr) << "the payment's check registered the sale on the server";
    EXPECT_TRUE(storedLocally(orderId));
    EXPECT_TRUE(pendingOf(orderId).has_value());

    // The till stops and starts again: the main page opens anew and settles the payment left open.
    ASSERT_NO_FATAL_FAILURE(restartProgram());
    ASSERT_TRUE(waitUntil([&] { const QString at = router().location(); return at == routes::authDomain || at == routes::dashboardPage; }, 20s))
        << "at " << router().location().toStdString();
    if (router().location() == routes::authDomain) {
        ASSERT_NO_FATAL_FAILURE(signIn(QStringLiteral("901112233"), QStringLiteral("demo1234"), tag + QStringLiteral("_again")));
        ASSERT_TRUE(waitUntil([&] { return navigationTitles().contains(tovix::tr(QStringLiteral("MENU_SALES"))) && navigationAtRest(); }, 20s))
            << "the side menu offers the sales once the rights are read: " << navigationTitles().join(QLatin1Char(',')).toStdString();
    }
    ASSERT_NE(mainPage(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return !pendingOf(orderId).has_value(); }, 30s)) << "the pending payment is settled";
    EXPECT_TRUE(storedLocally(orderId)) << "the cashier's sale stays on the till";
    EXPECT_FALSE(storedPaid(orderId));
    const Json* onServer = serverOrder(orderId);
    ASSERT_NE(onServer, nullptr);
    EXPECT_EQ((*onServer)["deleted"], true) << "and from the server";
    EXPECT_EQ(invoicesOf(orderId), QStringList{invoice});
    EXPECT_EQ(statusOf(invoice), QStringLiteral("revert")) << "its unpaid invoice is withdrawn";
    shot(tag + QStringLiteral("_main_page_again"));

    // A new sale starts clean, and the abandoned one waits among the drafts with its line.
    ASSERT_NO_FATAL_FAILURE(openSalePage(tag + QStringLiteral("_next"), QStringLiteral("MENU_NEW_SALE"), routes::newSale, page));
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().order.orderId.has_value(); }, 15s));
    EXPECT_NE(page->bloc()->state().order.orderId, orderId);
    EXPECT_TRUE(page->bloc()->state().order.items.isEmpty());
    shot(tag + QStringLiteral("_next_sale"));
    auto* drafts = openDraftsAndParked(page);
    ASSERT_NE(drafts, nullptr);
    ASSERT_TRUE(waitUntil(
        [&] {
            if (drafts->tab() != 0) return false;
            for (const auto& d : drafts->bloc()->state().drafts) {
                if (d.id == orderId) return true;
            }
            return false;
        },
        15s))
        << "the abandoned sale is a draft";
    shot(tag + QStringLiteral("_among_the_drafts"));
}

// The undecided sale is left for a new one (it waits among the drafts), taken over and paid by a
// second invoice: the first invoice was withdrawn on the way, so that the customer cannot pay it
// too; the sale is paid once, on the till and on the server.
TEST_F(AbandonedQrWalkthrough, AnUndecidedQrInvoiceIsWithdrawnWhenItsDraftIsTakenOverAndPaidByASecondOne) {
    const QString tag = QStringLiteral("qr_taken_over");
    new_sale::NewSalePage* page = nullptr;
    QString orderId;
    QString first;
    ASSERT_NO_FATAL_FAILURE(undecidedSale(tag, page, orderId, first));

    // "Новая продажа" again: a fresh sale, the undecided one among the drafts.
    // The entry of the page already open makes the page anew, by way of an empty page.
    openFromNavigation(QStringLiteral("MENU_SALES"), QStringLiteral("MENU_NEW_SALE"), routes::newSale);
    ASSERT_TRUE(waitUntil(
        [&] {
            page = router().location() == routes::newSale ? shown<new_sale::NewSalePage>() : nullptr;
            return page && page->view() == new_sale::NewSalePage::View::body && page->bloc()->state().order.orderId.has_value() &&
                   page->bloc()->state().order.orderId != orderId;
        },
        15s))
        << "a fresh sale; at " << router().location().toStdString();
    shot(tag + QStringLiteral("_fresh_sale"));
    auto* drafts = openDraftsAndParked(page);
    ASSERT_NE(drafts, nullptr);
    const auto draftRow = [&] {
        const auto& list = drafts->bloc()->state().drafts;
        for (int i = 0; i < list.size(); ++i) {
            if (list[i].id == orderId) return i;
        }
        return -1;
    };
    ASSERT_TRUE(waitUntil([&] { return drafts->tab() == 0 && draftRow() >= 0; }, 15s)) << "the undecided sale is a draft";
    shot(tag + QStringLiteral("_drafts"));
    drafts->list()->setFocus();
    drafts->list()->setCurrentIndex(drafts->list()->model()->index(draftRow(), 0));
    QTest::keyClick(drafts->list(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { auto* one = shown<draft_postpone::SingleDraftPostponePage>(); return one && one->canComplete(); }, 10s))
        << "the draft opens and may be taken over";
    QTest::keyClick(shown<draft_postpone::SingleDraftPostponePage>(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return shown<draft_postpone::DraftPostponePage>() == nullptr && page->bloc()->state().order.orderId == orderId; }, 15s))
        << "the draft is back on the screen";
    // The order is the screen's again, with its payment: nothing withdraws it under the screen.
    EXPECT_EQ(pendingOf(orderId), std::optional<QString>(first));
    const Json* kept = serverOrder(orderId);
    EXPECT_TRUE(kept && (*kept)["deleted"] != true) << "the server keeps the order taken over";
    shot(tag + QStringLiteral("_taken_over"));

    // Paid by a second invoice, with a code that pays.
    QPointer<payment::MakePaymentPage> payment = payByQr(tag + QStringLiteral("_second"), page);
    ASSERT_FALSE(HasFailure());
    QPointer<tovix_pay::TovixPayQrView> dialog = scanWalletCode(QStringLiteral("880055353512"));
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(waitUntil([&] { return storedPaid(orderId); }, 30s)) << "the sale is paid";
    ASSERT_TRUE(waitUntil([&] { return payment.isNull() || !payment->isVisible(); }, 15s)) << "the payment page closes";
    shot(tag + QStringLiteral("_paid"));
    const QStringList invoices = invoicesOf(orderId);
    ASSERT_EQ(invoices.size(), 2);
    EXPECT_EQ(invoices.first(), first);
    EXPECT_EQ(statusOf(first), QStringLiteral("revert")) << "the first invoice can no longer be paid";
    EXPECT_EQ(statusOf(invoices.last()), QStringLiteral("success"));
    ASSERT_TRUE(waitUntil([&] { const Json* o = serverOrder(orderId); return o && (*o)["deleted"] != true && !(*o)["order_detail"]["order_payments"].empty(); }, 30s))
        << "the server holds the paid sale";
    EXPECT_FALSE(pendingOf(orderId).has_value());
}

// A QR payment left unpaid (undecided) and one the provider refused, each followed by a cleared
// cart and by a parked sale, and the orders' sync run before the next scan: the order stays the
// screen's (or the parked one) on the till. The server keeps its copy with the payment for later,
// but for a parked sale: the server knows nothing of a park, so that copy goes with the unpaid
// invoice, which nobody can pay any more. The next scan adds its line. The sale screen's order missing from the store anyway starts a new
// sale with a word, and the scan after adds its line there.
TEST_F(AbandonedQrWalkthrough, AClearedCartOrAParkedSaleAfterAnUnpaidOrRefusedQrPaymentKeepsItsOrder) {
    const QString tag = QStringLiteral("qr_kept");
    new_sale::NewSalePage* page = nullptr;
    ASSERT_NO_FATAL_FAILURE(signIn(QStringLiteral("901112233"), QStringLiteral("demo1234"), tag));
    ASSERT_NO_FATAL_FAILURE(firstDownload(tag));
    ASSERT_TRUE(waitUntil([&] { return mainPage()->bloc()->state().user.currentShopId.has_value(); }, 10s));
    ASSERT_FALSE(saleOfOnePiece(tag, page).isEmpty());
    const QString barcode = pieceBarcode(5);
    const auto scanALine = [&] {
        const qsizetype lines = page->bloc()->state().order.items.size();
        scan(page, barcode);
        return waitUntil([&] { return page->bloc()->state().order.items.size() > lines || (lines > 0 && page->bloc()->state().orderActionStatus == SubmissionStatus::success); }, 15s);
    };
    struct Case {
        const char* name;
        QString wallet;
        QString titleKey;
        bool park;
        bool withdrawn;
    };
    const QList<Case> cases{{"undecided, cleared", QStringLiteral("98000000001"), QStringLiteral("TOVIX_PAY_SCAN_UNDECIDED_TITLE"), false, false},
                            {"refused, cleared", QStringLiteral("99000000001"), QStringLiteral("TOVIX_PAY_SCAN_REFUSED_TITLE"), false, false},
                            {"undecided, parked", QStringLiteral("98000000002"), QStringLiteral("TOVIX_PAY_SCAN_UNDECIDED_TITLE"), true, true},
                            {"refused, parked", QStringLiteral("99000000002"), QStringLiteral("TOVIX_PAY_SCAN_REFUSED_TITLE"), true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (page->bloc()->state().order.items.isEmpty()) {
            ASSERT_TRUE(scanALine()) << "a line to pay for";
        }
        const QString orderId = page->bloc()->state().order.orderId.value_or(QString());
        const QString invoice = leaveUnpaid(tag, page, orderId, c.wallet, c.titleKey);
        ASSERT_FALSE(HasFailure());
        if (c.park) {
            ASSERT_NO_FATAL_FAILURE(parkTheSale(tag, page, orderId, {}));
        } else {
            ASSERT_NO_FATAL_FAILURE(clickAsAPerson(page->findChild<QAbstractButton*>(QStringLiteral("sale_cart_clear"))));
            CommonAlertDialog* confirm = nullptr;
            ASSERT_TRUE(waitUntil([&] { return (confirm = shown<CommonAlertDialog>()) != nullptr; }, 5s)) << "the trash asks first";
            ASSERT_NO_FATAL_FAILURE(clickAsAPerson(confirm->confirmButton()));
            ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().order.items.isEmpty(); }, 10s)) << "the cart is empty";
            EXPECT_EQ(page->bloc()->state().order.orderId, orderId) << "the emptied order stays the screen's";
        }
        // What the server answers comes back to the till before the next scan.
        if (c.withdrawn) {
            EXPECT_TRUE(waitUntil([&] { return statusOf(invoice) == QLatin1String("revert") && !pendingOf(orderId); }, 15s))
                << "the parked sale's unpaid invoice is withdrawn, and the till's pending payment with it";
        } else {
            pumpEvents(500ms);
        }
        test::runTask(getIt().get<sync::InboundSyncEngine>()->runResource(sync::SyncResource::ordersDelta, true), 30s);
        const Json* onServer = serverOrder(orderId);
        ASSERT_NE(onServer, nullptr);
        if (c.withdrawn) {
            EXPECT_EQ((*onServer)["deleted"], true) << "the server's unpaid copy went with its invoice";
        } else {
            EXPECT_NE((*onServer)["deleted"], true) << "the server still holds the order";
            EXPECT_NE(statusOf(invoice), QStringLiteral("revert")) << "its invoice is not taken with a withdrawn order";
            EXPECT_EQ(pendingOf(orderId), std::optional<QString>(invoice)) << "and the till's pending payment";
        }
        EXPECT_TRUE(storedLocally(orderId));
        if (c.park) {
            const auto parked = test::runTask(getIt().get<TovixSqliteDatabase>()->run([orderId](sql::Session& s) { return OrderDao::get(s, orderId); }));
            EXPECT_TRUE(parked && parked->parkStatus == QStringLiteral("active") && parked->deleted != true) << "the till's parked sale stays parked";
        }
        ASSERT_TRUE(scanALine()) << "the next scan adds its line";
        if (!c.park) {
            EXPECT_EQ(page->bloc()->state().order.orderId, orderId);
        }
        EXPECT_TRUE(page->bloc()->state().errorMessage.isEmpty()) << page->bloc()->state().errorMessage.toStdString();
        shot(tag + QStringLiteral("_next_scan"));
    }

    // The screen's order gone from the store anyway (deleted under it): the scan starts a new sale
    // and says so in the program's words; the scan after adds its line there.
    const QString gone = page->bloc()->state().order.orderId.value_or(QString());
    test::runTask(getIt().get<TovixSqliteDatabase>()->run([gone](sql::Session& s) { s.execute("UPDATE \"orders\" SET \"deleted\" = 1 WHERE \"id\" = ?", gone); }));
    scan(page, barcode);
    const auto saying = [](const QString& text) {
        const auto bars = QApplication::allWidgets();
        return std::any_of(bars.begin(), bars.end(), [&](QWidget* w) {
            auto* bar = qobject_cast<AppFlashBar*>(w);
            return bar && bar->isVisible() && bar->message() == text;
        });
    };
    ASSERT_TRUE(waitUntil([&] { return saying(tovix::tr(QStringLiteral("SALE_ORDER_GONE_NEW_SALE"))); }, 10s)) << "the screen says it starts anew";
    ASSERT_TRUE(waitUntil([&] { const auto& now = page->bloc()->state().order.orderId; return now && now != gone && page->view() == new_sale::NewSalePage::View::body; }, 15s))
        << "a new sale";
    shot(tag + QStringLiteral("_order_gone"));
    ASSERT_TRUE(waitUntil([&] { return shown<AppFlashBar>() == nullptr; }, 10s));
    ASSERT_TRUE(scanALine()) << "the scan after adds its line to the new sale";
}

// A sale whose QR payment was left undecided, parked with a note: the server holds the unpaid
// copy the payment's check registered, without the park, the note or the sellers' names. Neither
// the orders' sync after the park nor the one after a restart, a sign-in and the sale page turns
// the parked sale into a draft or takes what only the till knows of it.
TEST_F(AbandonedQrWalkthrough, AParkedSaleOutlivesTheServersCopyOverARestart) {
    const QString tag = QStringLiteral("qr_parked_restart");
    new_sale::NewSalePage* page = nullptr;
    QString orderId;
    QString invoice;
    ASSERT_NO_FATAL_FAILURE(undecidedSale(tag, page, orderId, invoice));
    ASSERT_NE(serverOrder(orderId), nullptr) << "the payment's check registered the sale on the server";

    ASSERT_NO_FATAL_FAILURE(parkTheSale(tag, page, orderId, QStringLiteral("park Q")));
    const auto stored = [&] {
        return test::runTask(getIt().get<TovixSqliteDatabase>()->run([orderId](sql::Session& s) { return OrderDao::get(s, orderId); }));
    };
    const std::optional<OrderSnapshot> parked = stored();
    ASSERT_TRUE(parked && parked->futureTime && parked->parkStatus == QStringLiteral("active"));
    EXPECT_TRUE(waitUntil([&] { const Json* o = serverOrder(orderId); return o && (*o)["deleted"] == true; }, 15s))
        << "the server knows nothing of a park: its unpaid copy goes with the unpaid invoice";
    EXPECT_EQ(statusOf(invoice), QStringLiteral("revert"));
    ASSERT_EQ(parked->orderDetail->comment, std::optional<QString>(QStringLiteral("park Q")));

    // The server's copy comes back with every orders' sync: it is the newest the server has.
    const auto syncOrders = [&] {
        for (auto& o : server_->store().orders) {
            if (walkthrough::jsonText(o, "id") == orderId) o["updated_at"] = demo::DemoStore::nowText().toStdString();
        }
        test::runTask(getIt().get<sync::InboundSyncEngine>()->runResource(sync::SyncResource::ordersDelta, true), 30s);
    };
    const auto stillParked = [&](const char* when) {
        const std::optional<OrderSnapshot> now = stored();
        ASSERT_TRUE(now.has_value()) << when;
        EXPECT_EQ(now->futureTime, parked->futureTime) << when;
        EXPECT_EQ(now->parkStatus, parked->parkStatus) << when;
        EXPECT_EQ(now->isPaid, std::optional<bool>(false)) << when;
        EXPECT_EQ(now->orderDetail->comment, parked->orderDetail->comment) << when;
        EXPECT_EQ(now->orderDetail->orderItems, parked->orderDetail->orderItems) << when << ": its lines with their sellers";
        EXPECT_EQ(now->orderDetail->customerId, parked->orderDetail->customerId) << when;
    };
    syncOrders();
    ASSERT_NO_FATAL_FAILURE(stillParked("after the orders' sync"));

    ASSERT_NO_FATAL_FAILURE(restartProgram());
    ASSERT_TRUE(waitUntil([&] { return router().location() == routes::authDomain; }, 15s)) << "the sign-in is asked again";
    ASSERT_NO_FATAL_FAILURE(signIn(QStringLiteral("901112233"), QStringLiteral("demo1234"), tag + QStringLiteral("_again")));
    ASSERT_TRUE(waitUntil([&] { return navigationTitles().contains(tovix::tr(QStringLiteral("MENU_SALES"))) && navigationAtRest(); }, 20s))
        << "the side menu offers the sales once the rights are read: " << navigationTitles().join(QLatin1Char(',')).toStdString();
    ASSERT_NO_FATAL_FAILURE(openSalePage(tag + QStringLiteral("_again"), QStringLiteral("MENU_NEW_SALE"), routes::newSale, page));
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().order.orderId.has_value(); }, 15s));
    syncOrders();
    ASSERT_NO_FATAL_FAILURE(stillParked("after a restart and the sale page's sync"));

    auto* drafts = openDraftsAndParked(page);
    ASSERT_NE(drafts, nullptr);
    drafts->setTab(1);
    EXPECT_TRUE(waitUntil([&] { return drafts->bloc()->state().postpone(orderId) != nullptr; }, 15s)) << "the sale is among the parked ones";
    shot(tag + QStringLiteral("_parked_list"));
}

}  // namespace
}  // namespace tovix::app
