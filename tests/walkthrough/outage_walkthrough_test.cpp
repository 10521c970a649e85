// Selling through an outage of the retail service, on the real pages: the shift is open, then the
// service answers 503 to everything (a proxy before a service that is down) or refuses every
// connection (its host down). Two sales are paid, the screen says that the service is
// unreachable and that the sales are kept, the open-shift form never shows, and once the service
// is back the red notice goes within seconds and both sales reach it once. Before that, the first
// download's sales step gets 503 while the rest of the service answers: the download's own line
// and its retry say so, the red notice goes once the service answers, and nothing says that the
// service answers again while that step is failing. And a blip as the first download begins (the
// first connections of a few of its reads cut) costs the download nothing.

#include "walkthrough_fixture.h"

#include "core/network/interceptors/service_health.h"
#include "core/shared_ui/print/receipt_printing.h"
#include "features/new_sale/presentation/pages/sale_gate.h"
#include "features/new_sale/presentation/pages/sale_page.h"
#include "features/new_sale/presentation/widgets/receipt_preview_dialog.h"
#include "features/payment/presentation/make_payment_page.h"
#include "features/payment/presentation/payment_widgets.h"
#include "features/shared/service_status_notice.h"
#include "features/sync_engine/domain/outbound_sync_engine.h"

#include <gtest/gtest.h>

namespace tovix::app {
namespace {

using namespace std::chrono_literals;
using test::pumpEvents;
using test::waitUntil;
using walkthrough::ShellWalkthrough;

enum class Outage { answers503,
                    refusesConnections };

class OutageWalkthrough : public ShellWalkthrough {
protected:
    void sellThrough(const QString& tag, Outage outage);
    void firstDownloadWhileItsSalesStepFails(const QString& tag);

    // Whether the side bar or the dashboard shows the service's notice in that phase.
    bool noticeIn(const QString& phase) {
        // A scaled-down window draws its pages in a view of their own, outside the window's children.
        for (QWidget* w : QApplication::allWidgets()) {
            auto* notice = qobject_cast<ServiceStatusNotice*>(w);
            if (notice && notice->isVisible() && notice->phase() == phase) return true;
        }
        return false;
    }
    // One scanned product paid in cash; returns the paid order's id.
    QString payOneSale(const QString& tag, new_sale::NewSalePage* page, const QString& barcode);

    bool gateShownOnce_ = false;
};

// The next `count` requests of the path answer 503, as a proxy before a service that is down.
demo::FaultBook::Failure unavailable(const QString& path, int count) {
    demo::FaultBook::Failure f;
    f.path = path;
    f.status = 503;
    f.remaining = count;
    f.message = QStringLiteral("Service Unavailable");
    return f;
}

QString OutageWalkthrough::payOneSale(const QString& tag, new_sale::NewSalePage* page, const QString& barcode) {
    using View = new_sale::NewSalePage::View;
    const auto watchGate = [&] {
        if (page->view() == View::gate) gateShownOnce_ = true;
        return false;
    };
    EXPECT_TRUE(waitUntil([&] { watchGate(); return page->view() == View::body && page->bloc()->state().order.orderId.has_value(); }, 30s))
        << "the sale screen with an order; gate " << page->lastGateReason().toStdString();
    if (!page->bloc()->state().order.orderId) return {};
    const QString orderId = *page->bloc()->state().order.orderId;
    // The shift reads begun after the payment that have ended, as the controller reports them.
    bool paying = false;
    int shiftReadsEnded = 0;
    bool shiftReadUnderWay = false;
    QObject reads;  // the watch ends with it, on every way out
    QObject::connect(page->bloc(), &bloc::ControllerBase::stateChanged, &reads, [&] {
        const bool underWay = page->bloc()->state().getCashboxStatus == SubmissionStatus::inProgress;
        if (shiftReadUnderWay && !underWay) ++shiftReadsEnded;
        shiftReadUnderWay = paying && underWay;
    });
    window_.activateWindow();
    scan(page, barcode);
    EXPECT_TRUE(waitUntil([&] { watchGate(); return !page->bloc()->state().order.items.isEmpty(); }, 15s)) << "the scan gives its line";
    QTest::keyClick(keyboardFocus(), Qt::Key_Down);
    QTest::keyClick(keyboardFocus(), Qt::Key_L);
    EXPECT_TRUE(waitUntil([&] { return shown<payment::MakePaymentPage>() != nullptr; }, 15s)) << "paying opens the payment page";
    auto* payment = shown<payment::MakePaymentPage>();
    if (!payment) return {};
    EXPECT_TRUE(waitUntil([&] { return !payment->typeTiles().isEmpty(); }, 15s));
    for (auto* tile : payment->typeTiles()) {
        auto* name = tile->findChild<QLabel*>(QStringLiteral("paymentTypeName"));
        if (name && name->text() == QStringLiteral("Наличные")) QTest::mouseClick(tile, Qt::LeftButton);
    }
    EXPECT_TRUE(waitUntil([&] { return payment->payEnabled(); }, 10s)) << "cash covers the total";
    QPointer<payment::MakePaymentPage> open(payment);
    paying = true;
    QTest::mouseClick(payment->payButton(), Qt::LeftButton);
    // The fiscal module may be out of reach too: the page says so, and F9 pays without it.
    const auto offer = [this] { return shown<QWidget>(QStringLiteral("payWithoutFiscalReceipt")) != nullptr; };
    EXPECT_TRUE(waitUntil([&] { return offer() || open.isNull() || !open->isVisible(); }, 40s)) << "paid, or the fiscal receipt's failure explained";
    if (offer()) {
        shot(tag + QStringLiteral("_fiscal_failed"));
        QTest::keyClick(shown<QWidget>(QStringLiteral("payWithoutFiscalReceipt")), Qt::Key_F9);
    }
    EXPECT_TRUE(waitUntil([&] { return open.isNull() || !open->isVisible(); }, 40s)) << "the payment page closes once paid";
    if (waitUntil([&] { return shown<new_sale::SaleReceiptPreviewDialog>() != nullptr; }, 15s)) {
        QTest::mouseClick(shown<new_sale::SaleReceiptPreviewDialog>()->skipButton(), Qt::LeftButton);
    }
    EXPECT_TRUE(waitUntil([&] { watchGate(); return page->bloc()->state().order.orderId && page->bloc()->state().order.orderId != orderId; }, 30s))
        << "a fresh sale follows the paid one; gate " << page->lastGateReason().toStdString();
    // The gate's reads after the sale get no answer: the screen stays on the sale, also once they
    // have failed and what their failure leads to is done.
    EXPECT_TRUE(waitUntil([&] { watchGate(); return shiftReadsEnded > 0; }, 30s)) << "the gate reads the shift after the sale";
    // What the failed reads lead to must not take the screen off the sale: a while for it to show.
    settle();
    pumpEvents(200ms);
    watchGate();
    return orderId;
}

void OutageWalkthrough::firstDownloadWhileItsSalesStepFails(const QString& tag) {
    ASSERT_TRUE(waitUntil([&] { return shown<QWidget>(QStringLiteral("downloadDataDialog")) != nullptr; }, 10s)) << "the first download is offered";
    const demo::FaultBook::Failure sales = unavailable(QStringLiteral("/api/v2/order-by-date*"), 100000);
    server_->faults().addFailure(sales);
    auto health = getIt().get<net::ServiceHealth>();
    QTest::mouseClick(shown<QWidget>(QStringLiteral("downloadDataDialog"))->findChild<CustomButton*>(QStringLiteral("downloadStart")), Qt::LeftButton);
    // The sales step is asked: a blip of the whole service beside it makes the outage known (three
    // failures in a row, whatever the paths).
    const auto salesAsked = [&] {
        const Json faults = server_->faults().toJson();
        for (const auto& f : faults["failures"]) {
            if (f["path"] == sales.path.toStdString()) return f["remaining"].get<int>() < sales.remaining;
        }
        return false;
    };
    ASSERT_TRUE(waitUntil(salesAsked, 60s)) << "the download reaches its sales step";
    server_->faults().addFailure(unavailable(QStringLiteral("*"), 3));
    bool saidAgain = false;
    const auto watch = [&] {
        saidAgain = saidAgain || noticeIn(QStringLiteral("again"));
        return shown<QWidget>(QStringLiteral("downloadRetry")) != nullptr;
    };
    ASSERT_TRUE(waitUntil([&] { return watch() && noticeIn(QStringLiteral("down")); }, 60s)) << "the sales step fails, and the screen says why";
    ASSERT_TRUE(waitUntil([&] { return watch() && health->isAnswering(); }, 30s)) << "the rest of the service answers";
    // The service answers: the general notice goes at once; the failing step is the download's to tell.
    EXPECT_TRUE(waitUntil([&] { return watch() && !noticeIn(QStringLiteral("down")); }, 5s)) << "the red notice goes once the service answers";
    // A while for an answer of another path to be taken for the sales step's.
    settle();
    pumpEvents(500ms);
    watch();
    EXPECT_FALSE(saidAgain) << "never that the service answers again while its sales step fails";
    EXPECT_FALSE(noticeIn(QStringLiteral("down")));
    EXPECT_NE(shown<QWidget>(QStringLiteral("downloadRetry")), nullptr) << "the download's own line offers its retry";
    shot(tag + QStringLiteral("_sales_step_failing"));

    server_->faults().clear();
    QTest::mouseClick(shown<QWidget>(QStringLiteral("downloadRetry")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shown<CustomButton>(QStringLiteral("downloadStartWork")) != nullptr; }, 60s)) << "the download finishes";
    // Nothing was queued: no word of sales being sent.
    settle();
    EXPECT_FALSE(noticeIn(QStringLiteral("again")));
    EXPECT_FALSE(noticeIn(QStringLiteral("down")));
    shot(tag + QStringLiteral("_download_done"));
    QTest::mouseClick(shown<CustomButton>(QStringLiteral("downloadStartWork")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shown<QWidget>(QStringLiteral("downloadDataDialog")) == nullptr; }));
}

void OutageWalkthrough::sellThrough(const QString& tag, Outage outage) {
    signIn(QStringLiteral("901112233"), QStringLiteral("demo1234"), tag);
    if (HasFatalFailure()) return;
    if (outage == Outage::answers503) {
        firstDownloadWhileItsSalesStepFails(tag);
    } else {
        firstDownload(tag);
    }
    if (HasFatalFailure()) return;
    ASSERT_TRUE(waitUntil([&] { return mainPage()->bloc()->state().user.currentShopId.has_value(); }, 10s));
    new_sale::NewSalePage* page = nullptr;
    ASSERT_NO_FATAL_FAILURE(openSalePage(tag, QStringLiteral("MENU_NEW_SALE"), routes::newSale, page));
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().order.orderId.has_value(); }, 15s));
    EXPECT_FALSE(noticeIn(QStringLiteral("down")));
    const QString barcode = pieceBarcode(3);
    ASSERT_FALSE(barcode.isEmpty());
    test::runTask(storage()->store().put(QStringLiteral("receiptPrintMode"), printing::receiptPrintModeName(printing::ReceiptPrintMode::ask)));

    if (outage == Outage::answers503) {
        server_->faults().addFailure(unavailable(QStringLiteral("*"), 100000));
    } else {
        server_->suspend();
    }
    QStringList paid;
    for (int i = 0; i < 2; ++i) {
        const QString id = payOneSale(tag + QStringLiteral("_sale%1").arg(i + 1), page, barcode);
        ASSERT_FALSE(id.isEmpty());
        paid << id;
        getIt().get<OutboundSyncEngine>()->wake(QStringLiteral("walkthrough"));
    }
    EXPECT_FALSE(gateShownOnce_) << "the open-shift form never shows; last gate " << page->lastGateReason().toStdString();
    ASSERT_TRUE(waitUntil([&] { return noticeIn(QStringLiteral("down")); }, 60s)) << "the screen says that the service is unreachable";
    shot(tag + QStringLiteral("_unreachable"));
    for (const auto& id : paid) EXPECT_EQ(uploadsOf(id), 0) << "nothing reached the service";
    // The side menu's progress says that sales wait, as the queue holds them: never a full bar.
    if (auto* bar = mainPage()->progressBar()) {
        EXPECT_TRUE(waitUntil([&] { return bar->ratios().orders < 1.0; }, 10s)) << bar->percentText().toStdString();
        EXPECT_FALSE(bar->isComplete());
    }

    // The service is back: nothing but the till's own asking finds it so.
    if (outage == Outage::answers503) {
        server_->faults().clear();
    } else {
        ASSERT_TRUE(server_->resume());
    }
    const auto sent = [&] { return uploadsOf(paid[0]) > 0 && uploadsOf(paid[1]) > 0; };
    EXPECT_TRUE(waitUntil([&] { return !noticeIn(QStringLiteral("down")); }, 5s)) << "the red notice goes within seconds";
    shot(tag + QStringLiteral("_answers_again"));
    ASSERT_TRUE(waitUntil(sent, 90s)) << "both sales reach the service";
    ASSERT_NO_FATAL_FAILURE(expectEachUploadedOnce(paid));
    // "Answers again: the saved sales are being sent" only while they are: once sent, no notice.
    EXPECT_TRUE(waitUntil([&] { return !noticeIn(QStringLiteral("again")) && !noticeIn(QStringLiteral("down")); }, 10s))
        << "once they are sent, the notice goes";
    EXPECT_EQ(page->view(), new_sale::NewSalePage::View::body);
    // Once they are there, the transactions' share is whole again without a page being opened.
    if (auto* bar = mainPage()->progressBar()) {
        EXPECT_TRUE(waitUntil([&] { return bar->ratios().orders == 1.0; }, 10s)) << bar->percentText().toStdString();
    }
}

TEST_F(OutageWalkthrough, TwoSalesWhileTheServiceAnswers503ReachItOnceWhenItIsBack) {
    sellThrough(QStringLiteral("outage_503"), Outage::answers503);
}

TEST_F(OutageWalkthrough, TwoSalesWhileTheServiceRefusesConnectionsReachItOnceWhenItIsBack) {
    sellThrough(QStringLiteral("outage_refused"), Outage::refusesConnections);
}

// A network blip as the first download begins: the line of the first requests of the company,
// the own user and the product and customer caches is cut after the server read them. The
// download completes as if nothing happened: no step fails, the retry button never shows.
TEST_F(OutageWalkthrough, AFirstDownloadWhoseFirstConnectionsAreCutCompletesWithoutAFailure) {
    signIn(QStringLiteral("901112233"), QStringLiteral("demo1234"), QStringLiteral("cut_lines"));
    if (HasFatalFailure()) return;
    ASSERT_TRUE(waitUntil([&] { return shown<QWidget>(QStringLiteral("downloadDataDialog")) != nullptr; }, 10s)) << "the first download is offered";
    for (const char* path : {"/api/v1/company", "/api/v1/user-self", "/api/v2/product-search/cache", "/api/v1/customer/cache"}) {
        demo::FaultBook::AnswerFault cut;
        cut.path = QString::fromLatin1(path);
        cut.method = QStringLiteral("GET");
        cut.mode = demo::FaultBook::AnswerFault::Mode::dropAfterReading;
        cut.apply = false;
        cut.remaining = 4;
        server_->faults().addAnswerFault(cut);
    }
    QTest::mouseClick(shown<QWidget>(QStringLiteral("downloadDataDialog"))->findChild<CustomButton*>(QStringLiteral("downloadStart")), Qt::LeftButton);
    bool failed = false;
    const auto done = [&] {
        failed = failed || shown<QWidget>(QStringLiteral("downloadRetry")) != nullptr;
        return shown<CustomButton>(QStringLiteral("downloadStartWork")) != nullptr;
    };
    ASSERT_TRUE(waitUntil(done, 60s)) << "the download finishes";
    EXPECT_FALSE(failed) << "no step of the download failed";
    EXPECT_TRUE(server_->faults().toJson()["answer_faults"].empty()) << "every cut was met";
    shot(QStringLiteral("cut_lines_download_done"));
    QTest::mouseClick(shown<CustomButton>(QStringLiteral("downloadStartWork")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shown<QWidget>(QStringLiteral("downloadDataDialog")) == nullptr; }));
    shot(QStringLiteral("cut_lines_dashboard"));
}

}  // namespace
}  // namespace tovix::app
