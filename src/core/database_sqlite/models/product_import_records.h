#pragma once

// What the goods-receipt pages read: the draft page beside the catalogue, and the document list
// with per-document totals.

#include "core/database_sqlite/models/company_currency_snapshot.h"
#include "core/database_sqlite/models/product_snapshot.h"
#include "core/database_sqlite/tables/product_import_item_table.h"
#include "core/database_sqlite/tables/product_import_table.h"

#include <QList>

#include <optional>

namespace tovix {

struct ProductImportDraftRowRecord {
    std::optional<ProductImportItemTableData> line;
    std::optional<ProductSnapshot> product;
    bool operator==(const ProductImportDraftRowRecord&) const = default;
};

struct ProductImportDraftPageRecord {
    qint64 catalogueTotal = 0;
    QList<ProductImportDraftRowRecord> rows;
    qint64 total = 0;
    // The company's exchange rates as the page was read: its supply prices come at them.
    QList<CurrencyRateSnapshot> rates;
    bool operator==(const ProductImportDraftPageRecord&) const = default;
};

// The figures of a document's lines: lines with a quantity above 0, and over every line the
// quantity and the supply and retail sums (a line without a price adds nothing to its sum).
struct ProductImportTotalsRecord {
    qint64 lineCount = 0;
    double totalQuantity = 0.0;
    double totalSupplySum = 0.0;
    double totalRetailSum = 0.0;
    bool operator==(const ProductImportTotalsRecord&) const = default;
};

struct ProductImportSummaryRecord {
    ProductImportTableData document;
    qint64 lineCount = 0;
    double totalQuantity = 0.0;
    double totalSupplySum = 0.0;
    double totalRetailSum = 0.0;
    bool operator==(const ProductImportSummaryRecord&) const = default;
};

struct ProductImportPageRecord {
    QList<ProductImportSummaryRecord> rows;
    qint64 total = 0;
    bool operator==(const ProductImportPageRecord&) const = default;
};

}  // namespace tovix
