#pragma once

// The customers page's filter, one value that becomes one SQL condition for the page, its total
// and the ids of an export; and the page and counter results.

#include "core/database_sqlite/models/customer_snapshot.h"
#include "core/value/value.h"

#include <QList>
#include <QString>

#include <optional>

namespace tovix {

enum class CustomerListGender { male,
                                female,
                                unspecified };
TOVIX_ENUM(CustomerListGender, male, female, unspecified)

struct CustomerListQuery {
    QString companyId;
    QList<QString> words;
    QList<QString> groupIds;
    QList<QString> registeredShopIds;
    std::optional<CustomerListGender> gender;
    std::optional<double> purchaseAmountFrom;
    std::optional<double> purchaseAmountTo;
    std::optional<QString> birthdayFrom;  // "MM-dd"
    std::optional<QString> birthdayTo;    // "MM-dd", before birthdayFrom over the year's end
    std::optional<QString> lastPurchaseFrom;
    std::optional<QString> lastPurchaseTo;
    std::optional<QString> registeredFrom;
    std::optional<QString> registeredTo;
    std::optional<QString> noPurchaseSince;  // "yyyy-MM-dd HH:mm:ss"
    bool operator==(const CustomerListQuery&) const = default;
};
TOVIX_VALUE(CustomerListQuery, companyId, words, groupIds, registeredShopIds, gender, purchaseAmountFrom, purchaseAmountTo, birthdayFrom,
            birthdayTo, lastPurchaseFrom, lastPurchaseTo, registeredFrom, registeredTo, noPurchaseSince)

struct CustomerListPage {
    QList<CustomerSnapshot> customers;
    qint64 total = 0;
    bool operator==(const CustomerListPage&) const = default;
};

struct CustomerListCounters {
    qint64 birthdays = 0;
    qint64 notReturned = 0;
    qint64 registeredRecently = 0;
    bool operator==(const CustomerListCounters&) const = default;
};
TOVIX_VALUE(CustomerListCounters, birthdays, notReturned, registeredRecently)

struct CustomerListColumnRecord {
    QString columnName;
    bool isVisible = true;
};

}  // namespace tovix
