#pragma once

#include "core/value/value.h"

namespace tovix {

// One payment type's share of a period's sales.
struct PaymentTypeStatsEntity {
    std::optional<QString> name;
    std::optional<double> amount;

    bool operator==(const PaymentTypeStatsEntity&) const = default;
};
TOVIX_VALUE(PaymentTypeStatsEntity, name, amount)

// A quantity of goods in one unit: the unit's short name (empty for pieces) and its precision.
struct UnitQuantityEntity {
    QString unit;
    std::optional<QString> precision;
    double quantity = 0;

    bool operator==(const UnitQuantityEntity&) const = default;
};
TOVIX_VALUE(UnitQuantityEntity, unit, precision, quantity)

// The sales statistics of a period.
struct OrdersStatsEntity {
    std::optional<qint64> count;
    std::optional<qint64> fail;
    std::optional<qint64> success;
    std::optional<qint64> online;
    std::optional<qint64> offline;
    std::optional<double> productCount;
    std::optional<double> serviceCount;
    std::optional<double> returnOrderCount;
    std::optional<double> returnOrderSum;
    std::optional<double> exchangeOrderCount;
    std::optional<double> exchangeOrderSum;
    std::optional<double> totalTransactionsSum;
    std::optional<double> totalReturnalsCount;
    std::optional<double> totalReturnalsSum;
    std::optional<double> totalExchangesCount;
    std::optional<double> totalExchangesSum;
    std::optional<double> totalProductsMeasurementValue;
    std::optional<double> totalReturnedMeasurementValue;
    std::optional<double> totalExchangeMeasurementValue;
    QList<PaymentTypeStatsEntity> paymentTypesStats;
    // The goods the sales and exchanges gave out, per unit, pieces first.
    QList<UnitQuantityEntity> productUnits;
    // The period report's goods per unit, read for it alone: those every order of the period gave
    // out and those its returns and exchanges took back. Empty: the report prints the totals above.
    QList<UnitQuantityEntity> reportSoldUnits;
    QList<UnitQuantityEntity> reportReturnedUnits;

    bool operator==(const OrdersStatsEntity&) const = default;
};
TOVIX_VALUE(OrdersStatsEntity, count, fail, success, online, offline, productCount, serviceCount, returnOrderCount,
            returnOrderSum, exchangeOrderCount, exchangeOrderSum, totalTransactionsSum, totalReturnalsCount,
            totalReturnalsSum, totalExchangesCount, totalExchangesSum, totalProductsMeasurementValue,
            totalReturnedMeasurementValue, totalExchangeMeasurementValue, paymentTypesStats, productUnits, reportSoldUnits,
            reportReturnedUnits)

}  // namespace tovix
