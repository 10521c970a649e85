#pragma once

// A customer with its phones, cards and groups, as the customer store writes and reads it.
// An absent list was never supplied; an empty one says the customer has none.

#include "core/value/value.h"

#include <QList>
#include <QString>

#include <optional>

namespace tovix {

struct CustomerRegisteredShopRecord {
    std::optional<QString> id;
    std::optional<QString> name;
    bool operator==(const CustomerRegisteredShopRecord&) const = default;
};
TOVIX_VALUE(CustomerRegisteredShopRecord, id, name)

struct CustomerChannelRecord {
    std::optional<QString> id;
    std::optional<QString> companyId;
    std::optional<QString> name;
    bool operator==(const CustomerChannelRecord&) const = default;
};
TOVIX_VALUE(CustomerChannelRecord, id, companyId, name)

struct CustomerCardRecord {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> code;
    std::optional<bool> isActive;
    bool operator==(const CustomerCardRecord&) const = default;
};
TOVIX_VALUE(CustomerCardRecord, id, name, code, isActive)

struct CustomerGroupRecord {
    QString id;
    std::optional<QString> name;
    std::optional<QString> groupType;
    bool operator==(const CustomerGroupRecord&) const = default;
};
TOVIX_VALUE(CustomerGroupRecord, id, name, groupType)

struct CustomerSnapshot {
    std::optional<QString> id;
    bool createdOffline = false;
    std::optional<qint64> serverConfirmedAtMs;
    qint64 localRevision = 0;
    std::optional<QString> externalId;
    std::optional<QString> companyId;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> middleName;
    std::optional<QString> language;
    std::optional<QString> dateOfBirth;
    std::optional<QString> gender;
    std::optional<QList<QString>> phoneNumbers;
    std::optional<QString> maritalStatus;
    std::optional<CustomerRegisteredShopRecord> registeredShop;
    std::optional<QString> lastPurchaseDate;
    std::optional<CustomerChannelRecord> channel;
    std::optional<bool> smsNotification;
    std::optional<bool> phoneNotification;
    std::optional<bool> socialNetworkNotification;
    std::optional<double> purchaseAmount;
    std::optional<double> debtAmount;
    std::optional<bool> emailNotification;
    std::optional<QString> createdAt;
    std::optional<QString> loyaltyProgramId;
    std::optional<QString> loyaltyProgramLevelId;
    std::optional<QString> lastUpdateDate;
    std::optional<double> balance;
    std::optional<QString> companyName;
    std::optional<QString> chatId;
    std::optional<QString> firstPurchaseDate;
    std::optional<QString> sourceId;
    std::optional<qint64> deletedAt;
    std::optional<QList<CustomerCardRecord>> cards;
    std::optional<QList<CustomerGroupRecord>> groups;
    bool operator==(const CustomerSnapshot&) const = default;
};
TOVIX_VALUE(CustomerSnapshot, id, createdOffline, serverConfirmedAtMs, localRevision, externalId, companyId, firstName, lastName, middleName,
            language, dateOfBirth, gender, phoneNumbers, maritalStatus, registeredShop, lastPurchaseDate, channel, smsNotification,
            phoneNotification, socialNetworkNotification, purchaseAmount, debtAmount, emailNotification, createdAt, loyaltyProgramId,
            loyaltyProgramLevelId, lastUpdateDate, balance, companyName, chatId, firstPurchaseDate, sourceId, deletedAt, cards, groups)

}  // namespace tovix
