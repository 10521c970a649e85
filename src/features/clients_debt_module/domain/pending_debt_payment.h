#pragma once

// A debt payment, bulk repayment or debt edit from just before its request leaves until its
// outcome is known. The server protocol gives these writes no key of their own, so a request
// whose answer never came may still have been applied: it is checked against the server's debts
// and never sent again blindly.

#include "features/clients_debt_module/domain/client_debt_entities.h"

#include <QDateTime>

#include <stdexcept>

namespace tovix::clients_debt {

enum class PendingDebtPaymentKind { payment,
                                    bulkRepayment,
                                    edit };
TOVIX_ENUM(PendingDebtPaymentKind, payment, bulkRepayment, edit)

// pending: the outcome is open; answered: the server answered; confirmed: a check found it on
// the server; notReceived: a check found it missing; refused: the server turned it down.
enum class PendingDebtPaymentState { pending,
                                     answered,
                                     confirmed,
                                     notReceived,
                                     refused };
TOVIX_ENUM(PendingDebtPaymentState, pending, answered, confirmed, notReceived, refused)

// A debt as the till knew it when the write left.
struct KnownDebtPosition {
    QString debtId;
    double paidAmount = 0;
    std::optional<QString> lastTransactionId;
    bool operator==(const KnownDebtPosition&) const = default;
};
TOVIX_VALUE(KnownDebtPosition, debtId, paidAmount, lastTransactionId)

KnownDebtPosition knownPositionOf(const ClientDebtEntity& debt);

struct PendingDebtPaymentEntity {
    QString id;
    PendingDebtPaymentKind kind = PendingDebtPaymentKind::payment;
    std::optional<QString> debtId;      // a payment or an edit
    std::optional<QString> customerId;  // the debt's customer, or the customer repaid in bulk
    double amount = 0;
    QList<DebtPaymentEntity> parts;          // by payment type
    QList<KnownDebtPosition> known;          // the paid or edited debt, or the customer's open debts
    std::optional<double> knownActiveTotal;  // a bulk repayment: the customer's debt left
    std::optional<UpdateClientDebtEntity> edit;
    QString userId;
    QDateTime sentAt;  // UTC
    PendingDebtPaymentState state = PendingDebtPaymentState::pending;
    // False for a confirmation found with nobody looking; it is shown once the debt is opened.
    bool noticeShown = true;

    // Settling it changes what may be paid on that debt: one of its own, or of its customer
    // (an empty debt id: any write of the customer).
    bool touches(const QString& debtId, const QString& customerId) const;
    bool operator==(const PendingDebtPaymentEntity&) const = default;
};
TOVIX_VALUE(PendingDebtPaymentEntity, id, kind, debtId, customerId, amount, parts, known, knownActiveTotal, edit, userId, sentAt, state,
            noticeShown)

// The request may have reached the server, and no answer tells what became of it.
class DebtWriteOutcomeUnknown : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The write was not applied: the server turned it down, or the request never left the till.
class DebtWriteRefused : public std::runtime_error {
public:
    enum class Reason { notSent,
                        notAllowed,
                        notFound,
                        refused };
    DebtWriteRefused(Reason why, QString serverText)
        : std::runtime_error("the debt write was refused: " + serverText.toStdString()), reason(why), serverMessage(std::move(serverText)) {}

    Reason reason;
    QString serverMessage;  // the server's own words, when it answered
};

// What the server's copy of a debt holds of a write, judged by the repayments after the last one
// the till knew of (all of them when it knew none; when that one is gone, those of the day of the
// write onwards):
// a payment of that amount split the same way by payment type; without repayments in the copy,
// a paid amount grown by at least the payment.
bool debtHoldsPayment(const PendingDebtPaymentEntity& payment, const ClientDebtEntity& server);
// The part of a bulk repayment the debt took: its new repayments in the repayment's payment types.
double bulkShareOn(const PendingDebtPaymentEntity& bulk, const ClientDebtEntity& server);
// The comment, repayment date and every sent repayment's split as the edit set them.
bool debtHoldsEdit(const UpdateClientDebtEntity& edit, const ClientDebtEntity& server);

}  // namespace tovix::clients_debt
