#pragma once

// The shop's customers as earlier releases kept them, with their cards, channel and the shop
// that registered them. A customer whose sync status is "PROCESS" or "FAIL" is still unsent.

#include "database/legacy_collection.h"

namespace tovix::legacy {

struct Card {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> code;
    std::optional<bool> isActive;
    bool operator==(const Card&) const = default;
};
TOVIX_LEGACY_VALUE(Card, id, name, code, isActive)

struct Channel {
    std::optional<QString> id;
    std::optional<QString> companyId;
    std::optional<QString> name;
    bool operator==(const Channel&) const = default;
};
TOVIX_LEGACY_VALUE(Channel, id, companyId, name)

struct RegisteredShop {
    std::optional<QString> id;
    std::optional<QString> name;
    bool operator==(const RegisteredShop&) const = default;
};
TOVIX_LEGACY_VALUE(RegisteredShop, id, name)

struct IsarCustomer {
    std::optional<QString> id;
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
    std::optional<RegisteredShop> registeredShop;
    std::optional<QString> lastPurchaseDate;
    std::optional<Channel> channel;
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
    std::optional<QList<Card>> cards;
    std::optional<QString> syncStatus;
    std::optional<QString> syncError;

    qint64 isarId() const { return textKey(id); }
    bool operator==(const IsarCustomer&) const = default;
};
TOVIX_LEGACY_VALUE(IsarCustomer, id, externalId, companyId, firstName, lastName, middleName, language, dateOfBirth, gender,
                   phoneNumbers, maritalStatus, registeredShop, lastPurchaseDate, channel, smsNotification, phoneNotification,
                   socialNetworkNotification, purchaseAmount, debtAmount, emailNotification, createdAt, loyaltyProgramId,
                   loyaltyProgramLevelId, lastUpdateDate, balance, companyName, chatId, firstPurchaseDate, sourceId, deletedAt,
                   cards, syncStatus, syncError)

namespace IsarCustomerQueryFilter {
inline LegacyFilter companyIdEqualTo(const QString& value) { return LegacyFilter::equalTo("companyId", value); }
inline LegacyFilter syncStatusEqualTo(const QString& value) { return LegacyFilter::equalTo("syncStatus", value); }
// "PROCESS" or "FAIL", of one company when one is given.
LegacyFilter unsent(const std::optional<QString>& companyId = std::nullopt);
}  // namespace IsarCustomerQueryFilter

inline LegacyCollection<IsarCustomer> isarCustomers(LegacyObjectStore& store) { return LegacyCollection<IsarCustomer>(store); }

}  // namespace tovix::legacy

TOVIX_VALUE_EXTERN(tovix::legacy::IsarCustomer);
