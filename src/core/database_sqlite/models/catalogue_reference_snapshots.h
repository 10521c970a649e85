#pragma once

// The catalogue's reference books as the stores hand them out: suppliers with their phone
// numbers, brands, measurement units and product characteristics.

#include "core/value/value.h"

#include <QList>
#include <QString>

#include <optional>

namespace tovix {

struct SupplierSnapshot {
    QString id;
    QString externalId;
    QString companyId;
    QString name;
    double debtValue = 0;
    double totalPurchasePrice = 0;
    double totalPaidPurchasePrice = 0;
    double totalPurchaseMeasurementValue = 0;
    QList<QString> phoneNumbers;
    double balance = 0;
    bool operator==(const SupplierSnapshot&) const = default;
};
TOVIX_VALUE(SupplierSnapshot, id, externalId, companyId, name, debtValue, totalPurchasePrice, totalPaidPurchasePrice,
            totalPurchaseMeasurementValue, phoneNumbers, balance)

struct BrandSnapshot {
    QString id;
    QString name;
    QString companyId;
    std::optional<QString> logo;
    bool operator==(const BrandSnapshot&) const = default;
};
TOVIX_VALUE(BrandSnapshot, id, name, companyId, logo)

struct MeasurementUnitSnapshot {
    QString id;
    QString name;
    QString companyId;
    QString shortName;
    QString precision;
    bool isEditable = false;
    bool isDefault = false;
    bool operator==(const MeasurementUnitSnapshot&) const = default;
};
TOVIX_VALUE(MeasurementUnitSnapshot, id, name, companyId, shortName, precision, isEditable, isDefault)

struct ProductCharacteristicSnapshot {
    QString id;
    QString companyId;
    QString name;
    QString systemName;
    bool isEditable = false;
    bool visibleWhenDeleted = false;
    bool isDeletable = false;
    bool isDynamic = false;
    QString type;
    std::optional<qint64> deletedAt;
    bool operator==(const ProductCharacteristicSnapshot&) const = default;
};
TOVIX_VALUE(ProductCharacteristicSnapshot, id, companyId, name, systemName, isEditable, visibleWhenDeleted, isDeletable, isDynamic,
            type, deletedAt)

}  // namespace tovix
