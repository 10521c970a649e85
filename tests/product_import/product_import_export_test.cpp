#include "coro_test.h"
#include "temp_dir.h"
#include "unzip_member.h"

#include "core/localization/translator.h"
#include "features/product_import/presentation/utils/product_import_xlsx_exporter.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace tovix::product_import::export_tests {

using test::runTask;

using test::unzipMember;

// Answers the save dialog with a fixed path, where nullopt plays a user who cancels, and remembers
// the name that was suggested.
class AnswerPath : public SaveFileDialog {
public:
    explicit AnswerPath(std::optional<QString> p) : path(std::move(p)) {}
    QCoro::Task<std::optional<QString>> chooseSaveLocation(QString, QString suggested, QStringList) override {
        asked = suggested;
        co_return std::optional<QString>(path);
    }
    std::optional<QString> path;
    QString asked;
};

// SKU and barcode are derived from the name, so a value in the wrong column or row is easy to
// spot.
ProductImportLineEntity exportLine(const QString& name, double q, std::optional<double> supply, std::optional<double> retail,
                                   std::optional<QString> unit = {}, std::optional<QString> supplier = {}) {
    ProductImportLineEntity l;
    l.productName = name;
    l.sku = QStringLiteral("SKU-") + name;
    l.barcode = QStringLiteral("B-") + name;
    l.measurementValue = q;
    l.supplyPrice = supply;
    l.retailPrice = retail;
    l.measurementUnitName = unit;
    l.supplierId = supplier;
    return l;
}

// std::get throws if a cell holds something other than a QString, so this also proves that numbers
// are written as formatted text.
QStringList texts(const QList<XlsxCell>& row) {
    QStringList out;
    for (const auto& c : row) out << std::get<QString>(c.value);
    return out;
}

class ProductImportExportTest : public test::TempDirTest {};

TEST_F(ProductImportExportTest, CellsAreFormattedTextsInTheVisibleColumns) {
    const ProductImportXlsxExporter uzs(QStringLiteral("UZS"), nullptr);
    // Two suppliers share the id s1; the later one, Acme, has to win.
    const QList<SupplierEntity> suppliers{{QStringLiteral("s1"), QStringLiteral("Old")}, {QStringLiteral("s1"), QStringLiteral("Acme")}};
    // Each line has one case: Zero has no quantity, Milk names a supplier that is not in the list,
    // Free has a supply price of zero and Bare has no prices.
    const QList<ProductImportLineEntity> lines{exportLine("Tea", 1234.5, 12345.6, 15000, QStringLiteral("kg"), QStringLiteral("s1")),
                                               exportLine("Zero", 0, 1, 2), exportLine("Milk", 2, 3, 4, {}, QStringLiteral("gone")),
                                               exportLine("Free", 1, 0, 5), exportLine("Bare", 1, {}, {})};
    const auto book = uzs.build({}, lines, suppliers);
    const auto& sheet = book.sheets().first();
    EXPECT_EQ(sheet.name, "Import");
    // One heading row and four of the five lines.
    ASSERT_EQ(sheet.rows.size(), 5) << "the zero line is not written";
    for (const auto& c : sheet.rows[0]) EXPECT_TRUE(c.heading);
    EXPECT_EQ(sheet.rows[0].size(), 8);
    // UZS prices are rounded to whole units, 12345.6 to 12 346. The mark-up is still worked out
    // from the exact price: (15000 - 12345.6) / 12345.6 is 21.5 percent.
    EXPECT_EQ(texts(sheet.rows[1]), (QStringList{"Tea", "SKU-Tea", "B-Tea", "1 234.5 kg", "12 346", "21.5", "15 000", "Acme"}));
    // The mark-up is (4 - 3) / 3, or 33.33 percent. The unknown supplier gives an empty cell, not
    // its id.
    EXPECT_EQ(texts(sheet.rows[2]), (QStringList{"Milk", "SKU-Milk", "B-Milk", "2", "3", "33.33", "4", ""}));
    EXPECT_EQ(texts(sheet.rows[3])[5], "") << "no mark-up on a zero supply price";
    // Missing prices stay empty rather than becoming zero, and there is no mark-up without them.
    EXPECT_EQ(texts(sheet.rows[4]).mid(3), (QStringList{"1", "", "", "", ""}));
    for (const auto& c : sheet.rows[1]) EXPECT_FALSE(c.heading || c.bold);

    const ProductImportXlsxExporter usd(QStringLiteral("USD"), nullptr);
    // The same price keeps its decimal in USD: the currency decides the rounding.
    EXPECT_EQ(usd.valueOf(ProductImportColumn::supplyPrice, lines[0], {}), "12 345.6");

    // The set names the columns to hide. The remaining cells move up, so the retail price follows
    // the supply price directly.
    const auto noMarkup = uzs.build({ProductImportColumn::markup}, lines, suppliers);
    EXPECT_EQ(noMarkup.sheets().first().rows[0].size(), 7);
    EXPECT_EQ(texts(noMarkup.sheets().first().rows[1]).mid(3), (QStringList{"1 234.5 kg", "12 346", "15 000", "Acme"}));
    // Five of the eight columns are hidden; product, SKU and barcode remain.
    const auto bare = uzs.build({ProductImportColumn::quantity, ProductImportColumn::supplyPrice, ProductImportColumn::markup,
                                 ProductImportColumn::retailPrice, ProductImportColumn::supplier},
                                lines, suppliers);
    EXPECT_EQ(bare.sheets().first().rows[0].size(), 3);
}

TEST_F(ProductImportExportTest, FileNamesAreSafeAndTheWrittenWorkbookReadsBack) {
    ProductImportEntity doc;
    doc.name = QStringLiteral("Invoice 5/12: north ");
    // Slash and colon become underscores and the outer blank is trimmed.
    EXPECT_EQ(ProductImportXlsxExporter::fileNameOf(doc), "Invoice 5_12_ north");
    doc.name = QStringLiteral("   ");
    // A name of blanks alone would leave nothing, so a fixed name is used.
    EXPECT_EQ(ProductImportXlsxExporter::fileNameOf(doc), "Import");
    doc.name = QStringLiteral("..\\..\\x");
    // The dots stay, but without the backslashes the name can no longer lead to another folder.
    EXPECT_EQ(ProductImportXlsxExporter::fileNameOf(doc), ".._.._x");

    // The folder has to exist beforehand; the last case below shows that saving into a missing one
    // throws.
    QDir().mkpath(tempPath("out"));
    const QString target = tempPath("out/receipt");
    auto dialog = std::make_shared<AnswerPath>(target);
    const ProductImportXlsxExporter exporter(QStringLiteral("UZS"), std::make_shared<XlsxFileSaver>(dialog));
    doc.name = QStringLiteral("Morning");
    // Longer than the other texts of its column, so it sets the column's width.
    const QString longName = QStringLiteral("A very long product name indeed");
    const auto path = runTask(exporter.exportDocument(doc, {}, {exportLine(longName, 1, 10, 12)}, {}));
    ASSERT_EQ(path, target + ".xlsx") << "the extension is added";
    EXPECT_TRUE(dialog->asked.startsWith("Morning_"));
    const QString sheet = QString::fromUtf8(unzipMember(*path, "xl/worksheets/sheet1.xml"));
    const QString styles = QString::fromUtf8(unzipMember(*path, "xl/styles.xml"));
    const QString book = QString::fromUtf8(unzipMember(*path, "xl/workbook.xml"));
    EXPECT_TRUE(book.contains("name=\"Import\"")) << book.toStdString();
    EXPECT_TRUE(sheet.contains(longName));
    EXPECT_TRUE(sheet.contains(tr(QStringLiteral("PRODUCT_IMPORT_XLSX_SKU"))));
    EXPECT_TRUE(styles.contains("<b/>")) << "a bold heading";
    EXPECT_TRUE(styles.contains("FFD0D0D0")) << styles.toStdString();
    EXPECT_TRUE(styles.contains("horizontal=\"center\""));
    // The product column is as wide as its longest text.
    const QString width = QString::number(XlsxWorkbook::columnWidth(int(longName.size()), false));
    EXPECT_TRUE(sheet.contains("width=\"" + width)) << sheet.toStdString();
    // No cell may be written as a formula.
    EXPECT_FALSE(sheet.contains("<f>"));

    auto cancelled = std::make_shared<AnswerPath>(std::nullopt);
    const ProductImportXlsxExporter none(QStringLiteral("UZS"), std::make_shared<XlsxFileSaver>(cancelled));
    // Cancelling is an ordinary result without a path, not an error.
    EXPECT_FALSE(runTask(none.exportDocument(doc, {}, {exportLine("Tea", 1, 1, 1)}, {})).has_value());

    // A folder that cannot be written: the error reaches the caller and no file is left.
    auto blocked = std::make_shared<AnswerPath>(tempPath("missing/receipt"));
    const ProductImportXlsxExporter failing(QStringLiteral("UZS"), std::make_shared<XlsxFileSaver>(blocked));
    EXPECT_THROW(runTask(failing.exportDocument(doc, {}, {exportLine("Tea", 1, 1, 1)}, {})), FileSystemException);
    EXPECT_FALSE(QFile::exists(tempPath("missing/receipt.xlsx")));
}

}  // namespace tovix::product_import::export_tests
