#pragma once

// The products of a spreadsheet export, read by id: only the columns and child rows a sheet row
// is made of, so that exporting the whole catalogue does not hydrate every child table.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tovix {

namespace sql {
class Session;
}

struct ProductExportStock {
    std::optional<QString> shopId;
    std::optional<double> totalMeasurementValue;
    std::optional<double> totalActiveMeasurementValue;
    std::optional<double> totalInactiveMeasurementValue;
};

struct ProductExportPrice {
    std::optional<QString> shopId;
    std::optional<double> retailPrice;
    std::optional<double> supplyPrice;
    std::optional<double> minSupplyPrice;
    std::optional<double> maxSupplyPrice;
    std::optional<double> wholesalePrice;
    std::optional<double> promoPrice;
};

struct ProductExportCurrencyPrice {
    std::optional<QString> shopId;
    std::optional<double> supplyPrice;
    std::optional<double> minSupplyPrice;
    std::optional<double> maxSupplyPrice;
};

// One product's row and child rows as stored, each list in stored order.
struct ProductExportRecord {
    QString id;
    std::optional<QString> name;
    std::optional<QString> sku;
    std::optional<QString> barcode;
    std::optional<QString> brandName;
    std::optional<QString> measurementUnitName;
    QList<std::optional<QString>> categoryNames;
    QList<std::optional<QString>> supplierNames;
    QList<ProductExportStock> shopStocks;
    QList<ProductExportPrice> shopPrices;
    QList<ProductExportCurrencyPrice> currencyPrices;
};

struct ProductExportRows {
    // The records in the order of the ids; ids without a product are skipped, repeats repeat.
    // On the database thread.
    static QList<ProductExportRecord> read(sql::Session& s, const QStringList& ids);
};

}  // namespace tovix
