// The payment dialog offscreen against the demo server: the scanner's key burst read anywhere
// in the application, the paste field keeping its own keys, the QR face, the processing texts,
// a scan error and the way back to the face the cashier was on after a retry.

#include "tovix_pay_fixture.h"

#include "core/localization/translator.h"
#include "core/shared_ui/parts/loaders.h"
#include "features/tovix_pay/presentation/tovix_pay_qr_view.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

// A named namespace of its own keeps the using-directives below out of the other files of a batch.
namespace tovix::test::tovix_pay_dialog_test_cases {
namespace {

using namespace std::chrono_literals;
using namespace tovix::tovix_pay;

class TovixPayDialogTest : public TovixPayDemoTest {
protected:
    // Polls are a minute apart unless a test asks for less, so within the 10 s waits a change of
    // face comes from the test's own keys and scans.
    std::unique_ptr<TovixPayQrView> view(const QString& orderId, bool qa = false, int pollMs = 60000) {
        TovixPayQrViewArgs args;
        args.orderId = orderId;
        args.shopId = shopId(0);
        args.amount = 30000;
        args.repository = repository;
        args.onboarding = onboarding;
        args.qaEnvironment = qa;
        args.pollIntervalMs = pollMs;
        auto v = std::make_unique<TovixPayQrView>(args);
        v->show();
        // The order matters: Qt reports a focus widget only in the active window, and scan() sends
        // its keys to that widget.
        QApplication::setActiveWindow(v.get());
        v->setFocus();
        return v;
    }
    static QString tr(const char* key) { return tovix::tr(QString::fromLatin1(key)); }
    // A scanner burst: the characters and Enter, to whatever has the focus.
    static void scan(const QString& code) {
        // A scanner types like a keyboard, so the keys go to the focused widget and not straight
        // to the dialog. The assertion below leaves this helper only; the calling test carries on
        // after it fails.
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClicks(target, code);
        QTest::keyClick(target, Qt::Key_Return);
    }
};

TEST_F(TovixPayDialogTest, AScannedCodePaysAndClosesWithTheInvoice) {
    // With a poll each 50 ms, the paid invoice is noticed soon after the scan.
    auto v = view(QStringLiteral("d-1"), false, 50);
    QSignalSpy finished(v.get(), &TovixPayQrView::finished);
    EXPECT_EQ(v->bodyName(), QStringLiteral("loading"));
    // The loading body's two placeholders shimmer, and stop once another body shows.
    const auto shimmers = v->findChildren<MakeShimmer*>();
    ASSERT_EQ(shimmers.size(), 2);
    EXPECT_EQ(shimmers[0]->sizeHint(), QSize(512, 128));
    EXPECT_EQ(shimmers[1]->sizeHint(), QSize(512, 144));
    for (auto* shimmer : shimmers) EXPECT_TRUE(shimmer->isLoading());
    ASSERT_TRUE(waitUntil([&] { return v->bodyName() == QLatin1String("scan"); }, 10s));
    // The same pointers are used after the switch to the scan body, so the loading body has to be
    // hidden and kept, not deleted.
    for (auto* shimmer : shimmers) EXPECT_FALSE(shimmer->isLoading());
    EXPECT_EQ(v->titleText(), tr("TOVIX_PAY_TITLE_SCAN"));
    EXPECT_TRUE(v->capturesKeys());
    scan(QStringLiteral("880055353512"));
    // Read straight after the burst, with no events pumped: Enter alone must switch the body.
    EXPECT_EQ(v->bodyName(), QStringLiteral("paying"));
    EXPECT_EQ(v->bannerTitle(), tr("TOVIX_PAY_PAYING_TITLE"));
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }, 10s));
    // The signal carries the result as its first argument, which the spy stores as a QVariant.
    const auto result = finished.at(0).at(0).value<payment::TovixPayResult>();
    EXPECT_TRUE(result.success);
    // The pending record can still be found after the dialog has finished, and it names the same
    // invoice.
    EXPECT_EQ(result.invoiceId, runTask(repository->findPending(QStringLiteral("d-1")))->invoiceId);
    EXPECT_FALSE(result.receiptUrl.isEmpty());
    // The capture reaches across the application, so it must end with the dialog or later typing
    // elsewhere would still be taken for a scan.
    EXPECT_FALSE(v->capturesKeys());
}

TEST_F(TovixPayDialogTest, TheQrFaceCapturesNoKeysAndHasNoClose) {
    auto v = view(QStringLiteral("d-2"));
    ASSERT_TRUE(waitUntil([&] { return v->bodyName() == QLatin1String("scan"); }, 10s));
    // Ctrl+Q switches between the two faces, and the second press below leads back to the scan
    // face.
    QTest::keyClick(v.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(v->face(), TovixPayQrView::Face::qr);
    EXPECT_EQ(v->bodyName(), QStringLiteral("qr"));
    EXPECT_EQ(v->titleText(), tr("TOVIX_PAY_TITLE_QR"));
    EXPECT_FALSE(v->capturesKeys());
    QSignalSpy finished(v.get(), &TovixPayQrView::finished);
    QTest::keyClick(v.get(), Qt::Key_Escape);
    EXPECT_EQ(finished.count(), 0) << "no close on the QR face";
    QTest::keyClick(v.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(v->face(), TovixPayQrView::Face::scan);
    QTest::keyClick(v.get(), Qt::Key_Escape);
    // Exactly one result: Escape closes from the scan face, and the earlier press on the QR face
    // was dropped and not kept for later.
    ASSERT_EQ(finished.count(), 1);
    EXPECT_FALSE(finished.at(0).at(0).value<payment::TovixPayResult>().success);
    EXPECT_EQ(runTask(repository->findPending(QStringLiteral("d-2")))->invoiceId.isEmpty(), false)
        << "an open invoice stays pending for the payment page and reconcile";
}

TEST_F(TovixPayDialogTest, AnUnrecognisedCodeShowsItsErrorUntilPutAway) {
    auto v = view(QStringLiteral("d-3"));
    ASSERT_TRUE(waitUntil([&] { return v->bodyName() == QLatin1String("scan"); }, 10s));
    // The blanks are followed by Enter like any other code, so this covers a burst that is
    // complete but has no content.
    scan(QStringLiteral("   "));
    EXPECT_EQ(v->bodyName(), QStringLiteral("scan")) << "a burst of blanks sends nothing";
    scan(QStringLiteral("abc"));
    ASSERT_TRUE(waitUntil([&] { return v->bodyName() == QLatin1String("error"); }, 10s));
    EXPECT_EQ(v->bannerTitle(), tr("TOVIX_PAY_SCAN_ERROR_TITLE"));
    EXPECT_EQ(v->bannerSubtitle(), tr("TOVIX_PAY_SCAN_ERROR_SUBTITLE_ALL"));
    EXPECT_EQ(v->retryTexts(), QStringList{tr("TOVIX_PAY_RETRY")});
    scan(QStringLiteral("9912345678"));
    // The error body is already on show from the previous code, so the wait looks at the title. It
    // also shows that a new code can be scanned without putting the old error away first.
    ASSERT_TRUE(waitUntil([&] { return v->bannerTitle() == tr("TOVIX_PAY_SCAN_REFUSED_TITLE"); }, 10s));
    EXPECT_EQ(v->bannerSubtitle(), QStringLiteral("Недостаточно средств на счёте кошелька")) << "the provider's text as it came";
    // Ctrl+R puts the error away at once; the scan body is expected without any waiting.
    QTest::keyClick(v.get(), Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(v->bodyName(), QStringLiteral("scan"));
}

TEST_F(TovixPayDialogTest, ThePasteFieldKeepsItsKeysAndSubmitsOnce) {
    auto v = view(QStringLiteral("d-4"), true);
    ASSERT_TRUE(waitUntil([&] { return v->bodyName() == QLatin1String("scan"); }, 10s));
    QLineEdit* paste = v->pasteField();
    ASSERT_TRUE(paste->isVisible()) << "offered on the quality-assurance server";
    // With the focus in the field, the application-wide capture has to let its keys through.
    paste->setFocus();
    QTest::keyClicks(paste, QStringLiteral("9812345678"));
    EXPECT_EQ(paste->text(), QStringLiteral("9812345678")) << "the keys reach the field, not the scan buffer";
    QTest::keyClick(paste, Qt::Key_Return);
    // Enter empties the field before the answer comes, so pressing it again would find no code to
    // send.
    EXPECT_TRUE(paste->text().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return v->bannerTitle() == tr("TOVIX_PAY_SCAN_UNDECIDED_TITLE"); }, 10s));
    EXPECT_EQ(v->bannerSubtitle(), tr("TOVIX_PAY_SCAN_ERROR_UNDECIDED"));
}

TEST_F(TovixPayDialogTest, ASlowPaymentTurnsToTheProcessingTexts) {
    auto v = view(QStringLiteral("d-5"));
    // Set before the scan, so the change of text comes after 100 ms, well inside the 3 s for which
    // the scan's answer is held back.
    v->setProcessingInterval(100);
    ASSERT_TRUE(waitUntil([&] { return v->bodyName() == QLatin1String("scan"); }, 10s));
    server->faults().addDelay({QStringLiteral("/api/v1/tovix-pay/invoice/scanpay"), 3s, 1});
    scan(QStringLiteral("880055353512"));
    EXPECT_EQ(v->bannerTitle(), tr("TOVIX_PAY_PAYING_TITLE"));
    ASSERT_TRUE(waitUntil([&] { return v->processing(); }, 5s));
    EXPECT_EQ(v->bannerTitle(), tr("TOVIX_PAY_PROCESSING_TITLE"));
    EXPECT_EQ(v->bannerSubtitle(), tr("TOVIX_PAY_PROCESSING_SUBTITLE"));
    // The dialog is destroyed while its scan request is still open. The pause below outlasts the 3
    // s delay, so the answer arrives with the dialog gone.
    v.reset();
    pumpEvents(3200ms);  // the late answer finds no dialog
}

TEST_F(TovixPayDialogTest, ARetryReturnsToTheFaceTheFailureMetTheCashierOn) {
    // Quick polling is needed here, because the failure is set on the server and reaches the
    // dialog through a poll.
    auto v = view(QStringLiteral("d-6"), false, 40);
    ASSERT_TRUE(waitUntil([&] { return v->bodyName() == QLatin1String("scan"); }, 10s));
    // The cashier is on the QR face when the failure comes. The error itself is shown on the scan
    // face, so the dialog has to remember the earlier one for the retry.
    v->showQr();
    setServerStatus(runTask(repository->findPending(QStringLiteral("d-6")))->invoiceId, "revert");
    ASSERT_TRUE(waitUntil([&] { return v->bodyName() == QLatin1String("error"); }, 10s));
    EXPECT_EQ(v->face(), TovixPayQrView::Face::scan);
    EXPECT_EQ(v->bannerTitle(), tr("TOVIX_PAY_ERROR_TITLE"));
    EXPECT_TRUE(v->subtitleText().isEmpty());
    EXPECT_EQ(v->retryTexts(), QStringList{tr("TOVIX_PAY_RETRY")}) << "the retry tile has its title once and no caption";
    QTest::keyClick(v.get(), Qt::Key_R, Qt::ControlModifier);
    // The retry has to get an invoice ready again before the QR body can show, so this waits,
    // unlike putting a scan error away.
    ASSERT_TRUE(waitUntil([&] { return v->bodyName() == QLatin1String("qr"); }, 10s));
    EXPECT_EQ(v->face(), TovixPayQrView::Face::qr);
}

}  // namespace
}  // namespace tovix::test::tovix_pay_dialog_test_cases
