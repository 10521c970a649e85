/*
 * Checks the customers export on two levels: the workbook built in memory, and the XML unzipped
 * from a file that was really saved. The saving path runs through the exporter, a file saver and a
 * dialog fake that answers with a fixed path, so no window opens. A second test compares the built
 * text cells with customerColumnText(), over rows that mix missing, repeated and early dates.
 */
#include "coro_test.h"
#include "temp_dir.h"
#include "unzip_member.h"

#include "features/customers_list/data/customers_xlsx_exporter.h"
#include "features/customers_list/domain/customer_display_texts.h"

#include <QFile>

#include <gtest/gtest.h>

namespace tovix::customers_list::export_tests {

using test::runTask;

using test::unzipMember;

// A path of nullopt plays the user cancelling the dialog.
class ChosenPath : public SaveFileDialog {
public:
    explicit ChosenPath(std::optional<QString> p) : path(std::move(p)) {}
    QCoro::Task<std::optional<QString>> chooseSaveLocation(QString, QString, QStringList) override { co_return std::optional<QString>(path); }
    std::optional<QString> path;
};

class CustomersExportTest : public test::TempDirTest {};

TEST_F(CustomersExportTest, WritesTextAndNumbersNeverFormulas) {
    CustomerListItemEntity risky;
    risky.firstName = "=HYPERLINK(\"http://x\",\"y\")";
    risky.purchaseAmount = 1234567.5;
    risky.balance = -3;
    risky.debtAmount = 0;
    CustomerListItemEntity plain;
    plain.firstName = "Ali";
    // Dropping actions moves the later columns one to the left: cell 1 is purchaseAmount, 2
    // lastPurchase, 3 gender and 4 balance.
    const QList<CustomersListColumn> columns{CustomersListColumn::fullName, CustomersListColumn::actions, CustomersListColumn::purchaseAmount,
                                             CustomersListColumn::lastPurchase, CustomersListColumn::gender, CustomersListColumn::balance};

    const auto book = CustomersXlsxExporter::build({risky, plain}, columns);
    ASSERT_EQ(book.sheets().size(), 1);
    const auto& sheet = book.sheets().first();
    EXPECT_EQ(sheet.name, "Customers");
    // The heading row comes first, so risky is row 1 and plain is row 2.
    ASSERT_EQ(sheet.rows.size(), 3);
    EXPECT_EQ(sheet.rows[0].size(), 5) << "actions is never exported";
    EXPECT_EQ(sheet.rows[1][1], XlsxCell(1234567.5));
    EXPECT_EQ(sheet.rows[1][2], XlsxCell(QString())) << "no last purchase is an empty cell, not a dash";
    EXPECT_EQ(sheet.rows[1][3], XlsxCell(QString()));

    const QString target = tempPath("out/customers");
    QDir().mkpath(tempPath("out"));
    CustomersXlsxExporter exporter(std::make_shared<XlsxFileSaver>(std::make_shared<ChosenPath>(target)));
    const auto path = runTask(exporter.exportCustomers({risky, plain}, columns));
    // The chosen path has no suffix; the save adds .xlsx and returns the path it wrote, which is
    // the one unzipped below.
    ASSERT_EQ(path, target + ".xlsx");
    const QString xml = QString::fromUtf8(unzipMember(*path, "xl/worksheets/sheet1.xml"));
    ASSERT_FALSE(xml.isEmpty());
    // Sheet XML keeps a formula in an f element and inline text in a t element. A name starting
    // with an equals sign must stay text, or a spreadsheet program would evaluate it.
    EXPECT_FALSE(xml.contains("<f>")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("<t>=HYPERLINK(\"http://x\",\"y\")</t>")) << xml.toStdString();
    // The digits must all survive; Qt's default number text, with six significant digits, would
    // give 1.23457e+06.
    EXPECT_TRUE(xml.contains("<v>1234567.5</v>")) << xml.toStdString();
    // The header row carries the grey, bold, centred heading style.
    EXPECT_TRUE(sheet.rows[0][0].heading);
    const QString styles = QString::fromUtf8(unzipMember(*path, "xl/styles.xml"));
    EXPECT_TRUE(styles.contains("FFD0D0D0")) << styles.toStdString();

    // With no exportable column the heading and customer rows are still there, but hold no cells.
    const auto onlyActions = CustomersXlsxExporter::build({risky}, {CustomersListColumn::actions});
    EXPECT_TRUE(onlyActions.sheets().first().rows[0].isEmpty());
    EXPECT_TRUE(onlyActions.sheets().first().rows[1].isEmpty());

    CustomersXlsxExporter cancelled(std::make_shared<XlsxFileSaver>(std::make_shared<ChosenPath>(std::nullopt)));
    EXPECT_FALSE(runTask(cancelled.exportCustomers({plain}, columns)).has_value());
}

// The export makes each repeated day and gender text once: every text cell must still be the
// page's text of that column (a dash written as an empty cell).
TEST_F(CustomersExportTest, TextCellsAreThePagesTexts) {
    QList<CustomerListItemEntity> rows;
    // Two kinds of missing date, no value and an invalid one, then both ends of one day and a day
    // before 1900.
    const QList<std::optional<QDateTime>> dates{std::nullopt, QDateTime(), QDateTime(QDate(2024, 2, 29), QTime(23, 59)),
                                                QDateTime(QDate(2024, 2, 29), QTime(0, 0)), QDateTime(QDate(1899, 12, 31), QTime(12, 0))};
    // The cycles of 2, 3 and 5 meet again after 30 rows, so 40 rows cover every combination and
    // then repeat some.
    for (int i = 0; i < 40; ++i) {
        CustomerListItemEntity c;
        c.externalId = i % 3 ? QString::number(i) : QString();
        c.firstName = "Ali";
        c.phoneNumbers = {i % 2 ? "998901234567" : "+7 912 345 67 89", "12"};
        c.groups = {{"g", "VIP", i % 2 ? CustomerGroupType::tag : CustomerGroupType::group}};
        c.gender = CustomerGender(i % 3);
        c.lastPurchaseDate = dates[i % 5];
        // The offsets give one row different dates: row 0 has no last purchase, an invalid birth
        // date and a registration at midnight on 29 February 2024.
        c.dateOfBirth = dates[(i + 1) % 5];
        c.registeredAt = dates[(i + 3) % 5];
        c.registeredShopName = i % 2 ? "Main" : "";
        rows.push_back(c);
    }
    QList<CustomersListColumn> columns;
    for (auto c : allCustomersListColumns()) {
        // Without actions, index k means the same column in this list and in the sheet's rows.
        if (c != CustomersListColumn::actions) columns.push_back(c);
    }
    const auto book = CustomersXlsxExporter::build(rows, columns);
    const auto& sheet = book.sheets().first();
    ASSERT_EQ(sheet.rows.size(), rows.size() + 1);
    for (int r = 0; r < rows.size(); ++r) {
        for (int k = 0; k < columns.size(); ++k) {
            const auto column = columns[k];
            if (column == CustomersListColumn::purchaseAmount || column == CustomersListColumn::balance || column == CustomersListColumn::debt) continue;
            const QString text = customerColumnText(rows[r], column, QString());
            EXPECT_EQ(sheet.rows[r + 1][k], XlsxCell(text == "-" ? QString() : text)) << "row " << r << " column " << k;
        }
    }
}

}  // namespace tovix::customers_list::export_tests
