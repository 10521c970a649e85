// A QR payment the customer never completes: the wallet's code leaves the invoice undecided, the
// cashier closes the dialog and goes back to the sale. The sale stays on the till for another
// try; the next time the main page opens (here after the till was restarted) the unpaid sale goes
// from the till and from the server, where its payment's check had registered it, and so do its
// invoices.

#include "walkthrough_fixture.h"

#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/tables/tovix_pay_pending_payment_table.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "features/new_sale/presentation/pages/sale_page.h"
#include "features/new_sale/presentation/widgets/billing_widget.h"
#include "features/new_sale/presentation/widgets/sale_body.h"
#include "features/payment/presentation/make_payment_page.h"
#include "features/payment/presentation/payment_widgets.h"
#include "features/tovix_pay/presentation/tovix_pay_qr_view.h"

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
};

TEST_F(AbandonedQrWalkthrough, AnUndecidedQrPaymentLeftUnpaidIsCleanedFromTheTillAndTheServerAtTheNextMainPage) {
    const QString tag = QStringLiteral("qr_abandoned");
    ASSERT_NO_FATAL_FAILURE(signIn(QStringLiteral("901112233"), QStringLiteral("demo1234"), tag));
    ASSERT_NO_FATAL_FAILURE(firstDownload(tag));
    ASSERT_TRUE(waitUntil([&] { return mainPage()->bloc()->state().user.currentShopId.has_value(); }, 10s));
    new_sale::NewSalePage* page = nullptr;
    ASSERT_NO_FATAL_FAILURE(openSalePage(tag, QStringLiteral("MENU_NEW_SALE"), routes::newSale, page));
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().order.orderId.has_value(); }, 15s));
    const QString orderId = *page->bloc()->state().order.orderId;
    const QString barcode = pieceBarcode(5);
    ASSERT_FALSE(barcode.isEmpty());
    window_.activateWindow();
    scan(page, barcode);
    ASSERT_TRUE(waitUntil([&] { return !page->bloc()->state().order.items.isEmpty(); }, 15s)) << "the scan gives its line";

    QTest::mouseClick(page->body()->billing()->payButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shown<payment::MakePaymentPage>() != nullptr; }, 10s)) << "the payment page opens";
    QPointer<payment::MakePaymentPage> payment(shown<payment::MakePaymentPage>());
    ASSERT_TRUE(waitUntil([&] { return payment && !payment->typeTiles().isEmpty(); }, 10s));
    ASSERT_TRUE(waitUntil([&] { return payment->controller().state().tovixPayAvailability == payment::TovixPayAvailability::available; }, 15s))
        << "the first shop is connected to the payment service";
    // The tiles are drawn again once the service's availability is known: the tile is looked up
    // after that.
    const auto qrTile = [&]() -> payment::PaymentTypeTile* {
        for (auto* tile : payment->typeTiles()) {
            auto* name = tile->findChild<QLabel*>(QStringLiteral("paymentTypeName"));
            if (name && name->text() == QStringLiteral("Tovix Pay QR") && tile->isVisible()) return tile;
        }
        return nullptr;
    };
    pumpEvents(300ms);
    ASSERT_NE(qrTile(), nullptr) << "the payment service's tile";
    QTest::mouseClick(qrTile(), Qt::LeftButton);
    const bool covered = waitUntil([&] { return payment->payEnabled(); }, 10s);
    shot(tag + QStringLiteral("_payment_qr"));
    ASSERT_TRUE(covered) << "the QR payment covers the total; selected " << payment->selectedTiles().size() << ", error "
                         << payment->controller().state().errorMessage.toStdString();
    QTest::mouseClick(payment->payButton(), Qt::LeftButton);

    // The wallet's code leaves the debit undecided: the invoice stays unpaid.
    ASSERT_TRUE(waitUntil([&] { auto* d = shown<tovix_pay::TovixPayQrView>(); return d && d->bodyName() == QLatin1String("scan"); }, 20s))
        << "the payment service's dialog shows the invoice";
    QPointer<tovix_pay::TovixPayQrView> dialog(shown<tovix_pay::TovixPayQrView>());
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : dialog.data();
    QTest::keyClicks(target, QStringLiteral("98000000001"));
    QTest::keyClick(target, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return dialog && dialog->bodyName() == QLatin1String("error"); }, 20s)) << "the scan's outcome is told";
    EXPECT_EQ(dialog->bannerTitle(), tovix::tr(QStringLiteral("TOVIX_PAY_SCAN_UNDECIDED_TITLE")));
    shot(tag + QStringLiteral("_undecided"));
    const QStringList invoices = invoicesOf(orderId);
    ASSERT_EQ(invoices.size(), 1);
    EXPECT_EQ(pendingOf(orderId), std::optional<QString>(invoices.first())) << "the till remembers the open invoice";

    // Escape closes the dialog unpaid; B goes back to the sale, which stays for another try.
    QTest::keyClick(dialog.data(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return dialog.isNull() || !dialog->isVisible(); }, 10s)) << "Escape closes the dialog";
    ASSERT_TRUE(waitUntil([&] { return payment && payment->isVisible() && !payment->isPaying(); }, 10s));
    QTest::keyClick(payment.data(), Qt::Key_B);
    ASSERT_TRUE(waitUntil([&] { return payment.isNull() || !payment->isVisible(); }, 10s)) << "B goes back to the sale";
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().order.orderId == orderId && !page->bloc()->state().order.items.isEmpty(); }, 10s))
        << "the unpaid sale is still the open one";
    shot(tag + QStringLiteral("_back_to_the_sale"));
    ASSERT_NE(serverOrder(orderId), nullptr) << "the payment's check registered the sale on the server";
    EXPECT_TRUE(storedLocally(orderId));
    EXPECT_TRUE(pendingOf(orderId).has_value());

    // The till stops and starts again: the main page opens anew and settles the payment left open.
    ASSERT_NO_FATAL_FAILURE(restartProgram());
    ASSERT_TRUE(waitUntil([&] { const QString at = router().location(); return at == routes::authDomain || at == routes::dashboardPage; }, 20s))
        << "at " << router().location().toStdString();
    if (router().location() == routes::authDomain) {
        ASSERT_NO_FATAL_FAILURE(signIn(QStringLiteral("901112233"), QStringLiteral("demo1234"), tag + QStringLiteral("_again")));
    }
    ASSERT_NE(mainPage(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return !pendingOf(orderId).has_value(); }, 30s)) << "the pending payment is settled";
    EXPECT_FALSE(storedLocally(orderId)) << "the unpaid sale went from the till";
    const Json* onServer = serverOrder(orderId);
    ASSERT_NE(onServer, nullptr);
    EXPECT_EQ((*onServer)["deleted"], true) << "and from the server";
    EXPECT_TRUE(invoicesOf(orderId).isEmpty()) << "with its unpaid invoice";
    shot(tag + QStringLiteral("_main_page_again"));

    // A new sale starts clean: no draft of the abandoned one.
    ASSERT_NO_FATAL_FAILURE(openSalePage(tag + QStringLiteral("_next"), QStringLiteral("MENU_NEW_SALE"), routes::newSale, page));
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().order.orderId.has_value(); }, 15s));
    EXPECT_NE(page->bloc()->state().order.orderId, orderId);
    EXPECT_TRUE(page->bloc()->state().order.items.isEmpty());
    shot(tag + QStringLiteral("_next_sale"));
}

}  // namespace
}  // namespace tovix::app
