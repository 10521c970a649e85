#pragma once

// The products of a spreadsheet export, read by id: only the columns and child rows a sheet row
// is made of, so that exporting the whole catalogue does not hydrate every child table. The
// database thread only copies the stored bytes and numbers into a few flat arrays; the texts are
// made by whoever turns the slice into records, off that thread.

#include "core/database_sqlite/daos/product_search_dao.h"
#include "core/database_sqlite/daos/slice_reads.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovix {

struct ProductExportSlice {
    // A stored text: its UTF-8 bytes in `texts`, or NULL.
    using Text = slice_reads::RawText;
    // Figures the store holds none of are 0, as the sheet shows them.
    struct Stock {
        int shop = -1;  // into `shops`
        double totalMeasurementValue = 0;
        double totalActiveMeasurementValue = 0;
        double totalInactiveMeasurementValue = 0;
    };
    struct Price {
        int shop = -1;
        double retailPrice = 0;
        double supplyPrice = 0;
        double minSupplyPrice = 0;
        double maxSupplyPrice = 0;
        double wholesalePrice = 0;
        double promoPrice = 0;
        // Retail currency for one unit of the currency the supply prices are kept in.
        double supplyRate = 1;
    };
    struct CurrencyPrice {
        int shop = -1;
        double supplyPrice = 0;
        double minSupplyPrice = 0;
        double maxSupplyPrice = 0;
    };
    // Rows [first, first + count) of one of the child arrays.
    struct Range {
        std::size_t first = 0;
        std::size_t count = 0;
    };
    // One product's row; its child rows are ranges of the arrays below, each in stored order.
    struct Product {
        qsizetype id = 0;  // into `ids`
        Text name, sku, barcode, brandName, measurementUnitName;
        Range stocks, prices, currencyPrices, categoryNames, supplierNames;
    };

    QStringList ids;                // as asked for
    std::vector<Product> products;  // in the order of the ids; ids without a product skipped, repeats repeat
    std::vector<Stock> stocks;
    std::vector<Price> prices;
    std::vector<CurrencyPrice> currencyPrices;
    std::vector<Text> categoryNames;
    std::vector<Text> supplierNames;
    std::vector<Text> shops;  // the distinct shop ids the child rows name, NULL included
    slice_reads::RawTexts texts;

    std::string_view utf8(Text t) const { return texts.view(t).value_or(std::string_view()); }
};

struct ProductExportRows {
    // A slice of an export's keys, put in the order its reads seek them in: made before the read,
    // off the database thread.
    struct Request {
        QStringList ids;
        slice_reads::KeyOrder idOrder;
        slice_reads::KeyOrder rowidOrder;  // none: each product is sought by its id
        QList<QStringList> stockShops;
    };
    // The keys [at, at + size); by id only where the keys hold no rowids.
    static Request request(const ProductExportKeys& keys, qsizetype at, qsizetype size);

    // On the database thread. A product is sought by the rowid the search found it at and, where
    // that row is no longer the product (a replacing write gives a new rowid), by its id; one
    // without the stock rows the keys ask for is left out.
    static ProductExportSlice read(sql::Session& s, const Request& request);
};

}  // namespace tovix
