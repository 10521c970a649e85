#pragma once

// What each cell of the catalogue's product table says, from the product as the page's query
// read it: stock summed over the shops that count, price ranges, the per-shop figures.

#include "features/catalog/domain/entities/catalog_entities.h"
#include "features/catalog/domain/entities/catalog_product_entity.h"

#include <QSet>
#include <QStringList>

#include <optional>

namespace tovix::catalog {

// One shown column: its kind and, for a per-shop column, the shop id.
struct ProductTableColumn {
    CatalogTableColumnTypes type = CatalogTableColumnTypes::name;
    QString shopId;
    QString title;
    bool operator==(const ProductTableColumn&) const = default;
};

// What a cell may show besides the row: who may see what and in which currency.
struct ProductTableContext {
    bool showSupplyPrice = false;
    // None: every shop's figures count; else only these shops'.
    std::optional<QSet<QString>> permittedShops;
    double currencyRate = 1;
    QString retailCurrency = QStringLiteral("UZS");
    QString supplyCurrency = QStringLiteral("USD");
    // The stock tab of the shown page: the all tab sums the whole stock, the inactive tab the
    // inactive stock, the others the stock on hand, each the figure its tab adds up.
    int productsTab = 0;
    bool operator==(const ProductTableContext&) const = default;
};

inline constexpr int kAllStockTab = 0;
inline constexpr int kInactiveStockTab = 2;

// The columns on show: the selected options, without the per-shop ones unless shown by shops
// and without the supply prices unless permitted; on the scales tab the PLU comes last.
QList<ProductTableColumn> productTableColumnsOf(const QList<TableSettingOption>& options, bool showByShops, bool showSupplyPrice,
                                                bool scalesTab);

// The text of one cell; a per-shop cell has its four lines (stock, supply, retail, wholesale)
// joined by "\n".
QString productCellText(const CatalogProductEntity& product, const ProductTableColumn& column, const ProductTableContext& context);

// How a cell's text is drawn.
enum class ProductCellTone { normal,
                             link,
                             muted,
                             placeholder,
                             negative };
ProductCellTone productCellTone(const CatalogProductEntity& product, CatalogTableColumnTypes type, const QString& text);

// A column's width, which is also its least width.
int catalogColumnWidth(CatalogTableColumnTypes type);

// The empty text with no value, the value with one, else "min - max".
QString catalogRangeText(QList<double> values);

}  // namespace tovix::catalog
