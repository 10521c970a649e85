#pragma once

// Client debts as earlier releases kept them: the sum a customer owes after a sale, its
// payments' ids and its repayment transactions with their payments.

#include "database/legacy_collection.h"

namespace tovix::legacy {

// A person by id and names: the debtor and the member of staff of a debt share this table.
struct DebtPersonFields {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    bool operator==(const DebtPersonFields&) const = default;
};
TOVIX_VALUE(DebtPersonFields, id, name, firstName, lastName)

struct CustomerIsar : DebtPersonFields {
    bool operator==(const CustomerIsar&) const = default;
};
TOVIX_LEGACY_VALUE_EXTENDS(CustomerIsar, DebtPersonFields)

struct CreatedDebtBy : DebtPersonFields {
    bool operator==(const CreatedDebtBy&) const = default;
};
TOVIX_LEGACY_VALUE_EXTENDS(CreatedDebtBy, DebtPersonFields)

struct DebtShop {
    std::optional<QString> id;
    std::optional<QString> name;
    bool operator==(const DebtShop&) const = default;
};
TOVIX_LEGACY_VALUE(DebtShop, id, name)

struct ClientIsarDebtPaymentType {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> paymentTypeId;
    bool operator==(const ClientIsarDebtPaymentType&) const = default;
};
TOVIX_LEGACY_VALUE(ClientIsarDebtPaymentType, id, name, paymentTypeId)

struct ClientIsarDebtPayment {
    std::optional<QString> id;
    std::optional<double> amount;
    std::optional<ClientIsarDebtPaymentType> paymentType;
    bool operator==(const ClientIsarDebtPayment&) const = default;
};
TOVIX_LEGACY_VALUE(ClientIsarDebtPayment, id, amount, paymentType)

struct CustomerDetailIsar {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> customerType;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QList<QString>> phoneNumbers;
    bool operator==(const CustomerDetailIsar&) const = default;
};
TOVIX_LEGACY_VALUE(CustomerDetailIsar, id, name, customerType, firstName, lastName, phoneNumbers)

struct ClientDebtIsarTransaction {
    std::optional<QString> id;
    std::optional<QString> externalId;
    std::optional<QString> debtId;
    std::optional<QString> comment;
    std::optional<DebtShop> shop;
    std::optional<CreatedDebtBy> createdBy;
    std::optional<QString> createdAt;
    std::optional<QList<ClientIsarDebtPayment>> payments;
    std::optional<double> amount;
    std::optional<CustomerDetailIsar> customer;
    std::optional<QString> sourceType;
    std::optional<QString> sourceId;
    std::optional<QString> cashboxId;
    bool operator==(const ClientDebtIsarTransaction&) const = default;
};
TOVIX_LEGACY_VALUE(ClientDebtIsarTransaction, id, externalId, debtId, comment, shop, createdBy, createdAt, payments, amount,
                   customer, sourceType, sourceId, cashboxId)

struct IsarClientDebt {
    std::optional<QString> id;
    std::optional<QString> orderId;
    std::optional<QString> orderNumber;
    std::optional<QString> externalId;
    std::optional<double> amount;
    std::optional<QString> comment;
    std::optional<QString> repaymentDate;
    std::optional<CreatedDebtBy> createdBy;
    std::optional<QString> createdAt;
    std::optional<QString> status;
    std::optional<CustomerIsar> customer;
    std::optional<double> paidAmount;
    std::optional<DebtShop> shop;
    std::optional<QString> updatedAt;
    std::optional<QList<QString>> payments;
    std::optional<QString> createdAtTz;
    std::optional<QString> repaymentAtTz;
    std::optional<QList<QString>> contactPhones;
    std::optional<QString> syncStatus;
    std::optional<QList<ClientDebtIsarTransaction>> transactions;

    qint64 isarId() const { return textKey(id); }
    // The same debt under another id and customer; everything else is kept as it is.
    IsarClientDebt copyWith(const CustomerIsar& newCustomer, const QString& newId) const;
    bool operator==(const IsarClientDebt&) const = default;
};
TOVIX_LEGACY_VALUE(IsarClientDebt, id, orderId, orderNumber, externalId, amount, comment, repaymentDate, createdBy, createdAt,
                   status, customer, paidAmount, shop, updatedAt, payments, createdAtTz, repaymentAtTz, contactPhones,
                   syncStatus, transactions)

inline LegacyCollection<IsarClientDebt> isarClientDebts(LegacyObjectStore& store) { return LegacyCollection<IsarClientDebt>(store); }

// Moves the debt stored under oldId to newId with its new customer, in one write: nothing
// happens (false) unless the store holds a debt whose id is oldId. The transactions that named
// the debt by its old id name the new one, so none points at a debt that no longer exists.
bool rekeyClientDebt(LegacyObjectStore& store, const QString& oldId, const QString& newId, const CustomerIsar& customer);

}  // namespace tovix::legacy

TOVIX_VALUE_EXTERN(tovix::legacy::IsarClientDebt);
