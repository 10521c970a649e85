/*
 * Drives the repayment of one debt, or of a customer's debts in bulk, from the choice of payment
 * types to the outcome shown. The handlers change copies of one state, in which totalPrice caps
 * the chosen amounts and payAmount is their sum. A payment has a fixed order: the right and the
 * amount are checked, earlier open writes are reviewed, the new write is recorded, the request is
 * sent, and the debts are read again. A refusal is explained from balances read afresh, while a
 * lost answer is checked and settled through the review. debtId_, customerId_ and ownWriteId_
 * carry the target and this sheet's own open write from one step to the next.
 */
#include "features/shared/gcc_workarounds.h"

#include "features/clients_debt_module/presentation/payment_for_client_debt_bloc.h"

#include "core/network/error/error_model.h"
#include "core/services/logging/log.h"
#include "core/utils/extensions/date_format.h"
#include "core/utils/extensions/parse_extensions.h"

#include <QPointer>
#include <QTimer>
#include <QUuid>

namespace tovix::clients_debt {

namespace {

using PayEmitter = PaymentForClientDebtBloc::Emitter;

// Copies the current state, lets `fill` change the copy and emits it, so fields that `fill` leaves
// alone keep their values. With an emitter that is done nothing happens and `fill` is not run,
// which lets callers use this after an await without asking first.
template <class Fill>
void emitPayment(const PayEmitter& emit, Fill fill) {
    if (emit.isDone()) return;
    auto next = emit.state();
    fill(next);
    emit(std::move(next));
}

// payAmount is derived, so this has to run after a change to selectedPaymentTypes; otherwise the
// check before sending and the request itself would use an old sum.
void sumSelection(PaymentForClientDebtState& s) {
    double sum = 0;
    for (const auto& p : s.selectedPaymentTypes) sum += p.amount;
    s.payAmount = sum;
}

// A failure shown once: the message, then at once an empty one.
void failOnce(const PayEmitter& emit, const QString& key) {
    // Leaves errorReason and errorText alone: a caller that wants them shown sets them in an
    // emission of its own beforehand.
    emitPayment(emit, [&](PaymentForClientDebtState& s) {
        s.errorMessage = key;
        s.status = SubmissionStatus::failure;
    });
    emitPayment(emit, [](PaymentForClientDebtState& s) {
        s.errorMessage.clear();
        s.status = SubmissionStatus::initial;
    });
}

// `reason` (a message key, "{error}" filled by `text`) says why, when the key alone does not.
void failPayment(const PayEmitter& emit, const QString& key, const QString& reason = {}, const QString& text = {}) {
    // Unlike failOnce, the failure stays in the state until a later step clears it. Leaving out
    // `reason` and `text` empties both, so the explanation of an earlier failure does not stick to
    // this one.
    emitPayment(emit, [&](PaymentForClientDebtState& s) {
        s.errorMessage = key;
        s.errorReason = reason;
        s.errorText = text;
        s.status = SubmissionStatus::failure;
    });
}

// Nothing to pay, a negative line or more than is owed is never sent.
bool payableSelection(const PaymentForClientDebtState& s) {
    if (s.payAmount <= 0 || s.selectedPaymentTypes.isEmpty()) return false;
    for (const auto& p : s.selectedPaymentTypes) {
        if (p.amount < 0) return false;
    }
    // The small allowance is for binary fractions: parts of 0.1 and 0.2 add up to slightly more
    // than 0.3, and paying a total of 0.3 in full must still pass.
    return s.payAmount <= s.totalPrice + 1e-9;
}

}  // namespace

// Gives 0 for a type that is not selected as well as for one selected with 0, so the result alone
// does not tell the two apart.
double PaymentForClientDebtState::amountOf(const PaymentTypeEntity& type) const {
    for (const auto& p : selectedPaymentTypes) {
        if (p.paymentType == type) return p.amount;
    }
    return 0;
}

// Works out the debt as it stands with `payment` added, without asking the server. The paid sum is
// taken anew from all transactions, not added to the old paidAmount; a transaction without an
// amount counts as 0. A debt of 150 with one transaction of 45 and a payment of 105 gives 150 paid
// and becomes "fully_paid"; with a payment of 100 it gives 145 and keeps its status.
ClientDebtEntity debtAfterPayment(const ClientDebtEntity& debt, const ClientDebtTransactionEntity& payment) {
    auto out = debt;
    QList<ClientDebtTransactionEntity> transactions = debt.transactions.value_or(QList<ClientDebtTransactionEntity>{});
    transactions.push_back(payment);
    double paid = 0.0;
    for (const auto& t : transactions) paid += t.amount.value_or(0);
    out.transactions = transactions;
    out.paidAmount = paid;
    if (paid >= debt.amount.value_or(0)) out.status = QStringLiteral("fully_paid");
    return out;
}

// Needs the new totalPrice already set. The list is emptied and the choices are put back in their
// old order, so earlier ones keep their amounts and later ones give way: with 60 and 40 chosen and
// the total down to 70, the first stays 60 and the second becomes 10.
void PaymentForClientDebtBloc::holdSelectionToTotal(PaymentForClientDebtState& s) {
    // The choice never asks for more than is owed now.
    const auto chosen = s.selectedPaymentTypes;
    s.selectedPaymentTypes.clear();
    for (const auto& c : chosen) selectAmount(s, c.paymentType, c.amount);
    // A choice with no room left was put back at 0; it goes, so no empty part is sent with the
    // payment.
    s.selectedPaymentTypes.removeIf([](const SelectedDebtPayment& p) { return p.amount <= 0; });
    sumSelection(s);
}

// Sets the amount of one type, adding the type when it is not chosen yet. With 100 owed and 60 on
// other types, asking for 70 gives 40. If the others already reach the total the result is 0,
// never a negative amount.
void PaymentForClientDebtBloc::selectAmount(PaymentForClientDebtState& s, const PaymentTypeEntity& type, double amount) {
    double others = 0;
    for (const auto& p : s.selectedPaymentTypes) {
        if (!(p.paymentType == type)) others += p.amount;
    }
    // Together the chosen amounts never exceed what is owed.
    const double capped = std::max(0.0, std::min(amount, s.totalPrice - others));
    // A type already chosen is changed in place, which keeps one entry per type and the order that
    // holdSelectionToTotal goes by.
    for (auto& p : s.selectedPaymentTypes) {
        if (p.paymentType == type) {
            p.amount = capped;
            sumSelection(s);
            return;
        }
    }
    s.selectedPaymentTypes.push_back({type, capped});
    sumSelection(s);
}

// writes_ is built from s_, so s_ has to be declared ahead of it in the class: members are
// initialised in the order of their declaration, not in the order of this list.
PaymentForClientDebtBloc::PaymentForClientDebtBloc(Services services, double totalPrice, QObject* parent)
    : Bloc(QStringLiteral("PaymentForClientDebtBloc"), PaymentForClientDebtState{totalPrice}, parent),
      s_(std::move(services)),
      writes_(s_.debts, PendingDebtPayments::Options{s_.settleAfter, s_.nowUtc}) {
    if (!s_.nowUtc) s_.nowUtc = [] { return QDateTime::currentDateTimeUtc(); };
    if (!s_.userId) s_.userId = [] { return QString(); };

    on<FetchPaymentTypesEvent>([this](FetchPaymentTypesEvent, Emitter emit) -> QCoro::Task<void> {
        try {
            auto reading = s_.paymentTypes->getAllCompanyPaymentTypes();
            const auto all = co_await std::move(reading);
            const auto types = getAvailablePaymentTypes(all);
            emitPayment(emit, [&](PaymentForClientDebtState& s) { s.paymentTypes = types; });
        } catch (...) {
            Log::e(QStringLiteral("debt payment types load failed"), LogError(std::current_exception()));
            failPayment(emit, QStringLiteral("DEBT_PAYMENT_TYPES_LOAD_FAILED"));
        }
    });

    on<SelectPaymentTypeForDebtEvent>([](SelectPaymentTypeForDebtEvent e, Emitter emit) -> QCoro::Task<void> {
        // Works as a switch: a type already chosen is taken out, and its amount becomes free for
        // the others; any other type is added with the asked amount, cut to what is still
        // uncovered.
        emitPayment(emit, [&](PaymentForClientDebtState& s) {
            const auto it = std::find_if(s.selectedPaymentTypes.begin(), s.selectedPaymentTypes.end(),
                                         [&](const SelectedDebtPayment& p) { return p.paymentType == e.paymentType; });
            if (it != s.selectedPaymentTypes.end()) {
                s.selectedPaymentTypes.erase(it);
                sumSelection(s);
            } else {
                selectAmount(s, e.paymentType, e.payAmount);
            }
        });
        co_return;
    });

    on<ChangeDebtPayAmountEvent>([](ChangeDebtPayAmountEvent e, Emitter emit) -> QCoro::Task<void> {
        if (e.payAmount < 0) co_return;  // a negative amount is refused
        // A type not chosen yet is added by this too. An amount of 0 keeps the entry in the list,
        // so a field emptied while typing does not drop its payment type.
        emitPayment(emit, [&](PaymentForClientDebtState& s) { selectAmount(s, e.paymentType, e.payAmount); });
    });

    on<RemoveDebtPaymentTypeEvent>([](RemoveDebtPaymentTypeEvent e, Emitter emit) -> QCoro::Task<void> {
        emitPayment(emit, [&](PaymentForClientDebtState& s) {
            s.selectedPaymentTypes.removeIf([&](const SelectedDebtPayment& p) { return p.paymentType == e.paymentType; });
            sumSelection(s);
        });
        co_return;
    });

    on<FetchDebtDetailsEvent>([this](FetchDebtDetailsEvent e, Emitter emit) -> QCoro::Task<void> {
        // Set before the first await, because the review at the end of this handler and the
        // explanation of a refusal look the debt up by it.
        debtId_ = e.debtId;
        emitPayment(emit, [](PaymentForClientDebtState& s) { s.status = SubmissionStatus::inProgress; });
        // The sheet can be closed while the server is answering; the pointer turns null then, and
        // it is tested before members are used again.
        QPointer<PaymentForClientDebtBloc> self(this);
        // A catch block may not contain co_await, so the exception is kept here and the stored
        // debt is read after the block.
        std::exception_ptr failure;
        try {
            auto loading = s_.debts->getOnlineDebtDetails(e.debtId);
            const auto debt = co_await std::move(loading);
            auto writing = s_.debts->updateCurrentDebt(debt);
            co_await std::move(writing);
            if (self && debt.customer && debt.customer->id) customerId_ = *debt.customer->id;
            emitPayment(emit, [&](PaymentForClientDebtState& s) {
                // The total comes first, since holdSelectionToTotal cuts the choice to it. Amounts
                // picked while the debt was loading are thus fitted to the balance just read.
                s.totalPrice = debt.remaining();
                holdSelectionToTotal(s);
                s.status = SubmissionStatus::success;
                s.debt = debt;
            });
        } catch (...) {
            failure = std::current_exception();
            Log::e(QStringLiteral("debt details load failed"), LogError(failure));
        }
        if (failure && self) {
            // Without the server the sheet works on what the till holds: its balance, never the
            // debt's first amount, and the cashier reads why.
            std::optional<ClientDebtEntity> stored;
            try {
                auto reading = s_.debts->getDebtById(e.debtId);
                stored = co_await std::move(reading);
            } catch (...) {
                Log::w(QStringLiteral("stored debt read failed"), LogError(std::current_exception()));
            }
            if (!self) co_return;
            // Reason and text go out before failOnce sends the message, so they are already in the
            // state when the message appears, and they stay after it is cleared. With no stored
            // debt either, the debt and the total remain as they were.
            emitPayment(emit, [&](PaymentForClientDebtState& s) {
                if (stored) {
                    s.debt = stored;
                    s.totalPrice = std::max(0.0, stored->remaining());
                    holdSelectionToTotal(s);
                }
                s.errorReason = stored ? QStringLiteral("DEBT_DETAILS_REASON_STORED") : QStringLiteral("DEBT_REASON_ERROR");
                // Only the program's words: a server out of reach is said so, any other failure
                // (a debt the server does not answer, an answer it cannot read) by the key alone.
                s.errorText = net::serverUnavailableMessage(failure).value_or(QString());
            });
            failOnce(emit, QStringLiteral("DEBT_DETAILS_LOAD_FAILED"));
        }
        // An earlier write of this debt left open (a lost answer, a till stopped) is checked now.
        if (self) co_await mayWrite(emit);
    });

    on<FetchCurrentUserDetailsEvent>([this](FetchCurrentUserDetailsEvent, Emitter emit) -> QCoro::Task<void> {
        try {
            auto reading = s_.debts->getUser(s_.userId());
            const auto user = co_await std::move(reading);
            // A user not found, or a failed read, leaves currentUser as it was and shows no error:
            // newWrite then takes the id from the services, and the shop in a request is left
            // empty.
            if (user) emitPayment(emit, [&](PaymentForClientDebtState& s) { s.currentUser = user; });
        } catch (...) {
            Log::e(QStringLiteral("Error while fetching current user details"), LogError(std::current_exception()));
        }
    });

    on<FetchCurretCustomerDebtStatisticsEvent>([this](FetchCurretCustomerDebtStatisticsEvent e, Emitter emit) -> QCoro::Task<void> {
        customerId_ = e.customerId;
        emitPayment(emit, [](PaymentForClientDebtState& s) { s.status = SubmissionStatus::inProgress; });
        QPointer<PaymentForClientDebtBloc> self(this);
        try {
            auto loading = s_.debts->getCustomerDebtStatus(e.customerId);
            const auto stats = co_await std::move(loading);
            // Changes the statistics only; totalPrice, the cap on the chosen amounts, keeps its
            // value.
            emitPayment(emit, [&](PaymentForClientDebtState& s) {
                s.status = SubmissionStatus::success;
                s.customerDebtStatistics = stats;
            });
        } catch (...) {
            Log::e(QStringLiteral("customer debt statistics load failed"), LogError(std::current_exception()));
            failOnce(emit, QStringLiteral("DEBT_CLIENT_STATISTICS_LOAD_FAILED"));
        }
        if (self) co_await mayWrite(emit);
    });

    // Droppable: a second tap while pay is still running is discarded and does not wait its turn,
    // so it cannot start another payment afterwards.
    on<MakePaymentForDebtEvent>([this](MakePaymentForDebtEvent, Emitter emit) -> QCoro::Task<void> { co_await pay(emit); },
                                bloc::EventMode::Droppable);
    on<BulkdRepaymentEvent>(
        [this](BulkdRepaymentEvent e, Emitter emit) -> QCoro::Task<void> { co_await repayInBulk(emit, e.customerId); },
        bloc::EventMode::Droppable);
    on<CheckDebtPaymentEvent>([this](CheckDebtPaymentEvent e, Emitter emit) -> QCoro::Task<void> { co_await mayWrite(emit, e.asked); },
                              bloc::EventMode::Droppable);
}

// Fills what both kinds of write have in common. The caller adds the debt or customer and the
// positions known before sending. The id is new for each call, and the user is the loaded one, or
// the services' when none is loaded or it has no id.
PendingDebtPaymentEntity PaymentForClientDebtBloc::newWrite(PendingDebtPaymentKind kind, const PaymentForClientDebtState& s) const {
    PendingDebtPaymentEntity w;
    w.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    w.kind = kind;
    w.amount = s.payAmount;
    for (const auto& p : s.selectedPaymentTypes) w.parts.push_back({p.amount, p.paymentType.id.value_or(QString())});
    w.userId = s.currentUser ? s.currentUser->id.value_or(s_.userId()) : s_.userId();
    w.sentAt = s_.nowUtc().toUTC();
    return w;
}

// Reviews earlier writes of the current debt and customer and tells whether a new one may go out.
// False also when a write was just confirmed: with 100 owed and an older payment of 40 found made,
// a choice of 100 made before the review no longer fits, so the cashier has to look again.
QCoro::Task<bool> PaymentForClientDebtBloc::mayWrite(Emitter emit, bool asked) {
    auto writes = writes_;  // the controller may go while this waits
    const QString debtId = debtId_, customerId = customerId_;
    QPointer<PaymentForClientDebtBloc> self(this);
    // Cleared again by applyReview, which runs once the review is back.
    emitPayment(emit, [](PaymentForClientDebtState& s) { s.checkingPayment = true; });
    auto reviewing = writes.review(debtId, customerId, asked);
    const DebtWriteReview review = co_await std::move(reviewing);
    if (!self) co_return false;
    applyReview(emit, review);
    co_return !review.blocked() && review.confirmed.isEmpty();
}

// Records the write, sends the request and closes the record. True means the server accepted it
// and the caller goes on to refresh; on false the state already tells the outcome, so the caller
// just stops.
QCoro::Task<bool> PaymentForClientDebtBloc::send(Emitter emit, PendingDebtPaymentEntity write,
                                                 std::function<QCoro::Task<DebtOperationEntity>()> request) {
    auto writes = writes_;
    QPointer<PaymentForClientDebtBloc> self(this);
    const OutgoingDebtWrite out(write.id);
    try {
        // Recording comes before sending. Were the answer lost with nothing recorded, no later
        // review could find the payment, so a write that cannot be recorded is not sent at all.
        auto recording = writes.begin(write);
        co_await std::move(recording);
    } catch (...) {
        Log::e(QStringLiteral("debt write not recorded, so not sent"), LogError(std::current_exception()));
        failPayment(emit, QStringLiteral("DEBT_PAYMENT_FAILED"), QStringLiteral("DEBT_REASON_ERROR"), net::errorMessage(std::current_exception()));
        co_return false;
    }
    // Refused and unknown must stay apart: a refused write is closed at once, while one without a
    // known outcome may have been made and stays open until a check settles it. Any exception
    // other than DebtWriteOutcomeUnknown counts as a refusal.
    enum class Outcome { answered,
                         refused,
                         unknown } outcome = Outcome::answered;
    std::exception_ptr refusal;
    try {
        auto sending = request();
        co_await std::move(sending);
    } catch (const DebtWriteOutcomeUnknown&) {
        outcome = Outcome::unknown;
    } catch (...) {
        refusal = std::current_exception();
        Log::e(QStringLiteral("debt payment refused"), LogError(refusal));
        outcome = Outcome::refused;
    }
    if (outcome != Outcome::unknown) {
        // Done whether or not the sheet is still there; a record left open would hold up later
        // payments although the outcome is known.
        auto ending = writes.end(write.id, outcome == Outcome::answered ? PendingDebtPaymentState::answered : PendingDebtPaymentState::refused);
        co_await std::move(ending);
        if (outcome == Outcome::refused && self) {
            auto explaining = explainRefusal(emit, refusal, write.kind, write.amount);
            co_await std::move(explaining);
        }
        co_return outcome == Outcome::answered;
    }
    // Set before the check, so that applyReview recognises the result as this sheet's own payment
    // and shows success or failure, not a general notice.
    if (self) ownWriteId_ = write.id;
    auto checking = writes.check(write);
    const DebtWriteCheck check = co_await std::move(checking);
    if (self) applyReview(emit, DebtWriteReview::of(write, check));
    // False even when the check found the payment made: applyReview has then shown the success,
    // and a true would let pay add the same payment to the debt itself.
    co_return false;
}

// Finds the most useful reason for a refusal by reading the balance again, then puts it in the
// state with the total and the choice fitted to that balance.
QCoro::Task<void> PaymentForClientDebtBloc::explainRefusal(Emitter emit, std::exception_ptr refusal, PendingDebtPaymentKind kind, double amount) {
    using Reason = DebtWriteRefused::Reason;
    Reason reason = Reason::refused;
    QString said;
    try {
        // Thrown again only to learn its type. Anything but DebtWriteRefused keeps the general
        // reason and an empty server text, which ends as the "silent" message unless the balance
        // explains more.
        if (refusal) std::rethrow_exception(refusal);
    } catch (const DebtWriteRefused& r) {
        reason = r.reason;
        said = r.serverMessage;
    } catch (...) {
    }
    // Another till may have paid meanwhile: what is owed now, as the server has it, for this
    // sheet and for the list behind it.
    QPointer<PaymentForClientDebtBloc> self(this);
    const auto debts = s_.debts;
    const QString debtId = debtId_, customerId = customerId_;
    std::optional<ClientDebtEntity> debt;
    std::optional<CustomerDebtStatisticsEntity> stats;
    // A request that was never sent changed nothing on the server, so there is nothing to read
    // again.
    if (reason != Reason::notSent) {
        try {
            if (kind == PendingDebtPaymentKind::payment && !debtId.isEmpty()) {
                auto loading = debts->getOnlineDebtDetails(debtId);
                debt = co_await std::move(loading);
                auto storing = debts->updateCurrentDebt(*debt);
                co_await std::move(storing);
            } else if (!customerId.isEmpty()) {
                auto loading = debts->getCustomerDebtStatus(customerId);
                stats = co_await std::move(loading);
                auto loadingLast = debts->getLastDebts();
                auto latest = co_await std::move(loadingLast);
                auto storing = debts->updateLastDebtChanges(std::move(latest));
                co_await std::move(storing);
            }
        } catch (...) {
            // Only logged, as the refusal still has to be shown. A balance read before the error
            // stays in use, for instance when just storing it failed.
            Log::w(QStringLiteral("debt read after a refused payment failed"), LogError(std::current_exception()));
        }
    }
    if (!self) co_return;
    // The single debt's balance goes before the customer's total; with neither read, the balance
    // tests below are skipped.
    const std::optional<double> left = debt ? std::optional<double>(debt->remaining()) : stats ? std::optional<double>(stats->totalActiveDebtAmount)
                                                                                               : std::nullopt;
    QString why;
    // The order decides: a balance that explains the refusal wins over the server's reason. If 100
    // was sent and 70 is left, the cashier reads that it was more than is left, even with a reason
    // of notAllowed. The margin of 0.005 treats a rest such as 0.004 as paid.
    if (reason == Reason::notSent) why = QStringLiteral("DEBT_PAYMENT_REASON_OFFLINE");
    else if (left && *left <= 0.005) why = QStringLiteral("DEBT_PAYMENT_REASON_ALREADY_PAID");
    else if (left && amount > *left + 0.005) why = QStringLiteral("DEBT_PAYMENT_REASON_MORE_THAN_LEFT");
    else if (reason == Reason::notAllowed) why = QStringLiteral("DEBT_PAYMENT_REASON_NOT_ALLOWED");
    else if (reason == Reason::notFound) why = QStringLiteral("DEBT_PAYMENT_REASON_NOT_FOUND");
    else why = said.trimmed().isEmpty() ? QStringLiteral("DEBT_PAYMENT_REASON_REFUSED_SILENT") : QStringLiteral("DEBT_PAYMENT_REASON_REFUSED");
    emitPayment(emit, [&](PaymentForClientDebtState& st) {
        // The debt is replaced only by a newer copy of itself, or filled in when none is shown.
        if (debt && (!st.debt || st.debt->id == debt->id)) st.debt = debt;
        if (stats) st.customerDebtStatistics = stats;
        if (left) {
            st.totalPrice = std::max(0.0, *left);
            holdSelectionToTotal(st);
        }
        st.errorMessage = QStringLiteral("DEBT_PAYMENT_FAILED");
        st.errorReason = why;
        st.errorText = said.trimmed();
        st.status = SubmissionStatus::failure;
    });
}

// Puts the result of a review in the state, for a check of this sheet's own lost write as well as
// for older writes. An own write found made counts as a success, one found not made as a failure;
// for others a notice is enough.
void PaymentForClientDebtBloc::applyReview(const Emitter& emit, const DebtWriteReview& review) {
    const bool own = review.settled(ownWriteId_);
    const bool ownMade = own && !review.confirmed.isEmpty() && std::any_of(review.confirmed.begin(), review.confirmed.end(), [&](const PendingDebtPaymentEntity& w) { return w.id == ownWriteId_; });
    // Forgotten once settled, so a later review does not report the same payment a second time.
    if (own) ownWriteId_.clear();
    // An own write that was not made gets no notice, because the error message set below already
    // says so.
    const QString notice = ownMade ? QStringLiteral("DEBT_PAYMENT_CONFIRMED_BY_SERVER") : own ? QString()
                                                                                              : review.notice();
    emitPayment(emit, [&](PaymentForClientDebtState& st) {
        st.unsettledPayment = review.unsettled;
        st.checkingPayment = false;
        if (review.debt && st.debt && st.debt->id == review.debt->id) {
            st.debt = review.debt;
            st.totalPrice = review.debt->remaining();
        }
        // With the choice emptied and payAmount at 0, payableSelection refuses another attempt
        // until new amounts are picked.
        if (ownMade) {
            st.selectedPaymentTypes.clear();
            st.payAmount = 0;
            st.status = SubmissionStatus::success;
            st.successMessage = kPaymentMadeSuccessfully;
        } else if (own) {
            // The choice is kept here, so the cashier can send the same payment again without
            // entering it anew.
            st.status = SubmissionStatus::failure;
            st.errorMessage = QStringLiteral("DEBT_PAYMENT_NOT_RECEIVED");
        } else if (st.status == SubmissionStatus::inProgress && (review.blocked() || !review.confirmed.isEmpty())) {
            // No payment now: one is open, or one found made changed what is owed.
            st.status = SubmissionStatus::initial;
        }
        st.notice = notice;
    });
    // Emptied right after being shown, so that a later change of state does not bring the notice
    // up again.
    if (!notice.isEmpty()) emitPayment(emit, [](PaymentForClientDebtState& st) { st.notice.clear(); });
    // A wait of 5000 ms becomes 5250 ms. The timer has this object as its context, so it does not
    // fire once the object is destroyed.
    if (review.checkAgainIn) {
        // A little past the moment, so the server's silence then counts.
        QTimer::singleShot(review.checkAgainIn->count() + 250, this, [this] { add(CheckDebtPaymentEvent{}); });
    }
}

// Pays the chosen amounts on the loaded debt. Each early return leaves its own message in the
// state, except where mayWrite or send has already done so.
QCoro::Task<void> PaymentForClientDebtBloc::pay(Emitter emit) {
    // One snapshot serves the whole payment: the request, the recorded write and the local
    // transaction are all built from it and agree even if the choice changes during an await.
    const auto s = emit.state();
    if (s_.mayRepay && !s_.mayRepay()) co_return failPayment(emit, QStringLiteral("DEBT_NO_PERMISSION"));
    if (!s.debt || !s.debt->id) co_return failPayment(emit, QStringLiteral("DEBT_PAYMENT_FAILED"), QStringLiteral("DEBT_PAYMENT_REASON_NOT_LOADED"));
    if (!payableSelection(s)) co_return failPayment(emit, QStringLiteral("DEBT_PAYMENT_AMOUNT_INVALID"));
    // Must come before mayWrite: applyReview takes the status back to initial only from
    // inProgress, which frees the sheet when the review stops the payment.
    emitPayment(emit, [](PaymentForClientDebtState& st) {
        st.status = SubmissionStatus::inProgress;
        st.errorMessage.clear();
        st.errorReason.clear();
        st.errorText.clear();
    });
    QPointer<PaymentForClientDebtBloc> self(this);
    debtId_ = *s.debt->id;
    if (s.debt->customer && s.debt->customer->id) customerId_ = *s.debt->customer->id;
    auto checking = mayWrite(emit);
    if (!co_await std::move(checking) || !self) co_return;
    PaymentForDebtEntity request;
    request.amount = s.payAmount;
    request.shopId = s.currentUser ? s.currentUser->currentShopId.value_or(QString()) : QString();
    for (const auto& p : s.selectedPaymentTypes) request.payments.push_back({p.amount, p.paymentType.id.value_or(QString())});
    auto write = newWrite(PendingDebtPaymentKind::payment, s);
    write.debtId = *s.debt->id;
    if (!customerId_.isEmpty()) write.customerId = customerId_;
    // The position comes from the snapshot, before this payment, so a later check has the earlier
    // state to compare with.
    write.known = {knownPositionOf(*s.debt)};
    const auto debts = s_.debts;
    const QString debtId = *s.debt->id;
    // The lambda holds its own copies of the repository pointer, the id and the request, so it
    // does not depend on this object while the request runs.
    auto sending = send(emit, write, [debts, debtId, request] { return debts->makePaymentForDebt(debtId, request); });
    if (!co_await std::move(sending)) co_return;
    if (!self) co_return;
    // Accepted: from here on nothing may invite a second payment.
    ClientDebtTransactionEntity made;
    const auto& user = s.currentUser;
    made.shop = ClientDebtShop{user ? user->currentShopId.value_or(QString()) : QString(), user ? user->shopName.value_or(QString()) : QString()};
    made.createdBy = ClientDebtCreatedBy{user ? user->id.value_or(QString()) : QString(), user ? user->name.value_or(QString()) : QString(), {}, {}};
    made.createdAt = DateFormat(kUtcDateTimePattern).format(s_.nowUtc().toUTC());
    // Kept until the refresh brings the server's copy, which replaces the debt's transactions
    // whole. Ids of its own keep two such payments and their parts apart in the store (parts are
    // stored under their transaction's id), and each part keeps its payment type.
    made.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    for (const auto& p : s.selectedPaymentTypes) {
        ClientDebtPaymentEntity part;
        part.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        part.amount = p.amount;
        part.paymentType = ClientDebtPaymentEntityType{p.paymentType.id, p.paymentType.name, p.paymentType.paymentTypeId};
        made.payments.push_back(part);
    }
    made.amount = request.amount;
    // The payment is written to the till's copy before the server is asked again. If that reading
    // fails, the stored debt already shows the money as paid, and its lower balance limits the
    // next payment.
    auto local = debtAfterPayment(*s.debt, made);
    auto writing = s_.debts->updateCurrentDebt(local);
    co_await std::move(writing);
    QString warning;
    // A failed refresh gives a warning beside the success, not a failure, as the money has been
    // accepted. `local` then keeps the debt worked out above.
    try {
        auto loading = s_.debts->getOnlineDebtDetails(*s.debt->id);
        local = co_await std::move(loading);
        auto storing = s_.debts->updateCurrentDebt(local);
        co_await std::move(storing);
    } catch (...) {
        Log::w(QStringLiteral("debt refresh after payment failed"), LogError(std::current_exception()));
        warning = QStringLiteral("DEBT_REFRESH_FAILED");
    }
    emitPayment(emit, [&](PaymentForClientDebtState& st) {
        st.debt = local;
        st.totalPrice = local.remaining();
        st.selectedPaymentTypes.clear();
        st.payAmount = 0;
        st.status = SubmissionStatus::success;
        st.successMessage = kPaymentMadeSuccessfully;
        st.warningMessage = warning;
    });
}

// Same order as pay, but for a customer: the request names no debt, so the open debts known
// beforehand are recorded with the write, and afterwards the list is read again in place of a
// local transaction.
QCoro::Task<void> PaymentForClientDebtBloc::repayInBulk(Emitter emit, QString customerId) {
    const auto s = emit.state();
    if (s_.mayRepay && !s_.mayRepay()) co_return failPayment(emit, QStringLiteral("DEBT_NO_PERMISSION"));
    if (customerId.isEmpty() || !payableSelection(s)) co_return failPayment(emit, QStringLiteral("DEBT_PAYMENT_AMOUNT_INVALID"));
    emitPayment(emit, [](PaymentForClientDebtState& st) {
        st.status = SubmissionStatus::inProgress;
        st.errorMessage.clear();
        st.errorReason.clear();
        st.errorText.clear();
    });
    QPointer<PaymentForClientDebtBloc> self(this);
    customerId_ = customerId;
    auto checking = mayWrite(emit);
    if (!co_await std::move(checking) || !self) co_return;
    BulkRepaymentEntity request{customerId, {}};
    for (const auto& p : s.selectedPaymentTypes) request.payments.push_back({p.amount, p.paymentType.id.value_or(QString())});
    auto write = newWrite(PendingDebtPaymentKind::bulkRepayment, s);
    write.customerId = customerId;
    // Left unset when the statistics did not load, so that an unknown total is not recorded as 0.
    if (s.customerDebtStatistics) write.knownActiveTotal = s.customerDebtStatistics->totalActiveDebtAmount;
    // The customer's open debts as this till has them, brought up to date first when the server
    // answers: where the repayment may land, and what a check tells new repayments by.
    const auto debts = s_.debts;
    // A failure here does not stop the repayment: the debts already stored on the till are used.
    try {
        auto loading = debts->getLastDebts();
        auto latest = co_await std::move(loading);
        auto storing = debts->updateLastDebtChanges(std::move(latest));
        co_await std::move(storing);
    } catch (...) {
        Log::w(QStringLiteral("debts refresh before bulk repayment failed"), LogError(std::current_exception()));
    }
    if (!self) co_return;
    try {
        auto reading = debts->getCustomerDebts(customerId);
        const auto stored = co_await std::move(reading);
        for (const auto& d : stored) {
            // Debts without an id cannot be told apart later, and those with no more than 0.005
            // left count as paid, so neither is recorded.
            if (d.id && d.remaining() > 0.005) write.known.push_back(knownPositionOf(d));
        }
    } catch (...) {
        Log::w(QStringLiteral("the customer's stored debts could not be read"), LogError(std::current_exception()));
    }
    if (!self) co_return;
    auto sending = send(emit, write, [debts, request] { return debts->bulkRepayDebts(request); });
    if (!co_await std::move(sending)) co_return;
    if (!self) co_return;
    QString warning;
    try {
        // Which debts the money went to is not known here, so the list has to come from the
        // server. Should reading or storing it fail, the repayment still counts as made and only a
        // warning is added.
        auto loading = s_.debts->getLastDebts();
        auto latest = co_await std::move(loading);
        auto storing = s_.debts->updateLastDebtChanges(std::move(latest));
        const bool stored = co_await std::move(storing);
        if (!stored) warning = QStringLiteral("DEBT_REFRESH_FAILED");
    } catch (...) {
        Log::w(QStringLiteral("debts refresh after bulk repayment failed"), LogError(std::current_exception()));
        warning = QStringLiteral("DEBT_REFRESH_FAILED");
    }
    emitPayment(emit, [&](PaymentForClientDebtState& st) {
        st.selectedPaymentTypes.clear();
        st.payAmount = 0;
        st.status = SubmissionStatus::success;
        st.successMessage = kPaymentMadeSuccessfully;
        st.warningMessage = warning;
    });
}

}  // namespace tovix::clients_debt
