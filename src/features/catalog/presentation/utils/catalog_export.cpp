/*
 * Turns catalogue records into spreadsheet rows and gets those rows into a file. Table options are
 * first resolved to sheet columns and shop selections; together with the export context these
 * decide whether a record becomes one row or one row for each selected shop. On the streaming path
 * a sheet is opened with its header already written, slices of records are appended as they are
 * read, and the sheet is then saved or encoded. The open sheet keeps a running row number without
 * a lock, so appends must follow one another and be finished before saving. The in-memory workbook
 * goes through the same cell code, so both paths lay out a row alike.
 */
#include "features/catalog/presentation/utils/catalog_export.h"

#include "core/async/async.h"
#include "core/async/pool_sequence.h"
#include "core/localization/translator.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/state_error.h"
#include "features/catalog/domain/repository/catalog_repository.h"


#include <cmath>

namespace tovix::catalog {

namespace {

using C = CatalogTableColumnTypes;
using X = CatalogXlsxColumn;

// One table column can stand for none, one or several sheet columns. The two shop columns open
// into four each, but only in a per-shop export; photo, description and plu have no place in the
// sheet. Both shop lists begin with shopQuantity, so a caller joining them has to drop the repeat,
// as xlsxColumnsOf does.
QList<X> exportColumnsOfType(C type, bool perShop) {
    switch (type) {
    case C::name: return {X::name};
    case C::articule: return {X::articule};
    case C::barcode: return {X::barcode};
    case C::category: return {X::category};
    case C::suppliers: return {X::suppliers};
    case C::quantity: return {X::quantity};
    case C::supplyPrice: return {X::supplyPrice};
    case C::retailPrice: return {X::retailPrice};
    case C::discountPrice: return {X::discountPrice};
    case C::brand: return {X::brand};
    case C::wholesalePrice: return {X::wholesalePrice};
    case C::supplyPriceUSD: return {X::supplyPriceUsd};
    case C::retailPriceUSD: return {X::retailPriceUsd};
    case C::shopsInRetail:
        if (!perShop) return {};
        return {X::shopQuantity, X::shopSupplyPrice, X::shopRetailPrice, X::shopWholesalePrice};
    case C::shopsInSupply:
        if (!perShop) return {};
        return {X::shopQuantity, X::shopSupplyPriceUsd, X::shopRetailPriceUsd, X::shopWholesalePriceUsd};
    case C::photo:
    case C::description:
    case C::plu: return {};
    }
    // Reached only by a value outside the enumerators; the switch has no default.
    return {};
}

// Without a permitted set every record passes, even one with no shop id. With a set, a record
// without a shop id is left out, and an empty set lets nothing through.
bool permits(const CatalogExportContext& c, const std::optional<QString>& shopId) {
    return !c.permittedShops || (shopId && c.permittedShops->contains(*shopId));
}

// Filtered once per record, so the price columns in xlsxProduct all work from the same shops.
QList<CatalogExportPriceEntity> permittedPrices(const CatalogExportProductEntity& r, const CatalogExportContext& c) {
    if (!c.permittedShops) return r.prices;
    QList<CatalogExportPriceEntity> out;
    for (const auto& p : r.prices) {
        if (permits(c, p.shopId)) out.push_back(p);
    }
    return out;
}

// Adds up one figure per permitted shop, chosen by the tab: with active quantities 3 and 4 in two
// permitted shops, a tab other than all and noneActive gives 7. No measurements, or none
// permitted, gives 0.
double aggregateQuantity(const CatalogExportProductEntity& r, const CatalogExportContext& c) {
    double sum = 0;
    for (const auto& m : r.measurements) {
        if (!permits(c, m.shopId)) continue;
        // The figure the tab's rows show.
        sum += c.quantityTab == ProductQuantityTab::all          ? m.totalQuantity
               : c.quantityTab == ProductQuantityTab::noneActive ? m.inactiveQuantity
                                                                 : m.activeQuantity;
    }
    return sum;
}

// The lowest-price rule fed one value at a time: a row's figures need no list each.
class Lowest {
public:
    void operator<<(double v) {
        // Zero means "no price" and is never stored, so it cannot win as the lowest: 0, 7, 5 gives
        // 5. Only when nothing but zeros, or nothing at all, was fed does value() fall back to 0.
        if (v != 0 && (!lowest_ || v < *lowest_)) lowest_ = v;
    }
    double value() const { return lowest_.value_or(0); }

private:
    std::optional<double> lowest_;
};

// In the company currency, whatever currency a price keeps its supply figures in.
double localSupplyPrice(const QList<CatalogExportPriceEntity>& prices, double rate) {
    Lowest lowest;
    for (const auto& p : prices) {
        // Without a second currency in play, both ends of the supply range are fed, since a
        // minimum of 0 is skipped and the maximum then stands in. supplyRate brings each figure to
        // the company currency: 2 kept at a supplyRate of 12500 counts as 25000.
        if (rate == 1 || p.currencyPrices.isEmpty()) {
            lowest << p.minSupplyPrice * p.supplyRate;
            lowest << p.maxSupplyPrice * p.supplyRate;
        } else {
            lowest << p.supplyPrice * p.supplyRate;
        }
    }
    return lowest.value();
}

// Counterpart of localSupplyPrice for the USD column: the figures are taken as stored, with no
// supplyRate applied, and from the first currency entry when there is one and the rate is not 1.
double usdSupplyPrice(const QList<CatalogExportPriceEntity>& prices, double rate) {
    Lowest lowest;
    for (const auto& p : prices) {
        if (rate == 1 || p.currencyPrices.isEmpty()) {
            lowest << p.minSupplyPrice;
            lowest << p.maxSupplyPrice;
        } else {
            lowest << p.currencyPrices.first().minSupplyPrice;
            lowest << p.currencyPrices.first().maxSupplyPrice;
        }
    }
    return lowest.value();
}

// Covers the columns whose figure comes from a single expression on each price; zeros are skipped
// by the same rule as in the supply prices.
template <class Get>
double lowestOf(const QList<CatalogExportPriceEntity>& prices, Get get) {
    Lowest lowest;
    for (const auto& p : prices) lowest << get(p);
    return lowest.value();
}

// The row's texts and the aggregated figures of the value columns.
XlsxProductEntity xlsxProduct(const CatalogExportProductEntity& r, const CatalogExportContext& c) {
    XlsxProductEntity row;
    row.name = r.name;
    row.article = r.article;
    row.barcode = r.barcode;
    row.categoryNames = r.categoryNames;
    row.supplierNames = r.supplierNames;
    row.brand = r.brand;
    row.unitName = r.unitName;
    // valueColumns holds the enum values as ints, hence the cast. A column not asked for is never
    // set on the row, which also saves its pass over the prices.
    const auto wanted = [&c](C type) { return c.valueColumns.contains(int(type)); };
    const QList<CatalogExportPriceEntity> prices = permittedPrices(r, c);
    if (wanted(C::quantity)) row.set(X::quantity, aggregateQuantity(r, c));
    if (wanted(C::supplyPrice)) row.set(X::supplyPrice, localSupplyPrice(prices, c.rate));
    if (wanted(C::supplyPriceUSD)) row.set(X::supplyPriceUsd, usdSupplyPrice(prices, c.rate));
    if (wanted(C::retailPrice)) row.set(X::retailPrice, lowestOf(prices, [](const auto& p) { return p.retailPrice; }));
    if (wanted(C::retailPriceUSD)) {
        const double rate = c.rate;
        row.set(X::retailPriceUsd, lowestOf(prices, [rate](const auto& p) { return p.retailPrice / rate; }));
    }
    if (wanted(C::wholesalePrice)) row.set(X::wholesalePrice, lowestOf(prices, [](const auto& p) { return p.wholesalePrice; }));
    // Like the other prices, only the shops that count for the user.
    if (wanted(C::discountPrice)) row.set(X::discountPrice, lowestOf(prices, [](const auto& p) { return p.promoPrice; }));
    return row;
}

// An invalid or null value becomes empty text, the three listed number types go through
// formatNumber, and anything else is shown as its own string.
QString cellTextOf(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return {};
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong) {
        return formatNumber(value.toDouble());
    }
    return value.toString();
}

}  // namespace

const QList<CatalogTableColumnTypes>& defaultExportColumnTypes() { return allCatalogColumnTypes(); }

// With a rate of 0 or 1 there is no separate second currency to show, so the two USD columns drop
// out; the other types are available at any rate.
bool isCatalogXlsxCurrencyColumnAvailable(CatalogTableColumnTypes type, double rate) {
    if (rate != 0 && rate != 1) return true;
    return type != C::supplyPriceUSD && type != C::retailPriceUSD;
}

QList<CatalogXlsxColumn> xlsxColumnsOf(const QList<TableSettingOption>& options, double rate, bool perShop) {
    QList<C> types;
    // An empty list means no saved layout and brings in the defaults, filtered by rate. A list
    // with entries is followed as it is, by selection alone, so one with nothing selected gives no
    // columns.
    if (options.isEmpty()) {
        for (C t : defaultExportColumnTypes()) {
            if (isCatalogXlsxCurrencyColumnAvailable(t, rate)) types << t;
        }
    } else {
        for (const auto& o : options) {
            if (o.isSelected) types << o.type;
        }
    }
    QList<X> out;
    for (C t : types) {
        for (X x : exportColumnsOfType(t, perShop)) {
            // Keeps the first occurrence, so the order follows the table. With both shop columns
            // selected, shopQuantity appears once and seven columns come out instead of eight.
            if (!out.contains(x)) out << x;
        }
    }
    return out;
}

// Folds the per-shop options into one entry per shop, in order of first appearance, which is also
// the order of a product's rows in productsPerShop.
QList<CatalogShopSelection> xlsxShopSelectionsOf(const QList<TableSettingOption>& options) {
    QList<CatalogShopSelection> out;
    for (const auto& o : options) {
        if (!o.isSelected || !isPerShopColumn(o.type)) continue;
        auto it = std::find_if(out.begin(), out.end(), [&o](const CatalogShopSelection& s) { return s.shopId == o.id; });
        // The iterator is taken from insert, because growing the list can invalidate the old one.
        // A shop with both its retail and supply options selected ends up as one entry with both
        // flags set, not as two rows.
        if (it == out.end()) it = out.insert(out.end(), CatalogShopSelection{false, o.id, false});
        if (o.type == C::shopsInRetail) it->retail = true;
        if (o.type == C::shopsInSupply) it->supply = true;
    }
    return out;
}

double lowestPrice(const QList<double>& values) {
    Lowest lowest;
    for (double v : values) lowest << v;
    return lowest.value();
}

QList<XlsxProductEntity> productsAcrossShops(const QList<CatalogExportProductEntity>& records, const CatalogExportContext& context) {
    QList<XlsxProductEntity> rows;
    rows.reserve(records.size());
    for (const auto& r : records) rows.push_back(xlsxProduct(r, context));
    return rows;
}

QList<XlsxProductEntity> productsPerShop(const QList<CatalogExportProductEntity>& records, const QList<CatalogShopSelection>& selections,
                                         const QList<ShopEntity>& shops, const CatalogExportContext& context) {
    QList<XlsxProductEntity> rows;
    const double rate = context.rate;
    for (const auto& r : records) {
        // The texts and aggregated figures are the same for all of a product's rows, so they are
        // computed once and copied for each shop.
        const XlsxProductEntity base = xlsxProduct(r, context);
        for (const auto& selection : selections) {
            const auto shop = std::find_if(shops.begin(), shops.end(), [&](const ShopEntity& s) { return s.id == selection.shopId; });
            // A selection whose shop is not in the list gives no row, as there is no name to show
            // for it.
            if (shop == shops.end()) continue;
            XlsxProductEntity row = base;
            row.shopName = shop->name.value_or(QString());
            const auto measurement = std::find_if(r.measurements.begin(), r.measurements.end(),
                                                  [&](const CatalogExportMeasurementEntity& m) { return m.shopId == selection.shopId; });
            const auto price = std::find_if(r.prices.begin(), r.prices.end(),
                                            [&](const CatalogExportPriceEntity& p) { return p.shopId == selection.shopId; });
            const bool hasPrice = price != r.prices.end();
            // A shop without a measurement shows 0 here, not an empty cell. totalQuantity is used
            // whatever the tab, unlike the aggregated quantity column.
            row.set(X::shopQuantity, measurement != r.measurements.end() ? measurement->totalQuantity : 0);
            if (selection.retail) {
                row.set(X::shopSupplyPrice, hasPrice ? price->supplyPrice * price->supplyRate : 0);
                row.set(X::shopRetailPrice, hasPrice ? price->retailPrice : 0);
                row.set(X::shopWholesalePrice, hasPrice ? price->wholesalePrice : 0);
            }
            if (selection.supply) {
                const bool hasCurrency = hasPrice && !price->currencyPrices.isEmpty();
                // A supply price kept in another currency is in it already.
                const double kept = !hasPrice ? 0 : price->supplyRate != 1 ? price->supplyPrice
                                                                           : price->supplyPrice / rate;
                // The first currency entry wins over the computed figure. Without one, at a rate
                // of 12500, a price of 25000 with supplyRate 1 gives 2, and a price of 2 with
                // supplyRate 12500 stays 2.
                row.set(X::shopSupplyPriceUsd, hasCurrency ? price->currencyPrices.first().supplyPrice : kept);
                // The brackets make a missing price 0 before the division.
                row.set(X::shopRetailPriceUsd, (hasPrice ? price->retailPrice : 0) / rate);
                row.set(X::shopWholesalePriceUsd, (hasPrice ? price->wholesalePrice : 0) / rate);
            }
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

// The saver is needed by saveSheet alone; opening, appending and encoding a sheet work without
// one.
GenerateXlsxForCatalogTable::GenerateXlsxForCatalogTable(std::shared_ptr<XlsxFileSaver> saver) : saver_(std::move(saver)) {}

// The order here must match rowCells: number, shop name if per shop, the chosen columns, unit
// last. A change to one without the other puts values under the wrong header.
QStringList GenerateXlsxForCatalogTable::headers(const QList<CatalogXlsxColumn>& columns, bool perShop) {
    QStringList out{tr(QStringLiteral("CATALOG_XLSX_NUMBER"))};
    if (perShop) out << tr(QStringLiteral("CATALOG_XLSX_SHOP"));
    for (X c : columns) out << tr(catalogXlsxHeaderKey(c));
    out << tr(QStringLiteral("CATALOG_XLSX_MEASUREMENT_UNIT"));
    return out;
}

QList<XlsxCell> GenerateXlsxForCatalogTable::rowCells(const XlsxProductEntity& r, qsizetype number, const QList<CatalogXlsxColumn>& columns,
                                                      bool perShop) {
    const auto textOf = [](const std::optional<QString>& t) { return t.value_or(QString()); };
    QList<XlsxCell> cells;
    // Three more than the columns: the number, the shop name and the unit.
    cells.reserve(columns.size() + 3);
    cells.push_back(XlsxCell(cellTextOf(double(number))));  // the first product row shows 0
    if (perShop) cells.push_back(XlsxCell(r.shopName));
    for (X c : columns) {
        switch (c) {
        case X::name: cells.push_back(XlsxCell(r.name)); break;
        case X::articule: cells.push_back(XlsxCell(textOf(r.article))); break;
        case X::barcode: cells.push_back(XlsxCell(textOf(r.barcode))); break;
        case X::category: cells.push_back(XlsxCell(r.categoryNames)); break;
        case X::suppliers: cells.push_back(XlsxCell(r.supplierNames)); break;
        case X::brand: cells.push_back(XlsxCell(textOf(r.brand))); break;
        default: {
            // The remaining columns hold numbers. One with no value becomes an empty cell, so it
            // can be told from a real 0.
            const auto v = r.valueOf(c);
            cells.push_back(XlsxCell(v ? formatNumber(*v) : QString()));
        }
        }
    }
    cells.push_back(XlsxCell(textOf(r.unitName)));
    return cells;
}

namespace {

QList<XlsxCell> headerCells(const QStringList& headerTexts) {
    QList<XlsxCell> header;
    for (const auto& h : headerTexts) header.push_back(XlsxCell(h, true));
    return header;
}

// The sheet written straight into the file.
class WrittenCatalogSheet final : public CatalogXlsxSheet {
public:
    WrittenCatalogSheet(QList<CatalogXlsxColumn> columns, bool perShop, const QStringList& headerTexts)
        : writer(std::make_shared<XlsxWriter>()), columns_(std::move(columns)), perShop_(perShop) {
        writer->addSheet(QStringLiteral("Catalog"));
        // Written in the constructor, so the header comes before any row that append() can add.
        writer->appendRow(headerCells(headerTexts));
    }
    void append(const QList<XlsxProductEntity>& rows) override {
        // next_ carries on between calls: after a first slice of 100 rows, numbered 0 to 99, the
        // second starts at 100. It is a plain counter, so two appends must not overlap.
        for (const auto& row : rows) writer->appendRow(GenerateXlsxForCatalogTable::rowCells(row, next_++, columns_, perShop_));
    }

    // Shared, so that saveSheet can hand the same writer to the saver; public because only this
    // file can see the class.
    const std::shared_ptr<XlsxWriter> writer;

private:
    const QList<CatalogXlsxColumn> columns_;
    const bool perShop_;
    qsizetype next_ = 0;
};

}  // namespace

// The whole sheet in memory, for callers that want a workbook and not a file. It takes translated
// header texts, so it can run away from the UI thread.
XlsxWorkbook GenerateXlsxForCatalogTable::buildWorkbook(const QList<XlsxProductEntity>& rows, const QList<CatalogXlsxColumn>& columns,
                                                        bool perShop, const QStringList& headerTexts) {
    XlsxWorkbook book;
    XlsxSheet& sheet = book.addSheet(QStringLiteral("Catalog"));
    sheet.appendRow(headerCells(headerTexts));
    sheet.rows.reserve(rows.size() + 1);
    for (qsizetype i = 0; i < rows.size(); ++i) sheet.appendRow(rowCells(rows.at(i), i, columns, perShop));
    return book;
}

std::shared_ptr<CatalogXlsxSheet> GenerateXlsxForCatalogTable::openSheet(const QList<CatalogXlsxColumn>& columns, bool perShop) const {
    return std::make_shared<WrittenCatalogSheet>(columns, perShop, headers(columns, perShop));
}

QCoro::Task<std::optional<QString>> GenerateXlsxForCatalogTable::saveSheet(std::shared_ptr<CatalogXlsxSheet> sheet) {
    // Only sheets made by openSheet() here carry a writer. A null sheet or another implementation
    // fails the cast, so a subclass that overrides openSheet() with its own sheet type must
    // override saveSheet() too. As this is a coroutine, the error reaches the caller when it
    // awaits the task.
    auto written = std::dynamic_pointer_cast<WrittenCatalogSheet>(sheet);
    if (!written) throw StateError("not a sheet of this export");
    if (!saver_) throw StateError("no spreadsheet saver");
    auto saving = saver_->save(written->writer, QStringLiteral("Catalog"));
    co_return co_await std::move(saving);
}

QByteArray GenerateXlsxForCatalogTable::encodeSheet(const std::shared_ptr<CatalogXlsxSheet>& sheet) {
    const auto written = std::dynamic_pointer_cast<WrittenCatalogSheet>(sheet);
    return written ? written->writer->finish() : QByteArray();
}

// The sheet has to be opened with perShop matching this choice: with selections but perShop false,
// the rows of one product would stand there without their shop names.
QList<XlsxProductEntity> CatalogRowShape::rowsOf(const QList<CatalogExportProductEntity>& records) const {
    return selections.isEmpty() ? productsAcrossShops(records, context) : productsPerShop(records, selections, shops, context);
}

namespace {

// The slices' rows are written one slice after another, each while the next slice is read.
struct ExportPipeline {
    CatalogRowShape shape;
    std::shared_ptr<CatalogXlsxSheet> sheet;
    async::PoolSequence writes;
};

QCoro::Task<void> writeSlice(std::shared_ptr<ExportPipeline> p, QList<CatalogExportProductEntity> slice) {
    // Both turning records into rows and appending them happen in the pool job. The job holds the
    // pipeline, so the sheet and shape live until it has run, and the sequence keeps slices in
    // order, which the row numbering depends on.
    auto adding = p->writes.add([p, slice = std::move(slice)] { p->sheet->append(p->shape.rowsOf(slice)); });
    co_await std::move(adding);
}

}  // namespace

QCoro::Task<void> writeCatalogExport(std::shared_ptr<CatalogRepository> repository, CatalogSearchFilter filter, CatalogRowShape shape,
                                     std::shared_ptr<CatalogXlsxSheet> sheet) {
    // Shared between the read callback and the queued writes, which can each need it after the
    // other is done.
    auto pipeline = std::make_shared<ExportPipeline>(ExportPipeline{std::move(shape), std::move(sheet), {}});
    auto reading = repository->downloadTableSlices(std::move(filter), [pipeline](QList<CatalogExportProductEntity> slice) {
        return writeSlice(pipeline, std::move(slice));
    });
    // Waiting for the read alone could return with the last slices still queued, and a save after
    // that would miss their rows.
    auto finishing = async::awaitReadThenWrites(std::move(reading), pipeline->writes);
    co_await std::move(finishing);
}

QCoro::Task<XlsxWorkbook> GenerateXlsxForCatalogTable::generateExcel(QList<XlsxProductEntity> rows, QList<CatalogXlsxColumn> columns,
                                                                     bool perShop) const {
    // Header texts are translated here, on the UI thread; the rest is built on a pool thread.
    QStringList texts = headers(columns, perShop);
    auto build = [rows = std::move(rows), columns = std::move(columns), perShop, texts = std::move(texts)] {
        return buildWorkbook(rows, columns, perShop, texts);
    };
    auto building = async::runInPool(std::move(build));
    co_return co_await std::move(building);
}

QCoro::Task<std::optional<QString>> GenerateXlsxForCatalogTable::generateAndDownloadExcel(QList<XlsxProductEntity> rows,
                                                                                          QList<CatalogXlsxColumn> columns, bool perShop) {
    // The sheet keeps its own copy of the columns, so the pool job needs only the rows and the
    // sheet.
    std::shared_ptr<CatalogXlsxSheet> sheet = openSheet(columns, perShop);
    auto building = async::runInPool([sheet, rows = std::move(rows)] { sheet->append(rows); });
    // Every row has to be in before the save starts; an error while appending is thrown here and
    // nothing is saved.
    co_await std::move(building);
    auto saving = saveSheet(std::move(sheet));
    co_return co_await std::move(saving);
}

}  // namespace tovix::catalog
