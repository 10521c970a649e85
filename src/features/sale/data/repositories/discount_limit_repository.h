#pragma once

// The prices a discount-limit check needs, read from the local catalogue for the current shop.

#include "core/database_sqlite/models/company_currency_snapshot.h"
#include "core/database_sqlite/models/product_snapshot.h"
#include "features/sale/domain/repositories/sale_data_sources.h"
#include "features/sale/domain/rules/discount_limit_policy.h"

#include <QCoroTask>
#include <QHash>
#include <QStringList>

#include <memory>

namespace tovix {
class TovixSqliteDatabase;
class LocalStorage;
}  // namespace tovix

namespace tovix::sale {

// The basis of each product by id: its name and the retail and supply prices of the shop's
// first price row (0 without one), the supply price in the retail currency at `rates`.
// Products without an id are left out.
QHash<QString, DiscountPriceBasis> priceBasesOf(const QList<ProductSnapshot>& products, const QString& shopId,
                                                const QList<CurrencyRateSnapshot>& rates = {});

class DiscountLimitRepositoryImpl : public DiscountLimitSource {
public:
    DiscountLimitRepositoryImpl(std::shared_ptr<TovixSqliteDatabase> db, std::shared_ptr<LocalStorage> storage);
    // Ids without a stored product are missing from the answer; the callers skip their check.
    QCoro::Task<QHash<QString, DiscountPriceBasis>> getPriceBases(QStringList productIds) override;
    // The limits of the company in the setting "companyId": none while it has no settings row;
    // again after every change of the settings or their quick discounts.
    Subscription watchSettings(std::function<void(std::optional<DiscountLimitSettings>)> onValue, StreamError onError) override;

private:
    std::shared_ptr<TovixSqliteDatabase> db_;
    std::shared_ptr<LocalStorage> storage_;
};

}  // namespace tovix::sale
