#pragma once

// The company's retail currency, supply currencies and exchange rates, as stored.

#include "core/value/value.h"

#include <QList>
#include <QString>

#include <optional>

namespace tovix {

struct RetailCurrencySnapshot {
    std::optional<QString> type;
    std::optional<QString> code;
    std::optional<qint64> precision;
    bool operator==(const RetailCurrencySnapshot&) const = default;
};
TOVIX_VALUE(RetailCurrencySnapshot, type, code, precision)

struct SupplyCurrencySnapshot {
    std::optional<QString> type;
    std::optional<QString> code;
    bool operator==(const SupplyCurrencySnapshot&) const = default;
};
TOVIX_VALUE(SupplyCurrencySnapshot, type, code)

struct CurrencyRateSnapshot {
    std::optional<QString> sourceCurrency;
    std::optional<QString> targetCurrency;
    std::optional<double> rate;
    bool operator==(const CurrencyRateSnapshot&) const = default;
};
TOVIX_VALUE(CurrencyRateSnapshot, sourceCurrency, targetCurrency, rate)

struct CompanyCurrencySnapshot {
    std::optional<QString> companyId;
    QList<SupplyCurrencySnapshot> supplyCurrencies;
    std::optional<RetailCurrencySnapshot> retailCurrency;
    QList<CurrencyRateSnapshot> currencyRates;
    bool operator==(const CompanyCurrencySnapshot&) const = default;
};
TOVIX_VALUE(CompanyCurrencySnapshot, companyId, supplyCurrencies, retailCurrency, currencyRates)

}  // namespace tovix
