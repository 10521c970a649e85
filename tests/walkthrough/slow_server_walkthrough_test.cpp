// Selling while every answer of the retail service comes 2 s late, on the real pages: sales paid
// by F1, by the pay button and by L, a payment page closed while its requests are still out, and
// an upload whose line drops after the server has read it. The program keeps going and every
// sale reaches the server once.

#include "walkthrough_fixture.h"

#include "core/shared_ui/print/receipt_printing.h"
#include "features/new_sale/presentation/pages/sale_page.h"
#include "features/payment/presentation/make_payment_page.h"
#include "features/payment/presentation/payment_widgets.h"
#include "features/sync_engine/domain/outbound_sync_engine.h"
#include "features/sync_engine/inbound_sync/domain/inbound_sync_engine.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>

namespace tovix::app {
namespace {

using namespace std::chrono_literals;
using test::pumpEvents;
using test::waitUntil;
using walkthrough::ShellWalkthrough;

// Late, yet inside every time-out of the till (the shortest are 5 s), and many times what the
// cashier's next step takes here: the answers come after the till has gone on.
constexpr std::chrono::milliseconds kLate = 2s;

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
    void slowDown(std::chrono::milliseconds delay = kLate) {
        server_->faults().clear();
        if (delay.count() == 0) return;
        demo::FaultBook::Delay late;
        late.path = QStringLiteral("*");
        late.delay = delay;
        server_->faults().addDelay(late);
    }

    // A person's key: to the window that has the keyboard, with the pause a hand leaves.
    void personPresses(Qt::Key key, const QString& text = {}) {
        keyToTheFocusWindow(key, Qt::NoModifier, text);
        pumpEvents(150ms);
    }
    QString currentOrder() { return page_->bloc()->state().order.orderId.value_or(QString()); }
    // The scanned line on the current order; returns the order's id.
    QString scanOne() {
        const QString order = currentOrder();
        EXPECT_FALSE(order.isEmpty());
        scan(page_, barcode_);
        EXPECT_TRUE(waitUntil([&] { return !page_->bloc()->state().order.items.isEmpty(); }, 15s)) << "the scan gives its line";
        // The cashier's hand from the scanner to the keys.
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
        ASSERT_NO_FATAL_FAILURE(expectEachUploadedOnce(orders));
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
    // The server holds every answer kLate: past that, what the payment page asked for has landed.
    pumpEvents(kLate + 1s);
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

// The shift read that follows each payment, as the demo server sees it.
const QString kShiftRead = QStringLiteral("/api/v1/cashbox-current-status");

// With every answer late, each payment is followed by the next sale before the server answered
// the shift read the payment led to, and the scan made right after the payment lands in it. The
// time from the payment's success to that scan's line is printed for answers on time, late and
// later still; with TOVIX_WALKTHROUGH_FIGURES set the rounds' answers are 4 s and 15 s late and the
// figures are written there for tools/bench.sh. Without, 2 s and 6 s are enough: the last past the
// till's shortest time-outs (5 s, the websocket's connect among them), both far past the next
// sale's line.
TEST_F(SlowServerWalkthrough, EachPaymentIsFollowedByTheNextSaleBeforeTheServerAnswers) {
    const QString tag = QStringLiteral("slow_next");
    ASSERT_NO_FATAL_FAILURE(openSale(tag));
    Json figures = Json::array();
    const QString out = qEnvironmentVariable("TOVIX_WALKTHROUGH_FIGURES");
    const std::chrono::milliseconds later = out.isEmpty() ? kLate : 4s;
    const std::chrono::milliseconds latest = out.isEmpty() ? 6s : 15s;
    for (const auto late : {0ms, later, latest}) {
        slowDown(late);
        // The gate has heard back on the sales before, so what it waits for from here on is this
        // round's. (The sync keeps asking meanwhile, so other paths are never all answered.)
        ASSERT_TRUE(waitUntil([&] { return server_->heldAnswers(kShiftRead) == 0 && page_->lastGateReason() == QLatin1String("ready"); }, 90s));
        std::vector<double> times;
        if (page_->bloc()->state().order.items.isEmpty()) scanOne();
        for (int sale = 0; sale < 3; ++sale) {
            // The line scanned after the last payment is what this one pays.
            const QString paid = currentOrder();
            ASSERT_FALSE(paid.isEmpty());
            QElapsedTimer sincePaid;
            const auto finished = QObject::connect(page_, &new_sale::NewSalePage::saleFinished, page_, [&sincePaid] { sincePaid.start(); });
            ASSERT_NO_FATAL_FAILURE(personPresses(Qt::Key_F1));
            const bool payed = waitUntil([&] { return sincePaid.isValid(); }, 30s);
            QObject::disconnect(finished);
            ASSERT_TRUE(payed) << "F1 pays in cash";
            // The cashier scans the next product at once.
            scan(page_, barcode_);
            ASSERT_TRUE(waitUntil(
                [&] {
                    const auto& s = page_->bloc()->state();
                    return s.order.orderId && *s.order.orderId != paid && !s.order.items.isEmpty();
                },
                40s))
                << "the scan after the payment lands in the next sale; gate " << page_->lastGateReason().toStdString();
            times.push_back(double(sincePaid.elapsed()));
            if (late.count() > 0) {
                // Held by the server, or still queued in the program behind the sync's held
                // requests: either way not answered yet.
                EXPECT_NE(page_->lastGateReason(), QStringLiteral("ready")) << "the next sale opened before the server answered the shift read";
            }
            EXPECT_EQ(page_->view(), new_sale::NewSalePage::View::body);
            // The cashier's hand from the scanner to F1.
            pumpEvents(200ms);
        }
        shot(tag + QStringLiteral("_%1s_late").arg(late.count() / 1000));
        std::sort(times.begin(), times.end());
        const double median = times[times.size() / 2];
        const double worst = times.back();
        std::cout << "next sale after a payment, answers " << late.count() << " ms late: median " << median << " ms, worst " << worst << " ms over "
                  << times.size() << " sales" << std::endl;
        figures.push_back({{"name", "NextSaleAfterAPayment/" + std::to_string(late.count())},
                           {"real_time", median},
                           {"time_unit", "ms"},
                           {"median_ms", median},
                           {"worst_ms", worst}});
    }
    if (!out.isEmpty()) {
        QFile file(out);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(Json{{"benchmarks", figures}}.dump(2)));
    }
}

// The first download asked for while every answer is 4 s late and a pass of the timer is still
// on its way: from the press of the start button the dialog names what it waits for, the step
// the running pass is on as soon as it has one, and never falls back to a blank line.
TEST_F(SlowServerWalkthrough, TheFirstDownloadNamesWhatItWaitsForFromItsFirstSecondWhileEveryAnswerIsLate) {
    signIn(QStringLiteral("901112233"), QStringLiteral("demo1234"), QStringLiteral("slow_first_load"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitUntil([&] { return shown<QWidget>(QStringLiteral("downloadDataDialog")) != nullptr; }, 10s)) << "the first download is offered";
    slowDown(4s);
    // A pass of the timer that starts as the cashier reads the question, its answers late.
    auto engine = getIt().get<sync::InboundSyncEngine>();
    [](std::shared_ptr<sync::InboundSyncEngine> e) -> QCoro::Task<void> { co_await e->runPeriodicPass(); }(engine);
    pumpEvents(300ms);
    auto* dialog = shown<QWidget>(QStringLiteral("downloadDataDialog"));
    auto* start = dialog->findChild<CustomButton*>(QStringLiteral("downloadStart"));
    ASSERT_NE(start, nullptr);
    QTest::mouseClick(start, Qt::LeftButton);
    QElapsedTimer clock;
    clock.start();
    auto* progress = dialog->findChild<dashboard::ProgressWidget*>();
    ASSERT_NE(progress, nullptr) << "the progress step follows the press";
    EXPECT_FALSE(progress->stageText().isEmpty()) << "at once, before the pass has said anything";
    bool named = false;
    QStringList seen;
    QString last;
    std::optional<qint64> blankSince;
    while (clock.elapsed() < 10000) {
        const QString stage = progress->stageText();
        if (seen.isEmpty() || last != stage) seen.push_back(QString::number(clock.elapsed()) + QStringLiteral(" ms: ") + stage);
        last = stage;
        // A step ends and the next begins after a read of the till's own files: a blank that
        // short is not what a person waits on.
        if (!stage.isEmpty()) blankSince.reset();
        else if (!blankSince) blankSince = clock.elapsed();
        ASSERT_LT(clock.elapsed() - blankSince.value_or(clock.elapsed()), 1000)
            << "the stage line blank for a second; seen " << seen.join(QStringLiteral(" | ")).toStdString();
        // "Загружаем: …", the step of the pass it waits for, or its own first step.
        if (!named && stage.startsWith(tovix::tr(QStringLiteral("SYNC_STAGE_LOADING")).section(QLatin1Char('{'), 0, 0).trimmed())) {
            named = true;
            EXPECT_LT(clock.elapsed(), 1500) << "a step named within a second of the start; seen " << seen.join(QStringLiteral(" | ")).toStdString();
        }
        pumpEvents(50ms);
    }
    EXPECT_TRUE(named) << "seen " << seen.join(QStringLiteral(" | ")).toStdString();
    shot(QStringLiteral("slow_first_load_progress"));
    slowDown(0ms);
    ASSERT_TRUE(waitUntil([&] { return shown<CustomButton>(QStringLiteral("downloadStartWork")) != nullptr; }, 120s)) << "the download finishes";
    QTest::mouseClick(shown<CustomButton>(QStringLiteral("downloadStartWork")), Qt::LeftButton);
}

}  // namespace
}  // namespace tovix::app
