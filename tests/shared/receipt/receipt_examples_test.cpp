// Writes example receipts and a period report as PNG pages into the build folder for review.

#include "core/utils/functions/shop_clock.h"
#include "receipt_fixture.h"

#include "coro_test.h"

#include "shared/domain/models/orders_stats_entity.h"

namespace tovix::test {
namespace {

TEST(ReceiptExamples, WritesFiftyEightAndEightyMillimetreReceiptsAsPng) {
    ReceiptWorld world;
    auto sale = realisticSale();
    sale.debt = DebtEntity{};
    sale.debt->amount = 250000;
    for (int paper : {58, 80}) {
        auto file = runTask(world.files->orderReceiptFile(std::make_shared<OrderEntity>(sale), std::nullopt, paper), 30s);
        ASSERT_TRUE(file);
        ReadPdf pdf(file->bytes);
        const QString path = QDir(examplesFolder()).filePath(QStringLiteral("receipt_%1mm.png").arg(paper));
        EXPECT_TRUE(pdf.image(3).save(path)) << path.toStdString();
    }
}

TEST(ReceiptExamples, SalesReportPrintsThePeriodCountsAndIsWrittenAsPng) {
    ReceiptWorld world;
    world.source->signedIn = ReceiptDataSource::User{QStringLiteral("Aziza"), QStringLiteral("Karimova")};
    OrdersStatsEntity stats;
    // The sales row counts the sales alone: the three returns have their own row.
    stats.count = 1237;
    stats.returnOrderCount = 3;
    stats.returnOrderSum = 45000;
    const QDateTime from(QDate(2025, 3, 1), QTime(0, 0));
    const QDateTime to(QDate(2025, 3, 7), QTime(23, 59));
    auto file = runTask(world.files->ordersReportReceiptFile(from, to, stats, 80), 30s);
    ASSERT_TRUE(file);
    ReadPdf pdf(file->bytes);
    EXPECT_NEAR(pdf.size().width(), 204, 0.01);
    EXPECT_EQ(pdf.title(), "Sales report");
    const QString text = pdf.text();
    EXPECT_TRUE(text.contains(QStringLiteral("Sales for 01.03.2025 - 07.03.2025"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("1 234 for 0"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("3 for 45 000")));
    EXPECT_TRUE(text.contains(QStringLiteral("Aziza Karimova")));
    // The cash-box block says what it counts: a shift's cash also counts the debts repaid in it.
    EXPECT_TRUE(text.simplified().contains(QStringLiteral("The period's order payments, debt repayments not included"))) << text.toStdString();
    EXPECT_TRUE(text.contains(ShopClock::today().toString(QStringLiteral("dd.MM.yyyy"))));
    EXPECT_TRUE(text.contains(ShopClock::today().toString(QStringLiteral("yyyy.MM.dd"))));
    EXPECT_TRUE(pdf.image(3).save(QDir(examplesFolder()).filePath(QStringLiteral("sales_report_80mm.png"))));
}

}  // namespace
}  // namespace tovix::test
