// Writes example receipts and a period report as PNG pages into the build folder for review.

#include "core/localization/translator.h"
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

    // Goods in two units: each unit on its own, sold, taken back and what is left, never one
    // sum of kilograms and pieces.
    stats.totalProductsMeasurementValue = 12.25;
    stats.totalReturnedMeasurementValue = 1;
    stats.reportSoldUnits = {{QString(), std::nullopt, 11}, {QStringLiteral("кг"), QStringLiteral("0.000"), 1.25}};
    stats.reportReturnedUnits = {{QString(), std::nullopt, 1}};
    auto units = runTask(world.files->ordersReportReceiptFile(from, to, stats, 80), 30s);
    ASSERT_TRUE(units);
    ReadPdf unitsPdf(units->bytes);
    const QString unitsText = unitsPdf.text();
    const QString pieces = tovix::tr(QStringLiteral("SHARED_UNITS_SHORT"));
    const QStringList rows = {tovix::tr(QStringLiteral("REPORT_PRODUCTS_SOLD")), QStringLiteral("11 %1 + 1.25 кг").arg(pieces),
                              tovix::tr(QStringLiteral("REPORT_PRODUCTS_RETURNED")), QStringLiteral("1 %1").arg(pieces),
                              tovix::tr(QStringLiteral("REPORT_PRODUCTS_NET")), QStringLiteral("10 %1 + 1.25 кг").arg(pieces)};
    qsizetype at = 0;
    for (const auto& row : rows) {
        at = unitsText.indexOf(row, at);
        ASSERT_GE(at, 0) << row.toStdString() << " in " << unitsText.toStdString();
        at += row.size();
    }
    EXPECT_FALSE(unitsText.contains(QStringLiteral("12.25"))) << unitsText.toStdString();
    EXPECT_TRUE(unitsPdf.image(3).save(QDir(examplesFolder()).filePath(QStringLiteral("sales_report_units_80mm.png"))));

    // Goods whose unit is named as pieces are, and nothing taken back (the store's "0 of no
    // unit"): what is left is what was sold, with no empty unit added after it.
    stats.reportSoldUnits = {{QStringLiteral("кг"), QStringLiteral("0.000"), 1}, {pieces, std::nullopt, 4}};
    stats.reportReturnedUnits = {{QString(), std::nullopt, 0}};
    auto named = runTask(world.files->ordersReportReceiptFile(from, to, stats, 80), 30s);
    ASSERT_TRUE(named);
    const QString namedText = ReadPdf(named->bytes).text();
    const QString net = tovix::tr(QStringLiteral("REPORT_PRODUCTS_NET"));
    const qsizetype netAt = namedText.indexOf(net);
    ASSERT_GE(netAt, 0) << namedText.toStdString();
    const QString netLine = namedText.mid(netAt + net.size()).section(QLatin1Char('\n'), 0, 0).simplified();
    EXPECT_EQ(netLine, QStringLiteral("1 кг + 4 %1").arg(pieces)) << namedText.toStdString();
}

}  // namespace
}  // namespace tovix::test
