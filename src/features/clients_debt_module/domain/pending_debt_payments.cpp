/*
 * Takes a debt write from its record to a settled outcome through the repository. begin must
 * finish before the request leaves and end follows the answer; a write left pending goes through
 * checkOne, reached from check, review and settleAll. checkOne reads the server's debts, weighs
 * them with the debtHolds functions and bulkShareOn, then stores the copies and after them the
 * outcome. review and settleAll pass over writes marked by a living OutgoingDebtWrite, whose ids
 * sit in one set shared by the process.
 */
#include "features/shared/gcc_workarounds.h"

#include "features/clients_debt_module/domain/pending_debt_payments.h"

#include "core/services/logging/log.h"

#include <QSet>

#include <algorithm>

namespace tovix::clients_debt {

namespace {

constexpr double kPendingPaymentHalfCent = 0.005;

// Created on first use and shared by all markers. It has no lock, so markers and checks belong on
// one thread.
QSet<QString>& writesOut() {
    static QSet<QString> ids;
    return ids;
}

}  // namespace

bool DebtWriteReview::settled(const QString& id) const {
    const auto is = [&](const PendingDebtPaymentEntity& w) { return w.id == id; };
    return !id.isEmpty() && (std::any_of(confirmed.begin(), confirmed.end(), is) || std::any_of(notReceived.begin(), notReceived.end(), is));
}

// One key stands for the whole review, taken from the first entry of its list; empty when nothing
// was settled.
QString DebtWriteReview::notice() const {
    if (!confirmed.isEmpty()) return confirmedKey(confirmed.front());
    if (!notReceived.isEmpty()) return notReceivedKey(notReceived.front());
    return {};
}

void DebtWriteReview::add(PendingDebtPaymentEntity write, const DebtWriteCheck& check, const QString& debtId) {
    for (const auto& d : check.debts) {
        // With an empty debt id the review is about a customer, and no single copy is kept. A
        // later check's copy replaces an earlier one, so the last read stays.
        if (!debtId.isEmpty() && d.id == debtId) debt = d;
    }
    // The write was passed in as it was read, still pending; the lists must carry the state the
    // check found.
    write.state = check.state;
    if (check.state == PendingDebtPaymentState::confirmed) {
        confirmed.push_back(std::move(write));
    } else if (check.state == PendingDebtPaymentState::notReceived) {
        notReceived.push_back(std::move(write));
    } else {
        if (!unsettled) unsettled = std::move(write);
        // The shortest wait wins: 90 s and 30 s give 30 s. A check without a wait, as when the
        // server could not be read, changes nothing.
        if (check.checkAgainIn && (!checkAgainIn || *check.checkAgainIn < *checkAgainIn)) checkAgainIn = check.checkAgainIn;
    }
}

DebtWriteReview DebtWriteReview::of(const PendingDebtPaymentEntity& write, const DebtWriteCheck& check) {
    DebtWriteReview out;
    out.add(write, check, write.debtId.value_or(QString()));
    return out;
}

QString unknownOutcomeKey(const PendingDebtPaymentEntity& write) {
    return write.kind == PendingDebtPaymentKind::edit ? QStringLiteral("DEBT_EDIT_RESULT_UNKNOWN") : QStringLiteral("DEBT_PAYMENT_RESULT_UNKNOWN");
}

QString confirmedKey(const PendingDebtPaymentEntity& write) {
    return write.kind == PendingDebtPaymentKind::edit ? QStringLiteral("DEBT_EDIT_CONFIRMED_BY_SERVER")
                                                      : QStringLiteral("DEBT_PAYMENT_CONFIRMED_BY_SERVER");
}

QString notReceivedKey(const PendingDebtPaymentEntity& write) {
    return write.kind == PendingDebtPaymentKind::edit ? QStringLiteral("DEBT_EDIT_NOT_APPLIED") : QStringLiteral("DEBT_PAYMENT_NOT_RECEIVED");
}

OutgoingDebtWrite::OutgoingDebtWrite(QString id) : id_(std::move(id)) {
    // Uses id_, as the parameter has been moved from. The set holds an id once, so of two markers
    // with the same id the first destroyed would end the mark for both.
    writesOut().insert(id_);
}

OutgoingDebtWrite::~OutgoingDebtWrite() {
    writesOut().remove(id_);
}

bool OutgoingDebtWrite::isOut(const QString& id) {
    return writesOut().contains(id);
}

PendingDebtPayments::PendingDebtPayments(std::shared_ptr<ClientDebtRepository> debts) : PendingDebtPayments(std::move(debts), Options{}) {}

PendingDebtPayments::PendingDebtPayments(std::shared_ptr<ClientDebtRepository> debts, Options options)
    : debts_(std::move(debts)), options_(std::move(options)) {
    // nowUtc() calls this without a test, and an empty std::function throws. The default is UTC to
    // match sentAt.
    if (!options_.nowUtc) options_.nowUtc = [] { return QDateTime::currentDateTimeUtc(); };
}

QCoro::Task<void> PendingDebtPayments::begin(PendingDebtPaymentEntity write) {
    auto recording = debts_->recordDebtPayment(std::move(write));
    co_await std::move(recording);
}

QCoro::Task<void> PendingDebtPayments::end(QString id, PendingDebtPaymentState state) {
    try {
        // The notice counts as shown, so this write does not come up again in a later review.
        auto settling = debts_->settleDebtPayment(id, state, true);
        co_await std::move(settling);
    } catch (...) {
        Log::e(QStringLiteral("debt write outcome not recorded"), LogError(std::current_exception()));
    }
}

QCoro::Task<DebtWriteCheck> PendingDebtPayments::check(PendingDebtPaymentEntity write) {
    // `asked` stays false here, so a write the server does not show is given its settling time.
    auto checking = checkOne(std::move(write), true);
    co_return co_await std::move(checking);
}

// Ends in one of three ways: the server could not be read, pending without a time to check again;
// read but too early to call the write missing, pending with that time; otherwise confirmed or
// notReceived, with the copies and outcome handed to the store.
QCoro::Task<DebtWriteCheck> PendingDebtPayments::checkOne(PendingDebtPaymentEntity write, bool noticeShown, bool asked) {
    DebtWriteCheck out;
    bool holds = false;
    try {
        if (write.kind == PendingDebtPaymentKind::bulkRepayment) {
            // The customer's own figure tells whether the server can be read at all; a debt of
            // it that no longer answers is passed over.
            auto asking = debts_->getCustomerDebtStatus(write.customerId.value_or(QString()));
            const auto status = co_await std::move(asking);
            double share = 0;
            for (const auto& known : write.known) {
                std::optional<ClientDebtEntity> debt;
                // Caught per debt, so one unreadable debt does not end the check of the others.
                try {
                    auto loading = debts_->getOnlineDebtDetails(known.debtId);
                    debt = co_await std::move(loading);
                } catch (...) {
                    Log::w(QStringLiteral("a debt of a bulk repayment could not be read"), LogError(std::current_exception()));
                }
                if (!debt) continue;
                share += bulkShareOn(write, *debt);
                out.debts.push_back(*debt);
            }
            // A second proof beside the shares, for when some debts could not be read: 500 known,
            // 200 repaid and at most 300 left now means it was applied. Without a known total only
            // the shares decide.
            const bool totalFell = write.knownActiveTotal && status.totalActiveDebtAmount <= *write.knownActiveTotal - write.amount + kPendingPaymentHalfCent;
            holds = share + kPendingPaymentHalfCent >= write.amount || totalFell;
        } else {
            auto loading = debts_->getOnlineDebtDetails(write.debtId.value_or(QString()));
            const auto debt = co_await std::move(loading);
            out.debts.push_back(debt);
            holds = write.kind == PendingDebtPaymentKind::edit ? write.edit && debtHoldsEdit(*write.edit, debt) : debtHoldsPayment(write, debt);
        }
    } catch (...) {
        Log::w(QStringLiteral("debt write check: the server could not be read"), LogError(std::current_exception()));
        co_return out;
    }
    // Only a missing write waits; one that was found is settled at once. Sent 30 s ago with a
    // settling time of two minutes, it is checked again in 90 s.
    if (!holds && !asked) {
        const qint64 waited = write.sentAt.msecsTo(options_.nowUtc());
        if (waited < options_.settleAfter.count()) {
            // A clock set back makes `waited` negative; the floor of zero keeps the wait from
            // exceeding settleAfter.
            out.checkAgainIn = std::chrono::milliseconds(options_.settleAfter.count() - std::max<qint64>(0, waited));
            co_return out;
        }
    }
    // The server's copies first: a till stopped between the two checks the write again. Copies
    // that cannot be stored leave the outcome as it is; the next refresh brings them.
    try {
        if (out.debts.size() == 1 && write.kind != PendingDebtPaymentKind::bulkRepayment) {
            auto storing = debts_->updateCurrentDebt(out.debts.front());
            co_await std::move(storing);
        } else if (!out.debts.isEmpty()) {
            auto storing = debts_->updateLastDebtChanges(out.debts);
            co_await std::move(storing);
        }
    } catch (...) {
        Log::w(QStringLiteral("debt write check: the server's copies not stored"), LogError(std::current_exception()));
    }
    const auto state = holds ? PendingDebtPaymentState::confirmed : PendingDebtPaymentState::notReceived;
    // A failure here does not change the answer: the caller still gets the settled state, while
    // the stored write stays open for a later check.
    try {
        auto settling = debts_->settleDebtPayment(write.id, state, noticeShown);
        co_await std::move(settling);
    } catch (...) {
        Log::e(QStringLiteral("debt write outcome not recorded"), LogError(std::current_exception()));
    }
    Log::i(QStringLiteral("debt write %1 %2 by the server").arg(write.id, holds ? QStringLiteral("confirmed") : QStringLiteral("not received")));
    out.state = state;
    co_return out;
}

QCoro::Task<DebtWriteReview> PendingDebtPayments::review(QString debtId, QString customerId, bool asked) {
    DebtWriteReview out;
    QList<PendingDebtPaymentEntity> writes;
    try {
        auto reading = debts_->getDebtPayments();
        writes = co_await std::move(reading);
    } catch (...) {
        Log::e(QStringLiteral("debt writes could not be read"), LogError(std::current_exception()));
    }
    for (auto& w : writes) {
        if (!w.touches(debtId, customerId)) continue;
        // getDebtPayments returns open writes and those with a notice not shown yet, so one that
        // is not pending is here for its notice.
        if (w.state != PendingDebtPaymentState::pending) {
            // Settled with nobody looking: shown now, once.
            (w.state == PendingDebtPaymentState::confirmed ? out.confirmed : out.notReceived).push_back(w);
            try {
                // The state is passed back unchanged; only the shown mark is new. If this fails,
                // the next review reports the write again.
                auto marking = debts_->settleDebtPayment(w.id, w.state, true);
                co_await std::move(marking);
            } catch (...) {
                Log::w(QStringLiteral("debt write notice not marked as shown"), LogError(std::current_exception()));
            }
            continue;
        }
        // Its answer may still come, so it blocks the debt without a question to the server and
        // without a time to check again.
        if (OutgoingDebtWrite::isOut(w.id)) {
            if (!out.unsettled) out.unsettled = w;
            continue;
        }
        // The notice is recorded as shown because this review itself carries it to the caller.
        auto checking = checkOne(w, true, asked);
        const DebtWriteCheck c = co_await std::move(checking);
        out.add(w, c, debtId);
    }
    co_return out;
}

QCoro::Task<QList<std::pair<PendingDebtPaymentEntity, DebtWriteCheck>>> PendingDebtPayments::settleAll() {
    QList<std::pair<PendingDebtPaymentEntity, DebtWriteCheck>> out;
    QList<PendingDebtPaymentEntity> writes;
    try {
        auto reading = debts_->getDebtPayments();
        writes = co_await std::move(reading);
    } catch (...) {
        Log::e(QStringLiteral("debt writes could not be read"), LogError(std::current_exception()));
    }
    for (const auto& w : writes) {
        // Settled writes waiting for their notice are left to review, which shows them.
        if (w.state != PendingDebtPaymentState::pending || OutgoingDebtWrite::isOut(w.id)) continue;
        // False keeps the notice for a later review. `asked` is false as well, so a write sent
        // moments before a restart stays open.
        auto checking = checkOne(w, false);
        // The write in the pair keeps the state it was read with; the outcome is in the check
        // beside it.
        out.push_back({w, co_await std::move(checking)});
    }
    co_return out;
}

}  // namespace tovix::clients_debt
