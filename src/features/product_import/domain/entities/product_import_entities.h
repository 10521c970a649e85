#pragma once

// The values every part of the goods receipts passes around: documents, their lines, the rows
// of the draft table, the list's figures and filter, and the fixed enumerations (their value
// names are stored, so their order and spelling are part of the stored format).

#include "core/value/value.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <QSet>

#include <optional>

// Text forms of the value types the shared facility has none for.
[[maybe_unused]] inline QString tovixTextForm(const QDate* d) { return d->toString(Qt::ISODate); }

namespace tovix::product_import {

enum class ProductImportStatus { draft,
                                 accepted,
                                 unknown };
TOVIX_ENUM(ProductImportStatus, draft, accepted, unknown)

// The stored text of a status; `unknown` has none (the empty text matches no document).
QString statusText(ProductImportStatus status);
// "draft" and "accepted" exactly; anything else reads as `unknown`.
ProductImportStatus statusOf(const QString& stored);

enum class ProductImportScanOutcome { added,
                                      unknown,
                                      ambiguous,
                                      refused,
                                      notReceivable };
TOVIX_ENUM(ProductImportScanOutcome, added, unknown, ambiguous, refused, notReceivable)

enum class ProductImportDraftTab { all,
                                   toImport };
TOVIX_ENUM(ProductImportDraftTab, all, toImport)

enum class ProductImportColumn { quantity,
                                 supplyPrice,
                                 markup,
                                 retailPrice,
                                 supplier };
TOVIX_ENUM(ProductImportColumn, quantity, supplyPrice, markup, retailPrice, supplier)

inline constexpr ProductImportColumn kProductImportColumns[] = {ProductImportColumn::quantity, ProductImportColumn::supplyPrice,
                                                                ProductImportColumn::markup, ProductImportColumn::retailPrice,
                                                                ProductImportColumn::supplier};
QString columnName(ProductImportColumn column);
std::optional<ProductImportColumn> columnOf(const QString& name);
[[maybe_unused]] inline QString tovixTextForm(const QSet<ProductImportColumn>* columns) {
    QStringList names;
    for (auto c : kProductImportColumns) {
        if (columns->contains(c)) names << columnName(c);
    }
    return QLatin1Char('{') + names.join(QStringLiteral(", ")) + QLatin1Char('}');
}
// The header key of an optional column, shared by the table, the dialog and the export.
QString columnTitleKey(ProductImportColumn column);

struct ProductImportEntity {
    QString id;
    qint64 number = 0;
    QString shopId;
    QString name;
    ProductImportStatus status = ProductImportStatus::draft;
    QString createdByUserId;
    QString createdByName;
    QDateTime createdAt;
    QDateTime updatedAt;
    std::optional<qint64> serverConfirmedAtMs;
    qint64 localRevision = 0;
    bool operator==(const ProductImportEntity&) const = default;
};
TOVIX_VALUE(ProductImportEntity, id, number, shopId, name, status, createdByUserId, createdByName, createdAt, updatedAt,
            serverConfirmedAtMs, localRevision)

struct ProductImportLineEntity {
    QString id;
    QString productId;
    double measurementValue = 0;
    std::optional<double> supplyPrice;
    std::optional<double> retailPrice;
    std::optional<QString> supplierId;
    QString productName;
    QString sku;
    QString barcode;
    std::optional<QString> measurementUnitId;
    std::optional<QString> measurementUnitName;
    bool operator==(const ProductImportLineEntity&) const = default;
};
TOVIX_VALUE(ProductImportLineEntity, id, productId, measurementValue, supplyPrice, retailPrice, supplierId, productName, sku, barcode,
            measurementUnitId, measurementUnitName)

// A catalogue product seen from the document's shop, with its line when it has one. The
// catalogue fields never describe the line.
struct ProductImportDraftRowEntity {
    QString productId;
    QString name;
    QString sku;
    QString barcode;
    QString imageUrl;
    std::optional<QString> measurementUnitId;
    std::optional<QString> measurementUnitName;
    double stock = 0;
    std::optional<double> supplyPrice;
    std::optional<double> retailPrice;
    std::optional<QString> supplierId;
    std::optional<QString> supplierName;
    std::optional<ProductImportLineEntity> line;
    bool operator==(const ProductImportDraftRowEntity&) const = default;
};
TOVIX_VALUE(ProductImportDraftRowEntity, productId, name, sku, barcode, imageUrl, measurementUnitId, measurementUnitName, stock, supplyPrice,
            retailPrice, supplierId, supplierName, line)

struct ProductImportDraftPageEntity {
    QList<ProductImportDraftRowEntity> rows;
    qint64 total = 0;
    qint64 catalogueTotal = 0;
    bool operator==(const ProductImportDraftPageEntity&) const = default;
};
TOVIX_VALUE(ProductImportDraftPageEntity, rows, total, catalogueTotal)

// A document's figures: lines with a quantity above 0, and over every line the quantity and the
// supply and retail sums, a line without a price adding nothing to that sum.
struct ProductImportTotalsEntity {
    qint64 lineCount = 0;
    double totalQuantity = 0;
    double totalSupplySum = 0;
    double totalRetailSum = 0;
    bool operator==(const ProductImportTotalsEntity&) const = default;
};
TOVIX_VALUE(ProductImportTotalsEntity, lineCount, totalQuantity, totalSupplySum, totalRetailSum)

struct ProductImportSummaryEntity {
    ProductImportEntity document;
    qint64 lineCount = 0;
    double totalQuantity = 0;
    double totalSupplySum = 0;
    double totalRetailSum = 0;
    bool operator==(const ProductImportSummaryEntity&) const = default;
};
TOVIX_VALUE(ProductImportSummaryEntity, document, lineCount, totalQuantity, totalSupplySum, totalRetailSum)

struct ProductImportPageEntity {
    QList<ProductImportSummaryEntity> imports;
    qint64 total = 0;
    bool operator==(const ProductImportPageEntity&) const = default;
};
TOVIX_VALUE(ProductImportPageEntity, imports, total)

struct ProductImportScanEntity {
    ProductImportScanOutcome outcome = ProductImportScanOutcome::unknown;
    QString productName;  // only with `added`
    bool operator==(const ProductImportScanEntity&) const = default;
};
TOVIX_VALUE(ProductImportScanEntity, outcome, productName)

struct ProductImportListFilterEntity {
    QString shopId;
    std::optional<QDate> createdFrom;
    std::optional<QDate> createdTo;  // the whole day is included
    std::optional<double> supplySumFrom;
    std::optional<double> supplySumTo;
    std::optional<ProductImportStatus> status;
    bool operator==(const ProductImportListFilterEntity&) const = default;
};
TOVIX_VALUE(ProductImportListFilterEntity, shopId, createdFrom, createdTo, supplySumFrom, supplySumTo, status)

struct SupplierEntity {
    QString id;
    QString name;
    bool operator==(const SupplierEntity&) const = default;
};
TOVIX_VALUE(SupplierEntity, id, name)

}  // namespace tovix::product_import
