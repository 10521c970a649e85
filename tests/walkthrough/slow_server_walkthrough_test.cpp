// Selling while every answer of the retail service comes 4 s late, on the real pages: sales paid
// by F1, by the pay button and by L, a payment page closed while its requests are still out, and
// an upload whose line drops after the server has read it. The program keeps going and every
// sale reaches the server once.

#include "walkthrough_fixture.h"

#include "core/shared_ui/print/receipt_printing.h"
#include "features/new_sale/presentation/pages/sale_page.h"
#include "features/payment/presentation/make_payment_page.h"
#include "features/payment/presentation/payment_widgets.h"
#include "features/sync_engine/domain/outbound_sync_engine.h"

#include <gtest/gtest.h>

namespace tovix::app {
namespace {

using namespace std::chrono_literals;
using test::pumpEvents;
using test::waitUntil;
using walkthrough::ShellWalkthrough;

class SlowServerWalkthrough : public ShellWalkthrough {
protected:
    // Signed in, the data downloaded and a shift open while the server still answers at once.
    void openSale(const QString& tag) {
        signIn(QStringLiteral("901112233"), QStringLiteral("demo1234"), tag);
        if (HasFatalFailure()) return;
        firstDownload(tag);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(waitUntil([&] { return mainPage()->bloc()->state().user.currentShopId.has_value(); }, 10s));
        ASSERT_NO_FATAL_FAILURE(openSalePage(tag, QStringLiteral("MENU_NEW_SALE"), routes::newSale, page_));
        ASSERT_TRUE(waitUntil([&] { return page_->bloc()->state().order.orderId.has_value(); }, 15s));
        test::runTask(storage()->store().put(QStringLiteral("receiptPrintMode"), printing::receiptPrintModeName(printing::ReceiptPrintMode::never)));
        barcode_ = pieceBarcode(5);
        ASSERT_FALSE(barcode_.isEmpty());
        window_.activateWindow();
    }
    void slowDown() {
        demo::FaultBook::Delay late;
        late.path = QStringLiteral("*");
        late.delay = 4s;
        server_->faults().addDelay(late);
    }

    // A person's key: to the window that has the keyboard, with the pause a hand leaves.
    void personPresses(Qt::Key key, const QString& text = {}) {
        QWindow* target = QGuiApplication::focusWindow() ? QGuiApplication::focusWindow() : window_.windowHandle();
        ASSERT_NE(target, nullptr);
        QTest::sendKeyEvent(QTest::Press, target, key, text, Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, target, key, text, Qt::NoModifier);
        pumpEvents(150ms);
    }
    QString currentOrder() { return page_->bloc()->state().order.orderId.value_or(QString()); }
    // The scanned line on the current order; returns the order's id.
    QString scanOne() {
        const QString order = currentOrder();
        EXPECT_FALSE(order.isEmpty());
        scan(page_, barcode_);
        EXPECT_TRUE(waitUntil([&] { return !page_->bloc()->state().order.items.isEmpty(); }, 15s)) << "the scan gives its line";
        pumpEvents(200ms);
        return order;
    }
    bool paidAndNext(const QString& order) {
        return waitUntil([&] { return !currentOrder().isEmpty() && currentOrder() != order; }, 40s);
    }
    payment::MakePaymentPage* cashOnThePaymentPage() {
        if (!waitUntil([&] { return shown<payment::MakePaymentPage>() != nullptr; }, 15s)) return nullptr;
        auto* payment = shown<payment::MakePaymentPage>();
        if (!waitUntil([&] { return !payment->typeTiles().isEmpty(); }, 15s)) return nullptr;
        for (auto* tile : payment->typeTiles()) {
            auto* name = tile->findChild<QLabel*>(QStringLiteral("paymentTypeName"));
            if (name && name->text() == QStringLiteral("Наличные")) QTest::mouseClick(tile, Qt::LeftButton);
        }
        return waitUntil([&] { return payment->payEnabled(); }, 10s) ? payment : nullptr;
    }
    void expectEachOnTheServerOnce(const QStringList& orders) {
        getIt().get<OutboundSyncEngine>()->wake(QStringLiteral("walkthrough"));
        ASSERT_TRUE(waitUntil(
            [&] {
                for (const auto& id : orders) {
                    if (uploadsOf(id) == 0) return false;
                }
                return true;
            },
            120s))
            << "every sale reaches the server";
        // Late answers and later passes send nothing again.
        pumpEvents(6s);
        getIt().get<OutboundSyncEngine>()->wake(QStringLiteral("walkthrough"));
        pumpEvents(6s);
        for (const auto& id : orders) EXPECT_EQ(uploadsOf(id), 1) << "kept once: " << id.toStdString();
        EXPECT_EQ(page_->view(), new_sale::NewSalePage::View::body) << page_->lastGateReason().toStdString();
    }

    new_sale::NewSalePage* page_ = nullptr;
    QString barcode_;
};

TEST_F(SlowServerWalkthrough, SalesPaidByF1ThePayButtonAndLWhileEveryAnswerIsLateReachTheServerOnce) {
    const QString tag = QStringLiteral("slow");
    ASSERT_NO_FATAL_FAILURE(openSale(tag));
    slowDown();
    QStringList paid;

    // Scan, F1: all in cash.
    QString order = scanOne();
    ASSERT_NO_FATAL_FAILURE(personPresses(Qt::Key_F1));
    ASSERT_TRUE(paidAndNext(order)) << "scan, F1 pays in cash";
    paid << order;
    shot(tag + QStringLiteral("_paid_by_f1"));

    // The payment page closed at once, while what it asked the server for is still on its way;
    // the answers land after it has gone.
    order = scanOne();
    ASSERT_NO_FATAL_FAILURE(personPresses(Qt::Key_L, QStringLiteral("l")));
    ASSERT_TRUE(waitUntil([&] { return shown<payment::MakePaymentPage>() != nullptr; }, 15s)) << "L opens the payment";
    QPointer<payment::MakePaymentPage> closing(shown<payment::MakePaymentPage>());
    ASSERT_NO_FATAL_FAILURE(personPresses(Qt::Key_Escape));
    ASSERT_TRUE(waitUntil([&] { return closing.isNull() || !closing->isVisible(); }, 10s)) << "Escape closes the payment page";
    pumpEvents(5s);
    EXPECT_EQ(currentOrder(), order) << "nothing paid";
    EXPECT_EQ(uploadsOf(order), 0);

    // The same sale by the pay button and the cash tile.
    auto* payButton = page_->findChild<QAbstractButton*>(QStringLiteral("billing_pay"));
    ASSERT_NE(payButton, nullptr);
    QTest::mouseClick(payButton, Qt::LeftButton);
    payment::MakePaymentPage* payment = cashOnThePaymentPage();
    ASSERT_NE(payment, nullptr) << "the pay button opens the payment and cash covers the total";
    QPointer<payment::MakePaymentPage> open(payment);
    QTest::mouseClick(payment->payButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return open.isNull() || !open->isVisible(); }, 40s)) << "the payment page closes once paid";
    ASSERT_TRUE(paidAndNext(order)) << "the pay button pays";
    paid << order;

    // Scan, L, cash, L on the payment page.
    order = scanOne();
    ASSERT_NO_FATAL_FAILURE(personPresses(Qt::Key_L, QStringLiteral("l")));
    payment = cashOnThePaymentPage();
    ASSERT_NE(payment, nullptr) << "L opens the payment and cash covers the total";
    ASSERT_TRUE(waitUntil([&] { return payment->window()->focusWidget() != nullptr; }, 10s));
    open = payment;
    ASSERT_NO_FATAL_FAILURE(personPresses(Qt::Key_L, QStringLiteral("l")));
    ASSERT_TRUE(waitUntil([&] { return open.isNull() || !open->isVisible(); }, 40s)) << "L on the payment page pays";
    ASSERT_TRUE(paidAndNext(order)) << "L pays";
    paid << order;
    shot(tag + QStringLiteral("_paid_by_l"));

    ASSERT_NO_FATAL_FAILURE(expectEachOnTheServerOnce(paid));
    shot(tag + QStringLiteral("_uploaded"));
}

TEST_F(SlowServerWalkthrough, ASaleWhoseUploadLostItsLineAfterTheServerTookItIsKeptOnce) {
    const QString tag = QStringLiteral("slow_dropped");
    ASSERT_NO_FATAL_FAILURE(openSale(tag));
    slowDown();
    demo::FaultBook::AnswerFault dropped;
    dropped.path = QStringLiteral("/api/v2/order-offline");
    dropped.mode = demo::FaultBook::AnswerFault::Mode::dropAfterReading;
    dropped.apply = true;
    server_->faults().addAnswerFault(dropped);

    const QString order = scanOne();
    ASSERT_NO_FATAL_FAILURE(personPresses(Qt::Key_F1));
    ASSERT_TRUE(paidAndNext(order)) << "scan, F1 pays in cash";
    getIt().get<OutboundSyncEngine>()->wake(QStringLiteral("walkthrough"));
    ASSERT_TRUE(waitUntil([&] { return server_->store().orderUploadCounts.value(order) >= 1; }, 60s)) << "the sale is sent";
    // The first send's line dropped after the server kept the sale: it is sent again, and the
    // server's answer that it has it settles the sale.
    ASSERT_TRUE(waitUntil([&] { return server_->store().orderUploadCounts.value(order) >= 2; }, 90s)) << "sent again after the dropped line";
    ASSERT_NO_FATAL_FAILURE(expectEachOnTheServerOnce({order}));
}

}  // namespace
}  // namespace tovix::app
