/*
 * Turns a document's lines into a workbook of text cells and passes it to the file saver.
 * exportDocument is the whole path: build picks the visible columns, writes a heading row and one
 * row for each line with a quantity, and gets the text of each optional cell from valueOf;
 * fileNameOf then supplies the suggested name. The object holds only the currency and the saver,
 * so one exporter can serve many documents.
 */
#include "features/product_import/presentation/utils/product_import_xlsx_exporter.h"

#include "core/localization/translator.h"
#include "core/utils/extensions/format_number.h"

#include <QHash>

namespace tovix::product_import {

ProductImportXlsxExporter::ProductImportXlsxExporter(QString retailCurrency, std::shared_ptr<XlsxFileSaver> saver)
    : currency_(std::move(retailCurrency)), saver_(std::move(saver)) {}

// Replaces characters that file names may not hold with an underscore, then trims: "Juice 5/7"
// becomes "Juice 5_7". A name of spaces only ends up empty and falls back to "Import".
QString ProductImportXlsxExporter::fileNameOf(const ProductImportEntity& document) {
    QString name = document.name;
    for (QChar& c : name) {
        if (QStringLiteral("\\/:*?\"<>|").contains(c)) c = QLatin1Char('_');
    }
    name = name.trimmed();
    return name.isEmpty() ? QStringLiteral("Import") : name;
}

QString ProductImportXlsxExporter::valueOf(ProductImportColumn column, const ProductImportLineEntity& line,
                                           const QHash<QString, QString>& supplierNames) const {
    switch (column) {
    case ProductImportColumn::quantity:
        return (formatNumber(line.measurementValue) + QLatin1Char(' ') + line.measurementUnitName.value_or(QString())).trimmed();
    case ProductImportColumn::supplyPrice: return line.supplyPrice ? formatMoney(line.supplyPrice, currency_) : QString();
    case ProductImportColumn::markup:
        // The markup is a share of the supply price, so a missing or zero supply price leaves the
        // cell empty instead of dividing by zero. Supply 80 and retail 100 give 20 / 80 * 100 =
        // 25.
        if (!line.supplyPrice || !line.retailPrice || *line.supplyPrice <= 0) return {};
        return formatNumber(roundUp((*line.retailPrice - *line.supplyPrice) / *line.supplyPrice * 100.0, 2));
    case ProductImportColumn::retailPrice: return line.retailPrice ? formatMoney(line.retailPrice, currency_) : QString();
    case ProductImportColumn::supplier: return line.supplierId ? supplierNames.value(*line.supplierId) : QString();
    }
    return {};
}

XlsxWorkbook ProductImportXlsxExporter::build(const QSet<ProductImportColumn>& hiddenColumns, const QList<ProductImportLineEntity>& lines,
                                              const QList<SupplierEntity>& suppliers) const {
    QList<ProductImportColumn> shown;
    for (auto c : kProductImportColumns) {
        if (!hiddenColumns.contains(c)) shown << c;
    }
    QHash<QString, QString> names;
    for (const auto& s : suppliers) names.insert(s.id, s.name);
    XlsxWorkbook book;
    XlsxSheet& sheet = book.addSheet(QStringLiteral("Import"));
    QList<XlsxCell> header{XlsxCell::headingOf(tovix::tr(QStringLiteral("PRODUCT_IMPORT_COLUMN_PRODUCT"))),
                           XlsxCell::headingOf(tovix::tr(QStringLiteral("PRODUCT_IMPORT_XLSX_SKU"))),
                           XlsxCell::headingOf(tovix::tr(QStringLiteral("PRODUCT_IMPORT_XLSX_BARCODE")))};
    // Headings and rows both run over the same shown list after the same three fixed cells, which
    // keeps each value under its title.
    for (auto c : shown) header << XlsxCell::headingOf(tovix::tr(columnTitleKey(c)));
    sheet.appendRow(std::move(header));
    for (const auto& line : lines) {
        if (line.measurementValue <= 0) continue;
        // Text cells throughout, so a name such as "=1+1" stays a name.
        QList<XlsxCell> row{XlsxCell(line.productName), XlsxCell(line.sku), XlsxCell(line.barcode)};
        for (auto c : shown) row << XlsxCell(valueOf(c, line, names));
        sheet.appendRow(std::move(row));
    }
    return book;
}

QCoro::Task<std::optional<QString>> ProductImportXlsxExporter::exportDocument(ProductImportEntity document,
                                                                              QSet<ProductImportColumn> hiddenColumns,
                                                                              QList<ProductImportLineEntity> lines,
                                                                              QList<SupplierEntity> suppliers) const {
    // The arguments are taken by value because a coroutine can outlive the caller's variables. The
    // local copy of the saver keeps it alive while the save is pending, and nothing after the
    // await touches this object.
    auto book = build(hiddenColumns, lines, suppliers);
    auto saver = saver_;
    auto saving = saver->save(std::move(book), fileNameOf(document));
    co_return co_await std::move(saving);
}

}  // namespace tovix::product_import
