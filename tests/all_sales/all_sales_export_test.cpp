/*
 * Checks the Excel export of the sales history twice: as rows in memory and as a workbook written
 * to disk. Both tests start from the same sample order, whose two lines differ in whether the
 * product has a unit of measure. The first reads cells by row and column number, so a changed
 * column order breaks it; the second exports under its own translations and searches the unpacked
 * XML.
 */
#include "features/all_sales/presentation/all_sales_export.h"

#include "core/localization/translator.h"

#include "coro_test.h"
#include "support/shipped_texts.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tovix::all_sales::test {
namespace {

// Needs the unzip program on the PATH; -p sends just the member's bytes to standard output. A
// program that cannot start or takes over ten seconds yields empty bytes, on which the caller's
// contains checks fail.
QByteArray salesUnzip(const QString& archive, const QString& member) {
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), archive, member});
    if (!p.waitForFinished(10000)) return {};
    return p.readAllStandardOutput();
}

OrderEntity exportedOrder() {
    OrderEntity o;
    o.id = QStringLiteral("o1");
    o.orderNumber = QStringLiteral("TX-1");
    o.orderType = QStringLiteral("SALE");
    o.createdAt = QStringLiteral("2024-05-01 09:58:12");  // the open sale began before it was paid
    o.displaySoldAt = QStringLiteral("2024-05-01 10:00:00");
    o.deleted = false;
    OrderDetailEntity d;
    d.shop = ShopEntity{};
    d.shop->name = QStringLiteral("Main");
    d.customer = OrderCustomerEntity{};
    d.customer->name = QStringLiteral("Ali Valiev");
    d.customer->phoneNumbers = QList<QString>{QStringLiteral("998901"), QStringLiteral("998902")};
    d.cashboxId = QStringLiteral("cb-1");
    d.cashboxName = QStringLiteral("Касса 1");
    OrderItemEntity weighed;
    weighed.product = ProductEntity{};
    weighed.product->name = QStringLiteral("Apples");
    weighed.product->measurementUnit = MeasurementUnitEntity{};
    weighed.product->measurementUnit->name = QStringLiteral("kg");
    weighed.product->measurementUnit->precision = QStringLiteral("0.001");
    // One decimal more than the unit's step of 0.001 allows, so the cell must show it rounded to
    // 1.235. Times the price of 10000 it gives the line total of 12345.
    weighed.measurementValue = 1.2345;
    weighed.returnedMeasurementValue = 0.5;
    weighed.price = 10000;
    weighed.totalPrice = 12345;
    OrderItemEntity loose;
    loose.product = ProductEntity{};
    loose.product->name = QStringLiteral("Bag");
    // Without a unit there is no precision to follow: the seven decimals must come out as six,
    // 1.123457.
    loose.measurementValue = 1.1234567;
    loose.totalPrice = 500;
    d.orderItems = QList<OrderItemEntity>{weighed, loose};
    o.orderDetail = d;
    return o;
}

// One row per line, the order's columns repeated; quantities by the unit's precision (six
// decimals without a unit); every cell a text; the cash box by its id, for a synced sale that
// knows the box's name and one not synced yet alike.
TEST(AllSalesExportTest, RowsCarryEveryLineAsText) {
    const tovix::test::ShippedTextsAndIcons texts;  // the type and the yes/no cells are the program's words
    OrderEntity noLines;
    noLines.id = QStringLiteral("o2");
    OrderEntity unsent = exportedOrder();
    unsent.id = QStringLiteral("o3");
    unsent.orderNumber = QStringLiteral("TX-3");
    unsent.orderDetail->cashboxName.reset();
    const auto rows = salesExportRows(OrderByDateEntity{3, {OrderDayGroup{QStringLiteral("01.05.2024"), {exportedOrder(), noLines, unsent}}}});
    // Two lines of the first order, none of the one without a detail and two of the third make 4.
    // A mismatch stops the test before the lookups by index.
    ASSERT_EQ(rows.size(), 4);
    // std::get throws when a cell holds another type than QString, so reading through this helper
    // also proves the cell is text.
    auto text = [&](int r, int c) { return std::get<QString>(rows[r][c].value); };
    for (const auto& row : rows) ASSERT_EQ(row.size(), 19);
    EXPECT_EQ(text(0, 0), QStringLiteral("2024-05-01 10:00:00")) << "the sale's time, as the history lists it";
    EXPECT_EQ(text(0, 1), QStringLiteral("TX-1"));
    EXPECT_EQ(text(0, 2), tr(QStringLiteral("ALL_SALES_ORDER_TYPE_SALE")));
    EXPECT_EQ(text(1, 1), QStringLiteral("TX-1"));
    EXPECT_EQ(text(0, 5), QStringLiteral("998901,998902"));
    EXPECT_EQ(text(0, 10), QStringLiteral("kg"));
    EXPECT_EQ(text(0, 11), QStringLiteral("1.235"));
    // The sale's returned half comes back, and is refunded, on its return's own row, not again here.
    EXPECT_EQ(text(0, 12), QStringLiteral("0"));
    EXPECT_EQ(text(0, 13), QStringLiteral("12345"));
    EXPECT_EQ(text(0, 14), QStringLiteral("0"));
    EXPECT_EQ(text(0, 15), QStringLiteral("12345"));
    EXPECT_EQ(text(0, 16), tr(QStringLiteral("NO")));
    for (int r = 0; r < rows.size(); ++r) EXPECT_EQ(text(r, 18), QStringLiteral("cb-1")) << "row " << r << " of " << text(r, 1).toStdString();
    EXPECT_EQ(text(1, 10), QString());
    EXPECT_EQ(text(1, 11), QStringLiteral("1.123457"));
    // Header and cells are built apart; index 16 must name the column whose cell reads NO above.
    EXPECT_EQ(salesExportHeader().value(16).value, XlsxCell(tr(QStringLiteral("EXCEL_DELETED"))).value);
}

TEST(AllSalesExportTest, TheFileIsReadBackFromDocumentsUnderASafeName) {
    QTemporaryDir docs;
    QTemporaryDir texts;
    QFile ru(texts.path() + QStringLiteral("/ru.json"));
    ASSERT_TRUE(ru.open(QIODevice::WriteOnly));
    // The slash, colon and angle brackets must not survive in the file name: the leading dots and
    // slash end up as two underscores, the others as one each.
    ru.write(R"({"ALL_SALES_EXPORT_FILE_NAME": "../Продажи {period}: <x>", "EXCEL_DELETED": "Удалён", "ALL_SALES_ORDER_TYPE_SALE": "Продажа"})");
    ru.close();
    ASSERT_TRUE(Translator::instance().load(texts.path()));
    // The Documents folder is not made beforehand, so the export has to create it. The fixed id
    // makes the whole file name predictable.
    AllSalesExporter exporter({[&] { return docs.path() + QStringLiteral("/Documents"); }, nullptr, [] { return QStringLiteral("id-1"); }});
    const QString path = tovix::test::runTask(exporter.exportOrders(OrderByDateEntity{1, {OrderDayGroup{{}, {exportedOrder()}}}}, QDate(2024, 5, 1),
                                                                    QDate(2024, 5, 3)));
    // The name stays inside Documents whatever the translation holds.
    EXPECT_EQ(path.toStdString(),
              (docs.path() + QStringLiteral("/Documents/__Продажи 2024-05-01 00_00_00 - 2024-05-03 00_00_00_ _x__id-1.xlsx")).toStdString());
    EXPECT_TRUE(QFile::exists(path));
    const QString workbook = QString::fromUtf8(salesUnzip(path, QStringLiteral("xl/workbook.xml")));
    EXPECT_TRUE(workbook.contains(QStringLiteral("name=\"Sheet1\"")));
    const QString sheet = QString::fromUtf8(salesUnzip(path, QStringLiteral("xl/worksheets/sheet1.xml")));
    // The t element is matched together with the value, so 12345 stored as a number would not
    // pass.
    for (const char* cell : {"Удалён", "Продажа", "998901,998902", "Apples", "1.235", "12345"}) {
        EXPECT_TRUE(sheet.contains(QStringLiteral("<t>%1</t>").arg(QString::fromUtf8(cell)))) << cell;
    }
    // The translator instance outlives this test and its temporary folders, hence the last load
    // from an empty one.
    QTemporaryDir none;
    Translator::instance().load(none.path());
}

}  // namespace
}  // namespace tovix::all_sales::test
