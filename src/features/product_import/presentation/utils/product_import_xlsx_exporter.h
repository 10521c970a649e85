#pragma once

// One goods-receipt document as a spreadsheet: sheet "Import", the product, SKU and barcode
// columns and the optional columns not hidden, every cell a formatted text.

#include "core/utils/files/xlsx_file_saver.h"
#include "features/product_import/domain/entities/product_import_entities.h"

#include <QSet>

#include <memory>

namespace tovix::product_import {

class ProductImportXlsxExporter {
public:
    ProductImportXlsxExporter(QString retailCurrency, std::shared_ptr<XlsxFileSaver> saver);
    virtual ~ProductImportXlsxExporter() = default;

    // The saved path, or none when the user cancelled the save dialog; errors reach the caller.
    virtual QCoro::Task<std::optional<QString>> exportDocument(ProductImportEntity document, QSet<ProductImportColumn> hiddenColumns,
                                                               QList<ProductImportLineEntity> lines, QList<SupplierEntity> suppliers) const;

    XlsxWorkbook build(const QSet<ProductImportColumn>& hiddenColumns, const QList<ProductImportLineEntity>& lines,
                       const QList<SupplierEntity>& suppliers) const;
    static QString fileNameOf(const ProductImportEntity& document);
    QString valueOf(ProductImportColumn column, const ProductImportLineEntity& line, const QHash<QString, QString>& supplierNames) const;

private:
    QString currency_;
    std::shared_ptr<XlsxFileSaver> saver_;
};

}  // namespace tovix::product_import
