#pragma once

// The catalogue's suppliers with their purchase totals. No field is ever absent: a missing or
// NaN amount reads 0, missing phone numbers an empty list.

#include "database/legacy_collection.h"

namespace tovix::legacy {

struct IsarSupplier {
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

    qint64 isarId() const { return fastHash(id); }
    bool operator==(const IsarSupplier&) const = default;
};
TOVIX_LEGACY_VALUE(IsarSupplier, id, externalId, companyId, name, debtValue, totalPurchasePrice, totalPaidPurchasePrice,
                   totalPurchaseMeasurementValue, phoneNumbers, balance)

inline LegacyCollection<IsarSupplier> isarSuppliers(LegacyObjectStore& store) { return LegacyCollection<IsarSupplier>(store); }

}  // namespace tovix::legacy
