/*
 * Reads the retail and supply prices a discount is checked against, and relays the company's
 * discount limits as they change. A price request drops empty and repeated ids, then reads
 * products and currency rates in one transaction, so both belong to the same state of the
 * database. The pure function priceBasesOf then turns them into one basis per product. Shop and
 * company come from local storage at the moment of the call, so a running settings watch keeps the
 * company it was started with.
 */
#include "features/sale/data/repositories/discount_limit_repository.h"

#include "core/database_sqlite/daos/company_currency_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/models/supply_price_currency.h"
#include "core/database_sqlite/daos/product_settings_dao.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/local_source/local_storage.h"

namespace tovix::sale {

// The supply price against the retail price in one currency: a price kept in dollars comes at
// the company's rate, or a discount below cost would never be seen.
QHash<QString, DiscountPriceBasis> priceBasesOf(const QList<ProductSnapshot>& products, const QString& shopId, const QList<CurrencyRateSnapshot>& rates) {
    QHash<QString, DiscountPriceBasis> out;
    for (const auto& p : products) {
        if (p.product.id.isEmpty()) continue;
        DiscountPriceBasis basis;
        basis.productId = p.product.id;
        basis.productName = p.product.name.value_or(QString());
        for (const auto& price : p.shopPrices) {
            if (price.shopId != shopId) continue;
            basis.retailPrice = price.retailPrice.value_or(0.0);
            // A supply price with no value in the retail currency becomes 0, which a reader of the
            // basis cannot tell from a stored 0.
            basis.supplyPrice = supplyPriceInRetailCurrency(price, rates).value_or(0.0);
            break;
        }
        // A repeated product id overwrites the earlier basis, so the last product wins.
        out.insert(basis.productId, basis);
    }
    return out;
}

DiscountLimitRepositoryImpl::DiscountLimitRepositoryImpl(std::shared_ptr<TovixSqliteDatabase> db, std::shared_ptr<LocalStorage> storage)
    : db_(std::move(db)), storage_(std::move(storage)) {}

QCoro::Task<QHash<QString, DiscountPriceBasis>> DiscountLimitRepositoryImpl::getPriceBases(QStringList productIds) {
    QStringList ids;
    for (const auto& id : productIds) {
        if (!id.isEmpty() && !ids.contains(id)) ids.push_back(id);
    }
    const QString shopId = storage_->currentShopId().value_or(QString());
    if (ids.isEmpty()) co_return QHash<QString, DiscountPriceBasis>{};
    auto body = [ids](sql::Session& s) {
        // A company without a currency row gets an empty rate list, and the prices are still read.
        const auto currency = CompanyCurrencyDao::first(s);
        return std::make_pair(ProductDao::hydrateIds(s, ids), currency ? currency->currencyRates : QList<CurrencyRateSnapshot>{});
    };
    auto reading = db_->transaction(std::move(body));
    const auto [products, rates] = co_await std::move(reading);
    co_return priceBasesOf(products, shopId, rates);
}

Subscription DiscountLimitRepositoryImpl::watchSettings(std::function<void(std::optional<DiscountLimitSettings>)> onValue,
                                                        StreamError onError) {
    ProductSettingsDao dao(*db_);
    // Calls onValue without testing it, so the caller must pass a real function. A missing
    // settings row is passed on as nullopt, which lets the listener drop limits it held before.
    auto deliver = [onValue = std::move(onValue)](const std::optional<ProductSettingsSnapshot>& snapshot) {
        if (!snapshot) {
            onValue(std::nullopt);
            return;
        }
        onValue(ProductSettingsEntityMapper::toEntity(*snapshot));
    };
    return dao.watch(storage_->companyId()).listen(std::move(deliver), std::move(onError));
}

}  // namespace tovix::sale
