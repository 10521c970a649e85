#include "features/shared/gcc_workarounds.h"

#include "core/async/completer.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/parts/loaders.h"
#include "coro_test.h"
#include "features/new_sale/presentation/widgets/receipt_preview_dialog.h"

#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace tovix::new_sale {
namespace {

using tovix::test::runTask;
using tovix::test::waitUntil;

QByteArray receiptPdf(int pages = 1) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QSizeF(80, 120), QPageSize::Millimeter));
    QPainter p(&writer);
    for (int i = 0; i < pages; ++i) {
        if (i > 0) writer.newPage();
        p.drawText(QRect(0, 0, 2000, 400), QStringLiteral("RECEIPT %1").arg(i + 1));
    }
    p.end();
    return bytes;
}

// Each render waits for the test to hand it a result.
struct Renders {
    QList<async::Completer<std::optional<QByteArray>>> pending;
    QList<int> widths;
    sale::SaleReceiptPreviewCubit::Render fn() {
        return [this](int width) -> QCoro::Task<std::optional<QByteArray>> {
            widths << width;
            async::Completer<std::optional<QByteArray>> c;
            pending << c;
            std::optional<QByteArray> out = co_await c.wait();
            co_return out;
        };
    }
};

// The kit's spinner, turning only where it is seen.
int turningSpinners(const QWidget& dialog) {
    const auto spinners = dialog.findChildren<AppLoadingIndicator*>();
    EXPECT_FALSE(spinners.isEmpty());
    int turning = 0;
    for (auto* s : spinners) {
        EXPECT_EQ(s->isAnimating(), s->isVisible());
        turning += s->isAnimating() ? 1 : 0;
    }
    return turning;
}

TEST(SaleReceiptPreviewDialog, PrintingWaitsForARenderedReceiptAndSurvivesARetry) {
    Renders renders;
    SaleReceiptPreviewDialog dialog(renders.fn(), []() -> QCoro::Task<int> { co_return 58; });
    dialog.show();
    ASSERT_TRUE(waitUntil([&] { return renders.pending.size() == 1; }));
    EXPECT_EQ(renders.widths.first(), 58);
    EXPECT_EQ(dialog.previewKind(), QStringLiteral("loading"));
    EXPECT_EQ(turningSpinners(dialog), 1);
    EXPECT_TRUE(dialog.printButton()->isDisabledLook());
    QTest::mouseClick(dialog.printButton(), Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible()) << "nothing to print yet";

    renders.pending.first().complete(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return dialog.previewKind() == QStringLiteral("failed"); }));
    EXPECT_EQ(turningSpinners(dialog), 0) << "a hidden spinner stands still";
    EXPECT_TRUE(dialog.printButton()->isDisabledLook());

    QTest::mouseClick(dialog.retryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return renders.pending.size() == 2; }));
    EXPECT_EQ(dialog.previewKind(), QStringLiteral("loading"));
    renders.pending.last().complete(receiptPdf(2));
    ASSERT_TRUE(waitUntil([&] { return dialog.previewKind() == QStringLiteral("pages"); }));
    EXPECT_EQ(dialog.renderedPages(), 2);
    EXPECT_EQ(turningSpinners(dialog), 0);
    EXPECT_FALSE(dialog.printButton()->isDisabledLook());
    QTest::mouseClick(dialog.printButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.answer(), true);
}

TEST(SaleReceiptPreviewDialog, SkippingIsAlwaysPossibleAndClosingAnswersNothing) {
    QWidget window;
    window.show();
    {
        Renders renders;
        auto asking = SaleReceiptPreviewDialog::open(&window, renders.fn());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto* dialog = window.findChild<SaleReceiptPreviewDialog*>();
        ASSERT_NE(dialog, nullptr);
        QTest::mouseClick(dialog->skipButton(), Qt::LeftButton);
        EXPECT_EQ(runTask(std::move(asking)), false);
        for (auto& c : renders.pending) c.complete(std::nullopt);
    }
    {
        Renders renders;
        auto asking = SaleReceiptPreviewDialog::open(&window, renders.fn());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto* dialog = window.findChild<SaleReceiptPreviewDialog*>();
        ASSERT_NE(dialog, nullptr);
        QTest::keyClick(dialog, Qt::Key_Escape);
        EXPECT_FALSE(runTask(std::move(asking)).has_value());
        for (auto& c : renders.pending) c.complete(receiptPdf());
        tovix::test::pumpEvents(std::chrono::milliseconds(20));
    }
}

TEST(RenderPdfPages, ReadsRealPdfsAndRefusesOtherBytes) {
    int pages = -1;
    const QImage image = renderPdfPages(receiptPdf(3), 300, &pages);
    EXPECT_EQ(pages, 3);
    EXPECT_EQ(image.width(), 300);
    EXPECT_GT(image.height(), 3 * 300);
    EXPECT_TRUE(renderPdfPages(QByteArrayLiteral("not a pdf"), 300, &pages).isNull());
    EXPECT_EQ(pages, 0);
}

}  // namespace
}  // namespace tovix::new_sale
