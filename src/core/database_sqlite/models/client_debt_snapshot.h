#pragma once

// A client debt with its payment ids, contact phones and transactions, as one aggregate; and the
// light rows and the per-customer summary the debts pages and the sale screen read.

#include "core/value/value.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tovix {

// The name a debt shows and is searched by for a person (its customer, its seller): the name the
// record carries, else the first and last name it carries.
inline QString debtPersonName(const std::optional<QString>& name, const std::optional<QString>& firstName,
                              const std::optional<QString>& lastName) {
    if (name && !name->trimmed().isEmpty()) return *name;
    return (firstName.value_or(QString()).trimmed() + QLatin1Char(' ') + lastName.value_or(QString()).trimmed()).trimmed();
}

struct ClientDebtCustomerRecord {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    bool operator==(const ClientDebtCustomerRecord&) const = default;
};
TOVIX_VALUE(ClientDebtCustomerRecord, id, name, firstName, lastName)

struct ClientDebtShopRecord {
    std::optional<QString> id;
    std::optional<QString> name;
    bool operator==(const ClientDebtShopRecord&) const = default;
};
TOVIX_VALUE(ClientDebtShopRecord, id, name)

struct ClientDebtCreatedByRecord {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    bool operator==(const ClientDebtCreatedByRecord&) const = default;
};
TOVIX_VALUE(ClientDebtCreatedByRecord, id, name, firstName, lastName)

struct ClientDebtTransactionCustomerRecord {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> customerType;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    QList<QString> phoneNumbers;
    bool operator==(const ClientDebtTransactionCustomerRecord&) const = default;
};
TOVIX_VALUE(ClientDebtTransactionCustomerRecord, id, name, customerType, firstName, lastName, phoneNumbers)

struct ClientDebtPaymentTypeRecord {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> paymentTypeId;
    bool operator==(const ClientDebtPaymentTypeRecord&) const = default;
};
TOVIX_VALUE(ClientDebtPaymentTypeRecord, id, name, paymentTypeId)

struct ClientDebtPaymentRecord {
    std::optional<QString> id;
    std::optional<double> amount;
    std::optional<ClientDebtPaymentTypeRecord> paymentType;
    bool operator==(const ClientDebtPaymentRecord&) const = default;
};
TOVIX_VALUE(ClientDebtPaymentRecord, id, amount, paymentType)

struct ClientDebtTransactionRecord {
    std::optional<QString> id;
    std::optional<QString> externalId;
    std::optional<QString> debtId;
    std::optional<QString> comment;
    std::optional<ClientDebtShopRecord> shop;
    std::optional<ClientDebtCreatedByRecord> createdBy;
    std::optional<QString> createdAt;
    std::optional<double> amount;
    std::optional<ClientDebtTransactionCustomerRecord> customer;
    std::optional<QString> sourceType;
    std::optional<QString> sourceId;
    std::optional<QString> cashboxId;
    QList<ClientDebtPaymentRecord> payments;
    bool operator==(const ClientDebtTransactionRecord&) const = default;
};
TOVIX_VALUE(ClientDebtTransactionRecord, id, externalId, debtId, comment, shop, createdBy, createdAt, amount, customer, sourceType, sourceId,
            cashboxId, payments)

struct ClientDebtSnapshot {
    std::optional<QString> id;
    QString companyId;
    std::optional<QString> orderId;
    std::optional<QString> orderNumber;
    std::optional<QString> externalId;
    std::optional<double> amount;
    std::optional<double> paidAmount;
    std::optional<QString> comment;
    std::optional<QString> repaymentDate;
    std::optional<QString> createdAt;
    std::optional<QString> status;
    std::optional<QString> updatedAt;
    std::optional<QString> createdAtTz;
    std::optional<QString> repaymentAtTz;
    std::optional<ClientDebtCustomerRecord> customer;
    std::optional<ClientDebtShopRecord> shop;
    std::optional<ClientDebtCreatedByRecord> createdBy;
    QList<QString> payments;
    QList<QString> contactPhones;
    QList<ClientDebtTransactionRecord> transactions;
    bool operator==(const ClientDebtSnapshot&) const = default;
};
TOVIX_VALUE(ClientDebtSnapshot, id, companyId, orderId, orderNumber, externalId, amount, paidAmount, comment, repaymentDate, createdAt, status,
            updatedAt, createdAtTz, repaymentAtTz, customer, shop, createdBy, payments, contactPhones, transactions)

struct ClientDebtSearchRowRecord {
    QString id;
    std::optional<QString> createdAt;
    std::optional<QString> repaymentDate;
    std::optional<double> amount;
    std::optional<double> paidAmount;
    bool operator==(const ClientDebtSearchRowRecord&) const = default;
};
TOVIX_VALUE(ClientDebtSearchRowRecord, id, createdAt, repaymentDate, amount, paidAmount)

struct ClientDebtCustomerSummaryRecord {
    double lastDebtAmount = 0;
    QString lastRepaymentDate;
    double totalActiveDebtAmount = 0;
    bool operator==(const ClientDebtCustomerSummaryRecord&) const = default;
};
TOVIX_VALUE(ClientDebtCustomerSummaryRecord, lastDebtAmount, lastRepaymentDate, totalActiveDebtAmount)

// Which debts by their amounts; a missing paid amount counts as 0.
enum class ClientDebtPaidState { any,
                                 nothingPaid,
                                 overdue,
                                 fullyPaid,
                                 partlyPaid };

// The filters of the debts list; the text is expected lower-cased already.
struct ClientDebtSearchFilter {
    QString companyId;
    std::optional<QString> searchText;
    QStringList shopIds;  // any of them
    std::optional<QString> customerId;
    std::optional<QString> createdById;
    std::optional<double> minAmount;
    std::optional<double> maxAmount;
    QStringList paymentTypeIds;
    // The creation time read as ISO 8601 falls on one of these days ("yyyy-MM-dd"); both or neither.
    std::optional<QString> createdFromDay;
    std::optional<QString> createdToDay;
    // The repayment date as the list shows it ("dd.MM.yyyy"; "" for debts without one).
    std::optional<QString> shownRepaymentDate;
    ClientDebtPaidState paidState = ClientDebtPaidState::any;
    bool withRepayments = false;  // at least one repayment transaction
    qint64 nowMs = 0;             // overdue: the repayment date is at or before this moment
};

// The ids of one page, newest first, and the number of all matches.
struct ClientDebtSearchPage {
    QStringList ids;
    int count = 0;
    bool operator==(const ClientDebtSearchPage&) const = default;
};

struct ClientDebtNamedAmountRecord {
    QString name;
    double amount = 0;
    bool operator==(const ClientDebtNamedAmountRecord&) const = default;
};
TOVIX_VALUE(ClientDebtNamedAmountRecord, name, amount)

// Figures over every matching debt and the payments of its repayments.
struct ClientDebtStatsRecord {
    double totalDebtAmount = 0;
    double totalPaidAmount = 0;
    int customerCount = 0;  // a debt without a customer counts under the empty id
    int fullyPaidCount = 0;
    int nothingPaidOrderCount = 0;  // distinct orders of debts whose paid amount is 0 or missing
    int overdueCount = 0;
    double systemRepaymentAmount = 0;               // payments without a company payment type id
    double namedRepaymentAmount = 0;                // payments with a payment type name
    QList<ClientDebtNamedAmountRecord> byTypeName;  // in order of first appearance, newest debt first
    bool operator==(const ClientDebtStatsRecord&) const = default;
};
TOVIX_VALUE(ClientDebtStatsRecord, totalDebtAmount, totalPaidAmount, customerCount, fullyPaidCount, nothingPaidOrderCount, overdueCount,
            systemRepaymentAmount, namedRepaymentAmount, byTypeName)

}  // namespace tovix
