#pragma once

// A company's currency settings as earlier releases kept them: one record per company, keyed by
// the company id.

#include "database/legacy_collection.h"

namespace tovix::legacy {

struct CurrencyRate {
    std::optional<QString> sourceCurrency;
    std::optional<QString> targetCurrency;
    std::optional<double> rate;
    bool operator==(const CurrencyRate&) const = default;
};
TOVIX_LEGACY_VALUE(CurrencyRate, sourceCurrency, targetCurrency, rate)

struct RetailCurrency {
    std::optional<QString> type;
    std::optional<QString> code;
    std::optional<qint64> precision;
    bool operator==(const RetailCurrency&) const = default;
};
TOVIX_LEGACY_VALUE(RetailCurrency, type, code, precision)

struct SupplyCurrency {
    std::optional<QString> type;
    std::optional<QString> code;
    bool operator==(const SupplyCurrency&) const = default;
};
TOVIX_LEGACY_VALUE(SupplyCurrency, type, code)

struct IsarCompanyCurrency {
    std::optional<QString> companyId;
    std::optional<QList<SupplyCurrency>> supplyCurrencies;
    std::optional<RetailCurrency> retailCurrency;
    std::optional<QList<CurrencyRate>> currencyRates;

    qint64 isarId() const { return textKey(companyId); }
    bool operator==(const IsarCompanyCurrency&) const = default;
};
TOVIX_LEGACY_VALUE(IsarCompanyCurrency, companyId, supplyCurrencies, retailCurrency, currencyRates)

inline LegacyCollection<IsarCompanyCurrency> isarCompanyCurrencys(LegacyObjectStore& store) {
    return LegacyCollection<IsarCompanyCurrency>(store);
}

}  // namespace tovix::legacy
