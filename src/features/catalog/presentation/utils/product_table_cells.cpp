/*
 * Turns a catalogue product into the texts, tones and columns of the product table. The column
 * list comes from the selected options, and each cell's text is then worked out from the row and a
 * context holding the permitted shops, the currencies, the rate and the stock tab. Price cells
 * first gather distinct values over the shops that count and then shorten them to one value or a
 * range, while per-shop cells look up a single shop. The tone is chosen afterwards and for some
 * columns depends on the finished text, so the markers for a missing value must stay the same in
 * both places.
 */
#include "features/catalog/presentation/utils/product_table_cells.h"

#include "core/database_sqlite/models/product_type_ids.h"
#include "core/localization/translator.h"
#include "core/utils/extensions/format_number.h"

#include <QTextDocumentFragment>

#include <algorithm>

namespace tovix::catalog {

namespace {

using C = CatalogTableColumnTypes;
using Price = catalog_product_entity::CatalogProductShopPriceEntity;
using Stock = catalog_product_entity::CatalogProductShopStockEntity;

// Serves both as the text of an empty cell and as the separator between the two ends of a range;
// productCellTone also compares against it.
const QString kCellNone = QStringLiteral(" - ");

bool isServiceProduct(const CatalogProductEntity& p) { return p.productTypeId == QLatin1String(kProductTypeService); }

// Once a set of permitted shops is given, an entry without a shop id does not count.
bool countsForTable(const ProductTableContext& c, const std::optional<QString>& shopId) {
    return !c.permittedShops || (shopId && c.permittedShops->contains(*shopId));
}

// A rate of 0 is read as 1, so the conversions below can divide by the result.
double tableRateOf(const ProductTableContext& c) { return c.currencyRate == 0 ? 1 : c.currencyRate; }

QString withCurrencyCode(const QString& text, const QString& currency) { return text + QLatin1Char(' ') + currency; }

// A missing unit, a missing short name and an empty short name all fall back to the translated
// word for pieces.
QString tableUnitOf(const CatalogProductEntity& p) {
    if (p.measurementUnit && p.measurementUnit->shortName && !p.measurementUnit->shortName->isEmpty()) return *p.measurementUnit->shortName;
    return tovix::tr(QStringLiteral("CATALOG_UNIT_PIECES"));
}

// Zero stands for a price that was not set. Left in, it would become the lower end of a range: 0,
// 500 and 700 must read as 500 to 700, not 0 to 700.
QList<double> nonZeroValues(QList<double> values) {
    values.removeIf([](double v) { return v == 0; });
    return values;
}

// Keeps first-seen order and compares doubles exactly, so two prices are one only when they are
// identical.
void addDistinctValue(QList<double>& set, double value) {
    if (!set.contains(value)) set.push_back(value);
}

// A shop's supply figure in the retail currency, and in the supply currency: a price is kept in
// the currency it was typed in, the retail one when it names none.
bool tableKeptInSupplyCurrency(const Price& price, const ProductTableContext& c) {
    // A price that names some third currency is treated like a retail one, as only the context's
    // supply currency counts as foreign.
    const QString kept = price.supplyCurrency.value_or(QString());
    return !kept.isEmpty() && kept != c.retailCurrency && kept == c.supplyCurrency;
}
// At a rate of 12500, a price of 2 kept in the supply currency becomes 25000, and one of 25000
// kept in the retail currency stays as it is.
double tableSupplyInRetail(const Price& price, double value, const ProductTableContext& c) {
    return tableKeptInSupplyCurrency(price, c) ? value * tableRateOf(c) : value;
}
// The reverse of tableSupplyInRetail: at 12500 a retail-currency 25000 becomes 2, and a price
// already kept in the supply currency is not divided again.
double tableSupplyInSupplyCurrency(const Price& price, double value, const ProductTableContext& c) {
    return tableKeptInSupplyCurrency(price, c) ? value : value / tableRateOf(c);
}

// The supply, foreign-supply, retail and wholesale prices over the shops that count.
struct PriceSets {
    QList<double> supply, foreignSupply, retail, wholesale;

    // Absent prices enter the sets as 0, so a reader that wants only set prices has to pass the
    // set through nonZeroValues first.
    PriceSets(const CatalogProductEntity& p, const ProductTableContext& c) {
        const double rate = tableRateOf(c);
        for (const Price& price : p.shopPrices) {
            if (!countsForTable(c, price.shopId)) continue;
            // Without a separate currency, or without stored currency prices, both supply sets
            // come from the same bounds. Otherwise the retail-currency set gets the single supply
            // price and the foreign set gets the bounds of the first currency entry, so the two
            // may differ in size.
            if (rate == 1 || price.currencyPrices.isEmpty()) {
                // A price made here has no range yet: its own supply price is the range.
                for (double v : {price.minSupplyPrice.value_or(price.supplyPrice.value_or(0)), price.maxSupplyPrice.value_or(price.supplyPrice.value_or(0))}) {
                    addDistinctValue(supply, tableSupplyInRetail(price, v, c));
                    addDistinctValue(foreignSupply, rate == 1 ? v : tableSupplyInSupplyCurrency(price, v, c));
                }
            } else {
                addDistinctValue(supply, tableSupplyInRetail(price, price.supplyPrice.value_or(0), c));
                addDistinctValue(foreignSupply, price.currencyPrices.first().minSupplyPrice.value_or(0));
                addDistinctValue(foreignSupply, price.currencyPrices.first().maxSupplyPrice.value_or(0));
            }
            addDistinctValue(retail, price.retailPrice.value_or(0));
            addDistinctValue(wholesale, price.wholesalePrice.value_or(0));
        }
    }
};

QString quantityText(const CatalogProductEntity& p, const ProductTableContext& c) {
    // A service has no stock. This lone dash without a unit is also what productCellTone uses to
    // tell it from a negative quantity.
    if (isServiceProduct(p)) return QStringLiteral("-");
    // The field to add up is picked once as a pointer to member, and a tab that is neither the all
    // nor the inactive one uses the active stock.
    const auto figure = c.productsTab == kAllStockTab        ? &Stock::totalMeasurementValue
                        : c.productsTab == kInactiveStockTab ? &Stock::totalInactiveMeasurementValue
                                                             : &Stock::totalActiveMeasurementValue;
    double sum = 0;
    for (const Stock& stock : p.shopMeasurementValues) {
        if (!countsForTable(c, stock.shopId)) continue;
        sum += (stock.*figure).value_or(0);
    }
    return formatNumber(sum) + QLatin1Char(' ') + tableUnitOf(p);
}

// Zeros are removed before dividing, and with nothing left the text is that of 0 instead of an
// empty one. The set holds distinct values, so two or more make a true range: 125000 and 250000 at
// 12500 give 10 and 20.
QString retailInSupplyCurrency(const QList<double>& retail, double rate) {
    const QList<double> values = nonZeroValues(retail);
    if (values.size() < 2) return formatNumber((values.isEmpty() ? 0 : values.first()) / rate);
    const auto [min, max] = std::minmax_element(values.begin(), values.end());
    return formatNumber(*min / rate) + kCellNone + formatNumber(*max / rate);
}

QString discountText(const CatalogProductEntity& p, const ProductTableContext& c) {
    QList<double> promos;
    // Only promotion prices above zero are collected; without one the cell shows the empty marker
    // and no currency.
    for (const Price& price : p.shopPrices) {
        if (price.promoPrice.value_or(0) > 0) addDistinctValue(promos, *price.promoPrice);
    }
    if (promos.isEmpty()) return kCellNone;
    return withCurrencyCode(catalogRangeText(promos), c.retailCurrency);
}

// The four lines of a shop's column: stock, supply, retail and wholesale, in the column's
// currency. The shop is picked by id, whatever the shops that count.
QString perShopText(const CatalogProductEntity& p, const QString& shopId, bool inSupplyCurrency, const ProductTableContext& c) {
    const auto priceIt = std::find_if(p.shopPrices.begin(), p.shopPrices.end(), [&](const Price& x) { return x.shopId == shopId; });
    const auto stockIt =
        std::find_if(p.shopMeasurementValues.begin(), p.shopMeasurementValues.end(), [&](const Stock& x) { return x.shopId == shopId; });
    // Null when the product has no entry for this shop, in which case its figures show as 0. Both
    // pointers refer into the product and hold only as long as it does.
    const Price* price = priceIt == p.shopPrices.end() ? nullptr : &*priceIt;
    const Stock* stock = stockIt == p.shopMeasurementValues.end() ? nullptr : &*stockIt;
    // For the retail column the divisor is 1, so one formula below serves both currencies.
    const double rate = inSupplyCurrency ? tableRateOf(c) : 1;
    const QString& currency = inSupplyCurrency ? c.supplyCurrency : c.retailCurrency;
    // Reads one price field by pointer to member, giving 0 both for a missing entry and for an
    // unset field.
    const auto value = [price](std::optional<double> Price::*field) { return price ? (price->*field).value_or(0) : 0.0; };

    // This line shows the total stock whatever tab is open, unlike quantityText.
    const QString stockLine = isServiceProduct(p) ? QStringLiteral("-")
                                                  : formatNumber(stock ? stock->totalMeasurementValue.value_or(0) : 0) + QLatin1Char(' ') + tableUnitOf(p);
    // A hidden supply price and a service's still take up their line, so wholesale is the fourth
    // line in each row.
    QString supplyLine = kCellNone;
    if (!isServiceProduct(p) && c.showSupplyPrice) {
        const double kept = value(&Price::supplyPrice);
        double supply = !price ? 0 : inSupplyCurrency ? tableSupplyInSupplyCurrency(*price, kept, c)
                                                      : tableSupplyInRetail(*price, kept, c);
        // A supply price stored for the currency takes precedence over the converted one, as
        // conversion depends on today's rate in the context.
        if (inSupplyCurrency && price && !price->currencyPrices.isEmpty()) supply = price->currencyPrices.first().supplyPrice.value_or(0);
        supplyLine = withCurrencyCode(formatNumber(supply), currency);
    }
    return QStringList{stockLine, supplyLine, withCurrencyCode(formatNumber(value(&Price::retailPrice) / rate), currency),
                       withCurrencyCode(formatNumber(value(&Price::wholesalePrice) / rate), currency)}
        .join(QLatin1Char('\n'));
}

QString joinedOrNone(const QStringList& names, const QString& none) { return names.isEmpty() ? none : names.join(QStringLiteral(", ")); }

}  // namespace

int catalogColumnWidth(CatalogTableColumnTypes type) {
    switch (type) {
    case C::photo: return 80;
    case C::name:
    case C::barcode:
    case C::shopsInRetail:
    case C::shopsInSupply: return 225;
    default: return 150;
    }
}

// One value, or several equal ones, gives a single number. Zeros are not filtered here, so callers
// that treat 0 as unset must remove them beforehand.
QString catalogRangeText(QList<double> values) {
    if (values.isEmpty()) return {};
    const auto [min, max] = std::minmax_element(values.begin(), values.end());
    if (*min == *max) return formatNumber(*min);
    return formatNumber(*min) + kCellNone + formatNumber(*max);
}

QList<ProductTableColumn> productTableColumnsOf(const QList<TableSettingOption>& options, bool showByShops, bool showSupplyPrice,
                                                bool scalesTab) {
    QList<ProductTableColumn> out;
    for (const auto& o : options) {
        if (!o.isSelected || o.type == C::plu) continue;
        if (isPerShopColumn(o.type) && !showByShops) continue;
        if ((o.type == C::supplyPrice || o.type == C::supplyPriceUSD) && !showSupplyPrice) continue;
        // Only per-shop options carry a shop id; the id of the others is their title and must not
        // end up in shopId.
        out.push_back({o.type, isPerShopColumn(o.type) ? o.id : QString(), o.title});
    }
    // Added whatever the stored options say. The loop skips this kind, so it cannot appear twice.
    if (scalesTab) out.push_back({C::plu, QString(), tovix::tr(QStringLiteral("PLU"))});
    return out;
}

// The price sets are rebuilt for each price cell that is asked for, so nothing goes stale when the
// product or the context changes.
QString productCellText(const CatalogProductEntity& p, const ProductTableColumn& column, const ProductTableContext& c) {
    switch (column.type) {
    case C::photo: return {};
    // The fallback covers only an absent name; one that is present but empty stays empty. SKU and
    // barcode behave alike.
    case C::name: return p.name.value_or(tovix::tr(QStringLiteral("CATALOG_NO_NAME")));
    case C::articule: return p.sku.value_or(tovix::tr(QStringLiteral("CATALOG_NO_SKU")));
    case C::barcode: return p.barcode.value_or(tovix::tr(QStringLiteral("CATALOG_NO_BARCODE")));
    case C::category: {
        QStringList names;
        for (const auto& cat : p.categories) names << cat.name.value_or(QString());
        return joinedOrNone(names, tovix::tr(QStringLiteral("CATALOG_NO_CATEGORY")));
    }
    case C::suppliers: {
        QStringList names;
        for (const auto& s : p.suppliers) names << s.name.value_or(QString());
        return joinedOrNone(names, kCellNone);
    }
    case C::quantity: return quantityText(p, c);
    case C::supplyPrice: return withCurrencyCode(catalogRangeText(nonZeroValues(PriceSets(p, c).supply)), c.retailCurrency);
    case C::supplyPriceUSD: return withCurrencyCode(catalogRangeText(nonZeroValues(PriceSets(p, c).foreignSupply)), c.supplyCurrency);
    case C::retailPrice: return withCurrencyCode(catalogRangeText(nonZeroValues(PriceSets(p, c).retail)), c.retailCurrency);
    case C::retailPriceUSD: return withCurrencyCode(retailInSupplyCurrency(PriceSets(p, c).retail, tableRateOf(c)), c.supplyCurrency);
    case C::shopsInRetail: return perShopText(p, column.shopId, false, c);
    case C::shopsInSupply: return perShopText(p, column.shopId, true, c);
    case C::discountPrice: return discountText(p, c);
    case C::brand: return p.brandName && !p.brandName->isEmpty() ? *p.brandName : kCellNone;
    case C::wholesalePrice: return catalogRangeText(PriceSets(p, c).wholesale);
    case C::description: {
        // Shown as plain text: nothing of the stored markup is loaded or followed.
        const QString plain = QTextDocumentFragment::fromHtml(p.description.value_or(QString())).toPlainText().simplified();
        if (plain.isEmpty()) return kCellNone;
        // The limit includes the ellipsis: 120 characters are shown whole, while 121 become the
        // first 119 and the ellipsis.
        return plain.size() > 120 ? plain.left(119) + QChar(0x2026) : plain;
    }
    // A code below 1 counts as not assigned.
    case C::plu: return p.scalePlu.value_or(0) >= 1 ? QString::number(*p.scalePlu) : QStringLiteral("-");
    }
    return {};
}

// The text has to be the one productCellText gave for the same product and column, as quantity and
// discount are judged by it.
ProductCellTone productCellTone(const CatalogProductEntity& p, CatalogTableColumnTypes type, const QString& text) {
    switch (type) {
    case C::name: return ProductCellTone::link;
    case C::barcode:
    case C::shopsInRetail:
    case C::shopsInSupply: return ProductCellTone::muted;
    // Judged by the product and not by the text, whose fallback is translated.
    case C::category: return p.categories.isEmpty() ? ProductCellTone::placeholder : ProductCellTone::normal;
    // A quantity of -3 with its unit starts with a minus and is negative, while the bare dash of a
    // service is not.
    case C::quantity: return text.startsWith(QLatin1Char('-')) && text != QLatin1String("-") ? ProductCellTone::negative : ProductCellTone::normal;
    case C::discountPrice: return text == kCellNone ? ProductCellTone::placeholder : ProductCellTone::negative;
    default: return ProductCellTone::normal;
    }
}

}  // namespace tovix::catalog
