#pragma once

// Debt writes whose outcome is open, checked against the server: found there, the write was made
// and the server's copy is stored; missing once the server can no longer be taking it, the write
// was not made and may be done again; with the server out of reach it stays open, and no second
// write of that debt (or of its customer, for a bulk repayment) may go out until a check settles it.

#include "features/clients_debt_module/domain/client_debt_repository.h"

#include <chrono>
#include <functional>
#include <memory>

namespace tovix::clients_debt {

struct DebtWriteCheck {
    // confirmed, notReceived, or pending while it stays open.
    PendingDebtPaymentState state = PendingDebtPaymentState::pending;
    // Open although the server answered: it may still be taking the write. Checked again then.
    std::optional<std::chrono::milliseconds> checkAgainIn;
    QList<ClientDebtEntity> debts;  // the server's copies the check read
};

// The writes touching one debt (or customer) after a check of each open one.
struct DebtWriteReview {
    std::optional<PendingDebtPaymentEntity> unsettled;  // the first still open
    std::optional<std::chrono::milliseconds> checkAgainIn;
    // Settled by this check, or earlier with nobody looking; each is reported here once.
    QList<PendingDebtPaymentEntity> confirmed;
    QList<PendingDebtPaymentEntity> notReceived;
    std::optional<ClientDebtEntity> debt;  // the server's copy of the reviewed debt, when read
    bool blocked() const { return unsettled.has_value(); }
    bool settled(const QString& id) const;
    // The message key of what was settled: a confirmation first.
    QString notice() const;
    // Takes in one write's check; `debtId` names the reviewed debt, whose copy is kept.
    void add(PendingDebtPaymentEntity write, const DebtWriteCheck& check, const QString& debtId);
    // One check of a write as a review.
    static DebtWriteReview of(const PendingDebtPaymentEntity& write, const DebtWriteCheck& check);
};

// Message keys: the write's outcome is not known yet, it was confirmed, it did not reach the server.
QString unknownOutcomeKey(const PendingDebtPaymentEntity& write);
QString confirmedKey(const PendingDebtPaymentEntity& write);
QString notReceivedKey(const PendingDebtPaymentEntity& write);

// Marks a write as out in this process while it lives: its answer may yet come, so no review
// or start-up check decides it meanwhile. Kept in the coroutine that sends the write, it goes
// with that coroutine however it ends.
class OutgoingDebtWrite {
public:
    explicit OutgoingDebtWrite(QString id);
    ~OutgoingDebtWrite();
    OutgoingDebtWrite(const OutgoingDebtWrite&) = delete;
    OutgoingDebtWrite& operator=(const OutgoingDebtWrite&) = delete;
    static bool isOut(const QString& id);

private:
    QString id_;
};

class PendingDebtPayments {
public:
    // A write the server has not shown after this long is taken as never made.
    static constexpr std::chrono::milliseconds kSettleAfter{std::chrono::minutes(2)};

    struct Options {
        std::chrono::milliseconds settleAfter = kSettleAfter;
        std::function<QDateTime()> nowUtc;
    };

    explicit PendingDebtPayments(std::shared_ptr<ClientDebtRepository> debts);
    PendingDebtPayments(std::shared_ptr<ClientDebtRepository> debts, Options options);

    QDateTime nowUtc() const { return options_.nowUtc(); }

    // Recorded before the request leaves; a write that cannot be recorded must not be sent
    // (this throws).
    QCoro::Task<void> begin(PendingDebtPaymentEntity write);
    // The answer came: answered or refused. A failure to note it is logged; the write then
    // stays open and the next check settles it.
    QCoro::Task<void> end(QString id, PendingDebtPaymentState state);
    // Reads the debts the write touched from the server and settles the write when it can.
    QCoro::Task<DebtWriteCheck> check(PendingDebtPaymentEntity write);
    // `asked`: the cashier asked the server again, so what its copy shows now settles the write;
    // otherwise a write the copy does not show yet stays open for `settleAfter` from its sending.
    QCoro::Task<DebtWriteReview> review(QString debtId, QString customerId, bool asked = false);
    // Every open write of the company once, as at a start: confirmations found are kept to be
    // shown when their debt is opened. Answers the checks made.
    QCoro::Task<QList<std::pair<PendingDebtPaymentEntity, DebtWriteCheck>>> settleAll();

private:
    QCoro::Task<DebtWriteCheck> checkOne(PendingDebtPaymentEntity write, bool noticeShown, bool asked = false);

    std::shared_ptr<ClientDebtRepository> debts_;
    Options options_;
};

}  // namespace tovix::clients_debt
