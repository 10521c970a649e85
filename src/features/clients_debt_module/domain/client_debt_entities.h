/*
 * Carries debts through the feature as plain values: a ClientDebtEntity holds amounts, people and
 * shop and nests its transactions, which in turn nest their payments. Loaded values use
 * std::optional widely, so a field that never arrived stays distinct from zero or empty text,
 * while the request bodies keep required amounts and ids as plain members. Dates stay as text, and
 * isOverdueAt parses the repayment date when it compares it. The status word and the overdue test
 * are separate sources, so getStatus and isOverdueAt can disagree about the same debt.
 */
#pragma once

// The debts feature's values: a client debt with its repayment transactions, its status rule and
// outbound status, the list filter and statistics, and the bodies of payments, bulk repayments
// and edits.

#include "core/database_sqlite/models/client_debt_snapshot.h"
#include "core/value/value.h"
#include "features/sync_engine/domain/outbound_status_reader.h"
#include "shared/domain/entities/option.h"

#include <QList>
#include <QMap>
#include <QString>

#include <memory>
#include <optional>

namespace tovix::clients_debt {

// Equality compares the optionals themselves: two missing names are equal, but a missing name
// differs from an empty one.
struct ClientDebtShop {
    std::optional<QString> id;
    std::optional<QString> name;
    bool operator==(const ClientDebtShop&) const = default;
};
// The macro sees just the names passed to it, so a field added to the struct has to be added to
// this list by hand.
TOVIX_VALUE(ClientDebtShop, id, name)

struct ClientDebtCreatedBy {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    static ClientDebtCreatedBy empty() { return {}; }
    // Uses the same debtPersonName rule as customerName, so sellers and customers are shown alike.
    QString shownName() const { return debtPersonName(name, firstName, lastName); }
    bool operator==(const ClientDebtCreatedBy&) const = default;
};
TOVIX_VALUE(ClientDebtCreatedBy, id, name, firstName, lastName)

struct ClientDebtCustomerEntity {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    bool operator==(const ClientDebtCustomerEntity&) const = default;
};
TOVIX_VALUE(ClientDebtCustomerEntity, id, name, firstName, lastName)

struct CustomerDetailEntity {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> customerType;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QList<QString>> phoneNumbers;
    bool operator==(const CustomerDetailEntity&) const = default;
};
TOVIX_VALUE(CustomerDetailEntity, id, name, customerType, firstName, lastName, phoneNumbers)

struct ClientDebtPaymentEntityType {
    std::optional<QString> id;  // the company payment type
    std::optional<QString> name;
    // A different identifier from id above. The request bodies below name the company payment
    // type, which is what id holds.
    std::optional<QString> paymentTypeId;
    bool operator==(const ClientDebtPaymentEntityType&) const = default;
};
TOVIX_VALUE(ClientDebtPaymentEntityType, id, name, paymentTypeId)

struct ClientDebtPaymentEntity {
    std::optional<QString> id;
    std::optional<double> amount;
    std::optional<ClientDebtPaymentEntityType> paymentType;
    ClientDebtPaymentEntity copyWith(std::optional<double> newAmount, std::optional<QString> newId = std::nullopt,
                                     std::optional<ClientDebtPaymentEntityType> newType = std::nullopt) const {
        auto out = *this;
        // Assigned even when absent, unlike the two arguments below: calling
        // copyWith(std::nullopt) on a payment of 50 clears its amount and keeps its id and type.
        out.amount = newAmount;
        // An absent id or type means keep the current one, so this method cannot clear either of
        // them.
        if (newId) out.id = newId;
        if (newType) out.paymentType = newType;
        return out;
    }
    bool operator==(const ClientDebtPaymentEntity&) const = default;
};
TOVIX_VALUE(ClientDebtPaymentEntity, id, amount, paymentType)

struct ClientDebtEntity;

// One repayment of a debt, split into payments that each carry their own amount and type. The
// payments list is not optional, so no payments means an empty list.
struct ClientDebtTransactionEntity {
    std::optional<QString> id;
    std::optional<QString> externalId;
    std::optional<QString> debtId;
    std::optional<QString> comment;
    std::optional<ClientDebtShop> shop;
    std::optional<ClientDebtCreatedBy> createdBy;
    std::optional<QString> createdAt;
    QList<ClientDebtPaymentEntity> payments;
    std::optional<double> amount;
    std::optional<CustomerDetailEntity> customer;
    std::optional<QString> sourceType;
    std::optional<QString> sourceId;
    std::optional<QString> cashboxId;
    // Set only by the debts list when it groups repayments by day; compared by identity.
    Identity<ClientDebtEntity> debt;
    // The defaulted comparison includes the debt link, so two transactions with the same data
    // still differ when they point to different debt objects.
    bool operator==(const ClientDebtTransactionEntity&) const = default;
};
// Names the fields above except debt, the link set for grouping.
TOVIX_VALUE(ClientDebtTransactionEntity, id, externalId, debtId, comment, shop, createdBy, createdAt, payments, amount, customer, sourceType,
            sourceId, cashboxId)

enum class ClientDebtStatus { partialPaid,
                              fullyPaid,
                              overdue,
                              notPaid,
                              // A filter choice rather than a state of a debt: getStatus never
                              // returns it, and copyWithStatus turns it into no status at all.
                              all };
TOVIX_ENUM(ClientDebtStatus, partialPaid, fullyPaid, overdue, notPaid, all)

struct ClientDebtEntity {
    std::optional<QString> id;
    std::optional<QString> orderId;
    std::optional<QString> orderNumber;
    std::optional<QString> externalId;
    std::optional<double> amount;
    std::optional<QString> comment;
    std::optional<QString> repaymentDate;
    std::optional<ClientDebtCreatedBy> createdBy;
    std::optional<QString> createdAt;
    std::optional<QString> status;
    std::optional<ClientDebtCustomerEntity> customer;
    // Nothing keeps this at or below amount, and remaining() does not clamp: amount 100 with 120
    // paid gives -20.
    std::optional<double> paidAmount;
    std::optional<ClientDebtShop> shop;
    std::optional<QString> updatedAt;
    // Plain strings, unlike the payments of a transaction, which carry an amount and a type.
    std::optional<QList<QString>> payments;
    std::optional<QString> createdAtTz;
    std::optional<QString> repaymentAtTz;
    std::optional<QList<QString>> contactPhones;
    std::optional<QList<ClientDebtTransactionEntity>> transactions;
    // This flag and the confirmation time below are the inputs of recordedOutboundStatus. A
    // missing flag is read as false, while a missing time is passed on as missing.
    std::optional<bool> orderCreatedOffline;
    std::optional<qint64> orderServerConfirmedAtMs;

    // From the server's status word alone, compared exactly.
    ClientDebtStatus getStatus() const;
    OutboundEntityStatus recordedOutboundStatus() const;
    // Asks the snapshot about the order, not the debt, because orderId is the key. The recorded
    // status goes along as the third argument and is the whole answer when the debt has no order
    // id.
    OutboundEntityStatus resolveOutboundStatus(const OutboundStatusSnapshot& snapshot) const;
    // amount − paid amount, each 0 when missing.
    double remaining() const { return amount.value_or(0) - paidAmount.value_or(0); }
    // Gives an empty string when there is no customer, so callers need no separate check before
    // showing it.
    QString customerName() const { return customer ? debtPersonName(customer->name, customer->firstName, customer->lastName) : QString(); }
    QString sellerName() const { return createdBy ? createdBy->shownName() : QString(); }
    bool operator==(const ClientDebtEntity&) const = default;
};
TOVIX_VALUE(ClientDebtEntity, id, orderId, orderNumber, externalId, amount, comment, repaymentDate, createdBy, createdAt, status, customer,
            paidAmount, shop, updatedAt, payments, createdAtTz, repaymentAtTz, contactPhones, transactions, orderCreatedOffline,
            orderServerConfirmedAtMs)

struct DebtOperationEntity {
    std::optional<QString> message;
    bool operator==(const DebtOperationEntity&) const = default;
};
TOVIX_VALUE(DebtOperationEntity, message)

struct CustomerDebtStatisticsEntity {
    qint64 totalUnpaidDebtsCount = 0;
    double totalActiveDebtAmount = 0;
    double lastDebtAmount = 0;
    // Not optional, so a customer without such a date has an empty string here.
    QString lastRepaymentDate;
    bool operator==(const CustomerDebtStatisticsEntity&) const = default;
};
TOVIX_VALUE(CustomerDebtStatisticsEntity, totalUnpaidDebtsCount, totalActiveDebtAmount, lastDebtAmount, lastRepaymentDate)

struct CustomerWithDebtEntity {
    std::optional<QString> id;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QList<QString>> phoneNumbers;
    std::optional<double> debtAmount;
    // Trimming removes the joining space when one part is missing: "Ann" with no last name gives
    // "Ann", and two missing parts give an empty string.
    QString fullName() const { return (firstName.value_or(QString()) + QLatin1Char(' ') + lastName.value_or(QString())).trimmed(); }
    bool operator==(const CustomerWithDebtEntity&) const = default;
};
TOVIX_VALUE(CustomerWithDebtEntity, id, firstName, lastName, phoneNumbers, debtAmount)

struct CustomersWithDebtPage {
    qint64 count = 0;
    QList<CustomerWithDebtEntity> customers;
    bool operator==(const CustomersWithDebtPage&) const = default;
};
TOVIX_VALUE(CustomersWithDebtPage, count, customers)

struct DebtPaymentEntity {
    // Has the same fields as BulkPaymentEntity but is a separate type, so a payment for one debt
    // cannot be passed into a bulk repayment by mistake.
    double amount = 0;
    QString companyPaymentTypeId;
    bool operator==(const DebtPaymentEntity&) const = default;
};
TOVIX_VALUE(DebtPaymentEntity, amount, companyPaymentTypeId)

struct PaymentForDebtEntity {
    double amount = 0;
    QString shopId;
    qint64 financesActive = 0;
    QList<DebtPaymentEntity> payments;
    bool operator==(const PaymentForDebtEntity&) const = default;
};
TOVIX_VALUE(PaymentForDebtEntity, amount, shopId, financesActive, payments)

struct BulkPaymentEntity {
    double amount = 0;
    QString companyPaymentTypeId;
    bool operator==(const BulkPaymentEntity&) const = default;
};
TOVIX_VALUE(BulkPaymentEntity, amount, companyPaymentTypeId)

struct BulkRepaymentEntity {
    // A bulk repayment names the customer and no debt, so the caller does not say here how the
    // money is spread over the debts.
    QString customerId;
    QList<BulkPaymentEntity> payments;
    bool operator==(const BulkRepaymentEntity&) const = default;
};
TOVIX_VALUE(BulkRepaymentEntity, customerId, payments)

struct UpdatedPaymentEntity {
    // Optional, so an edited payment can be described without an id; the transaction it belongs to
    // is always named by the enclosing entity.
    std::optional<QString> id;
    std::optional<double> amount;
    std::optional<QString> companyPaymentTypeId;
    bool operator==(const UpdatedPaymentEntity&) const = default;
};
TOVIX_VALUE(UpdatedPaymentEntity, id, amount, companyPaymentTypeId)

struct UpdatedTransactionEntity {
    QString transactionId;
    QList<UpdatedPaymentEntity> payments;
    bool operator==(const UpdatedTransactionEntity&) const = default;
};
TOVIX_VALUE(UpdatedTransactionEntity, transactionId, payments)

struct UpdateClientDebtEntity {
    double amount = 0;
    std::optional<QString> comment;
    std::optional<QString> customerId;
    // Year first, while the filter's redumptionDate is day first, so text cannot be moved between
    // the two without reformatting.
    std::optional<QString> repaymentDate;  // "yyyy-MM-dd"
    // An absent list and an empty list are different values and compare unequal, so choose
    // deliberately between them when building an edit.
    std::optional<QList<UpdatedTransactionEntity>> transactions;
    bool operator==(const UpdateClientDebtEntity&) const = default;
};
TOVIX_VALUE(UpdateClientDebtEntity, amount, comment, customerId, repaymentDate, transactions)

// The filter of the debts list.
struct ClientDebtsFilterEntity {
    QList<Option> selectedShops;
    QList<Option> selectedPayments;
    std::optional<Option> selectedSeller;
    std::optional<Option> selectedClient;
    // Both bounds are optional so that 0 remains usable as a real limit, distinct from having no
    // limit.
    std::optional<double> sumFrom;
    std::optional<double> sumTo;
    std::optional<QString> redumptionDate;  // "dd.MM.yyyy"
    std::optional<QString> search;
    // Empty means no restriction by status. Prefer copyWithStatus for changes, since a direct
    // assignment could store all here.
    std::optional<ClientDebtStatus> status;
    // Only debts repaid at least once: the repayments tab lists their repayments.
    bool withRepayments = false;

    // `all` gives none, an absent argument keeps the status.
    ClientDebtsFilterEntity copyWithStatus(std::optional<ClientDebtStatus> next) const {
        // Works on a copy, so the other criteria survive a status change and the original filter
        // is untouched.
        auto out = *this;
        // Starting from overdue, passing all leaves no status, passing notPaid stores notPaid, and
        // passing nothing leaves overdue.
        if (next) out.status = *next == ClientDebtStatus::all ? std::nullopt : next;
        return out;
    }
    bool operator==(const ClientDebtsFilterEntity&) const = default;
};
TOVIX_VALUE(ClientDebtsFilterEntity, selectedShops, selectedPayments, selectedSeller, selectedClient, sumFrom, sumTo, redumptionDate, search,
            status, withRepayments)

struct ClientDebtsPage {
    // Unlike the other structs here, this one declares no equality operator, so pages cannot be
    // compared with ==; compare their debts lists instead.
    QList<ClientDebtEntity> debts;
    int maxCount = 0;
};

// Is the debt overdue at `now`: a repayment time before now (a plain date counts as its
// midnight) with something still to pay. A missing or unreadable date never is.
struct NamedAmount {
    // Pairs a label with a sum. A list of these keeps its order, which a map sorted by key would
    // lose.
    QString name;
    double amount = 0;
    bool operator==(const NamedAmount&) const = default;
};
TOVIX_VALUE(NamedAmount, name, amount)

struct ClientDebtStatsEntity {
    double totalDebtAmount = 0;
    double totalPaidAmount = 0;
    int totalUniqueClientCount = 0;
    int totalPaidDebts = 0;
    // An int despite its name, so it must not be added to or formatted like the money totals,
    // which are doubles.
    int notPaidDebtsAmount = 0;  // a count of orders
    int totalOverdueClientsCount = 0;
    double totalSystemRepaymentAmount = 0;
    double totalRepaymentAmount = 0;
    // Equality of the statistics depends on this order too: the same sums listed in another order
    // compare as different.
    QList<NamedAmount> totalRepaymentAmountByType;  // in order of first appearance
    bool operator==(const ClientDebtStatsEntity&) const = default;
};
TOVIX_VALUE(ClientDebtStatsEntity, totalDebtAmount, totalPaidAmount, totalUniqueClientCount, totalPaidDebts, notPaidDebtsAmount,
            totalOverdueClientsCount, totalSystemRepaymentAmount, totalRepaymentAmount, totalRepaymentAmountByType)

bool isOverdueAt(const std::optional<QString>& repaymentDate, double amount, double paid, const QDateTime& now);

}  // namespace tovix::clients_debt
