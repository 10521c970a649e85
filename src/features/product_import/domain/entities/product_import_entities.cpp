/*
 * Converts the receipt enumerations to and from stored text, and columns to their header keys.
 * Reading is the tolerant direction: unrecognised text becomes `unknown` or an empty optional,
 * never an error.
 */
#include "features/product_import/domain/entities/product_import_entities.h"

namespace tovix::product_import {

QString statusText(ProductImportStatus status) {
    switch (status) {
    case ProductImportStatus::draft: return QStringLiteral("draft");
    case ProductImportStatus::accepted: return QStringLiteral("accepted");
    // No `default` label, so compilers that check switches over enums can point out a newly added
    // status. `unknown` falls through to the empty text, which `statusOf` reads back as `unknown`.
    case ProductImportStatus::unknown: break;
    }
    return {};
}

ProductImportStatus statusOf(const QString& stored) {
    if (stored == QLatin1String("draft")) return ProductImportStatus::draft;
    if (stored == QLatin1String("accepted")) return ProductImportStatus::accepted;
    return ProductImportStatus::unknown;
}

QString columnName(ProductImportColumn column) {
    const auto name = enumName(column);
    // The length is passed explicitly, so the name need not end in a zero byte.
    return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

std::optional<ProductImportColumn> columnOf(const QString& name) {
    // Searches by comparing with `columnName`, so both directions share one spelling; a column
    // missing from the array could be written but not read back.
    for (auto c : kProductImportColumns) {
        if (columnName(c) == name) return c;
    }
    return std::nullopt;
}

QString columnTitleKey(ProductImportColumn column) {
    switch (column) {
    case ProductImportColumn::quantity: return QStringLiteral("PRODUCT_IMPORT_COLUMN_TO_IMPORT");
    case ProductImportColumn::supplyPrice: return QStringLiteral("PRODUCT_IMPORT_COLUMN_SUPPLY_PRICE");
    case ProductImportColumn::markup: return QStringLiteral("PRODUCT_IMPORT_COLUMN_MARKUP");
    case ProductImportColumn::retailPrice: return QStringLiteral("PRODUCT_IMPORT_COLUMN_RETAIL_PRICE");
    case ProductImportColumn::supplier: return QStringLiteral("PRODUCT_IMPORT_COLUMN_SUPPLIER");
    }
    return {};
}

}  // namespace tovix::product_import
