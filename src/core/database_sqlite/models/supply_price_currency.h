#pragma once

// A shop's supply price is kept in the currency it was typed in; whatever compares it with a
// retail price (a mark-up, a receipt in the retail currency, a discount below cost) takes it in
// the retail currency, at the company's rate of that pair.

#include "core/database_sqlite/models/company_currency_snapshot.h"
#include "core/database_sqlite/tables/product_stock_price_tables.h"

namespace tovix {

// The price row's supply price in its retail currency (the rate's target when the row names
// none); as kept when it is kept in that currency already or no rate of the pair is stored.
inline std::optional<double> supplyPriceInRetailCurrency(const ProductShopPriceTableData& price, const QList<CurrencyRateSnapshot>& rates) {
    const QString supply = price.supplyCurrency.value_or(QString()), retail = price.retailCurrency.value_or(QString());
    if (!price.supplyPrice || supply.isEmpty() || supply == retail) return price.supplyPrice;
    for (const auto& r : rates) {
        if (r.sourceCurrency == supply && (retail.isEmpty() || r.targetCurrency == retail) && r.rate && *r.rate > 0) return *price.supplyPrice * *r.rate;
    }
    return price.supplyPrice;
}

}  // namespace tovix
