/*
 * Runs the payment step of a sale, return or exchange: it offers payment types, keeps the split
 * between them, issues the fiscal receipt and writes the order. Events reach coroutine handlers,
 * which copy the current state, change the copy and emit it; after a wait they read the state
 * again, because another handler may have changed it. The selected types and payAmount describe
 * the same split and have to be changed together. Completing goes through onMakePayment, which
 * calls fiscalise before the local write so that a retry can reuse what was already issued. The
 * Tovix Pay part checks whether the shop can use it, retries that check while it is undecided, and
 * gives the caller a verdict through resolveTovixPayPayment.
 */
#include "features/payment/presentation/make_payment_bloc.h"

#include "features/open_cashbox/open_cashbox_bloc.h"

#include "core/local_source/local_storage.h"
#include "core/localization/translator.h"
#include "core/network/error/error_model.h"
#include "core/services/logging/log.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/extensions/parse_extensions.h"
#include "features/payment/domain/epos_transaction_builder.h"
#include "features/sale/domain/rules/discount_limit_policy.h"

#include <QUuid>

#include <algorithm>
#include <cmath>

namespace tovix::payment {

namespace {

QString translated(const QString& key, const QHash<QString, QString>& named = {}) {
    return Translator::instance().tr(key, {}, named);
}

// The message of a fiscal failure: the service's own for a server failure, else the text.
// The fiscal service out of reach is said as such; its refusal of the receipt stays in its own
// words under the fiscal receipt's error.
QString eposFailureText(std::exception_ptr error) {
    // Handlers are tried from top to bottom, so the two network types have to stay above the
    // general ones. The error must not be null, since rethrowing a null exception pointer is
    // undefined.
    try {
        std::rethrow_exception(error);
    } catch (const net::ServerUnreachableException& e) {
        return translated(QStringLiteral("FISCAL_SERVICE_UNAVAILABLE"), {{QStringLiteral("detail"), e.message}});
    } catch (const net::ServerException& e) {
        return translated(QStringLiteral("MAKE_PAYMENT_EPOS_ERROR"), {{QStringLiteral("message"), e.message}});
    } catch (const std::exception& e) {
        return translated(QStringLiteral("MAKE_PAYMENT_EPOS_ERROR"), {{QStringLiteral("message"), QStringLiteral("Exception: ") + QString::fromUtf8(e.what())}});
    } catch (...) {
        return translated(QStringLiteral("MAKE_PAYMENT_EPOS_ERROR"), {{QStringLiteral("message"), QStringLiteral("Exception")}});
    }
}

// Separates a receipt that may have been registered from one that was not. fiscalise keeps its
// record of the call when this is true and removes it otherwise, so a new failure type counts as
// "no receipt made" unless it is FiscalAnswerLost.
bool answerLost(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const FiscalAnswerLost&) {
        return true;
    } catch (...) {
        return false;
    }
}

// Compares the whole server message with this one code; onAddGiftCard then shows its own text in
// place of the raw message.
bool isGiftCardNotFound(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const net::ServerException& e) {
        return e.message == QStringLiteral("gift_card_not_found");
    } catch (...) {
        return false;
    }
}

QList<sale::SaleOrderItemEntity> linesOf(const sale::SaleOrderEntity& order) {
    QList<sale::SaleOrderItemEntity> lines;
    for (const auto& [key, line] : order.items) lines.push_back(line);
    return lines;
}

}  // namespace

// The comparison is written out by hand, so a field added to the state has to be added here too,
// or two states that differ in it alone will count as equal. Payment types are compared by
// position: the same types in another order are a different state.
bool MakePaymentState::operator==(const MakePaymentState& o) const {
    auto typesEqual = [](const QList<PaymentTypeEntity>& a, const QList<PaymentTypeEntity>& b) {
        if (a.size() != b.size()) return false;
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (!valueEquals(a[i], b[i])) return false;
        }
        return true;
    };
    return makePaymentStatus == o.makePaymentStatus && addGiftCardStatus == o.addGiftCardStatus &&
           debtActionStatus == o.debtActionStatus && shopEposStatus == o.shopEposStatus && totalPrice == o.totalPrice &&
           payAmount == o.payAmount && typesEqual(paymentTypes, o.paymentTypes) && selectedPaymentTypes == o.selectedPaymentTypes &&
           errorMessage == o.errorMessage && loyaltyProgram == o.loyaltyProgram && createdDebt == o.createdDebt && customer == o.customer &&
           customerDebt == o.customerDebt && customerAction == o.customerAction && hasCashboxEpos == o.hasCashboxEpos &&
           fiscalRefused == o.fiscalRefused && tovixPayAvailability == o.tovixPayAvailability;
}

// The argument has three meanings: nullopt leaves the stored debt as it is, a debt with an empty
// order id clears it, and one with an order id replaces it. onDeleteDebt relies on the second case
// by passing a default entity.
MakePaymentState MakePaymentState::copyWithDebtAndCustomerAction(const std::optional<CreatedDebtEntity>& debt) const {
    MakePaymentState s = *this;
    s.debtActionStatus = SubmissionStatus::success;
    s.customerAction = MakePaymentCustomerAction::initial;
    if (debt) {
        if (debt->orderId.isEmpty()) {
            s.createdDebt.reset();
        } else {
            s.createdDebt = debt;
        }
    }
    return s;
}

namespace {
MakePaymentState initialState(const MakePaymentSetup& setup) {
    MakePaymentState s;
    // With finances off there is no cashbox to ask, and onCashboxIntegration returns at once, so
    // the status has to start as success; nothing would move it there later.
    s.shopEposStatus = setup.financesEnabled ? SubmissionStatus::initial : SubmissionStatus::success;
    s.totalPrice = setup.totalPrice;
    s.selectedPaymentTypes = setup.firstSelection;
    s.loyaltyProgram = setup.loyaltyProgram;
    s.customer = setup.customer;
    s.customerDebt = setup.customerDebt;
    return s;
}
}  // namespace

// The base class is initialised before the members, so initialState reads the setup while it is
// still whole; setup_ takes it by move afterwards.
MakePaymentBloc::MakePaymentBloc(MakePaymentSetup setup, MakePaymentServices services, QObject* parent)
    : Bloc(QStringLiteral("MakePaymentBloc"), initialState(setup), parent), setup_(std::move(setup)), services_(std::move(services)) {
    retryTimer_.setSingleShot(true);
    QObject::connect(&retryTimer_, &QTimer::timeout, this, [this] {
        if (!isClosed()) add(GetPaymentTypes{lastCashboxId_});
    });
    using B = bloc::Bloc<MakePaymentState>;
    // Wraps a member function pointer as a handler. The event and the emitter are moved into the
    // handler's by-value parameters, which live in the coroutine frame and so survive its
    // suspensions.
    auto bind = [this](auto method) {
        return [this, method](auto e, Emitter emit) { return (this->*method)(std::move(e), std::move(emit)); };
    };
    B::on<ChangeStatusEvent>(bind(&MakePaymentBloc::onChangeStatus));
    B::on<SelectPaymentEvent>(bind(&MakePaymentBloc::onSelectPayment));
    B::on<DeletePaymentEvent>(bind(&MakePaymentBloc::onDeletePayment));
    B::on<UpdatePaymentEvent>(bind(&MakePaymentBloc::onUpdatePayment));
    B::on<SetSelectedPaymentEvent>(bind(&MakePaymentBloc::onSetSelectedPayment));
    // A pay event that arrives while one is being handled is dropped, so a double press does not
    // start a second fiscal call. The other handlers have no such mode.
    B::on<DoMakePaymentEvent>(bind(&MakePaymentBloc::onMakePayment), bloc::EventMode::Droppable);
    B::on<AddGiftCardEvent>(bind(&MakePaymentBloc::onAddGiftCard));
    B::on<AddDebtEvent>(bind(&MakePaymentBloc::onAddDebt));
    B::on<EditDebtEvent>(bind(&MakePaymentBloc::onEditDebt));
    B::on<DeleteDebtEvent>(bind(&MakePaymentBloc::onDeleteDebt));
    B::on<SelectCustomerOnMakePaymentEvent>(bind(&MakePaymentBloc::onSelectCustomer));
    B::on<GetCustomerDebtDetailsEvent>(bind(&MakePaymentBloc::onCustomerDebtDetails));
    B::on<RemoveClientFromMakePaymentEvent>(bind(&MakePaymentBloc::onRemoveClient));
    B::on<GetCashboxIntegration>(bind(&MakePaymentBloc::onCashboxIntegration));
    B::on<GetPaymentTypes>(bind(&MakePaymentBloc::onGetPaymentTypes));
}

MakePaymentBloc::~MakePaymentBloc() {
    // Closing in this body lets the shutdown work run while retryTimer_, setup_ and services_
    // still exist; they are destroyed as soon as the body ends.
    close();
}

void MakePaymentBloc::onClosing() {
    stopTovixPayRetry();
    // A debt written for this payment is only wanted by a payment that went through.
    const auto& s = state();
    // An order id in createdDebt means that the debt was written by onAddDebt. If the payment did
    // not reach success, that debt is removed again; after a success it stays.
    if (s.makePaymentStatus != SubmissionStatus::success && s.createdDebt && !s.createdDebt->orderId.isEmpty() && services_.repository) {
        auto repository = services_.repository;
        const QString orderId = s.createdDebt->orderId;
        // The repository and the id are passed as parameters, not captured: parameters are copied
        // into the coroutine frame, while captures would die with this temporary lambda at the
        // first suspension. The task also uses nothing of the bloc, which may be gone before the
        // answer comes.
        [](std::shared_ptr<MakePaymentRepository> repo, QString id) -> QCoro::Task<void> {
            try {
                auto deleting = repo->deleteDebt(id);
                co_await std::move(deleting);
            } catch (...) {
                Log::e(QStringLiteral("MakePaymentBloc: the debt of an unpaid order could not be removed"), LogError(std::current_exception()));
            }
        }(repository, orderId);
    }
}

double MakePaymentBloc::roundRetail(double v) const {
    return roundUp(v, int(setup_.retailPrecision));
}

// A customer action describes one transition, so a following state must not repeat it. Handlers
// start from this copy and set the action again where they mean it.
MakePaymentState MakePaymentBloc::base(const MakePaymentState& s) const {
    MakePaymentState next = s;
    next.customerAction = MakePaymentCustomerAction::initial;
    return next;
}

// Keeps the change to hand back in step with the split. With a total of 80 and 100 paid, the cash
// entry gets a returnedAmount of 20; when nothing is overpaid the value is cleared. Call it after
// payAmount has its new value.
void MakePaymentBloc::applyCashChange(MakePaymentState& s) {
    for (const auto& [type, amount] : s.selectedPaymentTypes) {
        if (!isCash(type)) continue;
        PaymentTypeEntity cash = type;
        const double change = s.payAmount - s.totalPrice;
        cash.returnedAmount = change > 0 ? std::optional<Number>(change) : std::nullopt;
        // The entry is replaced in the container that the loop is walking, so the return has to
        // follow at once. The change is put on the first cash entry found.
        s.selectedPaymentTypes.replaceKey(cash);
        return;
    }
}

// ---- payment types ----

QList<PaymentTypeEntity> MakePaymentBloc::initializePaymentTypes(const QList<PaymentTypeEntity>& companyTypes) const {
    QList<PaymentTypeEntity> out;
    for (const auto& type : companyTypes) {
        if (isHiddenBasePaymentTypeId(type.paymentTypeId)) continue;
        if (type.dontShowInMakePayment == true || type.isActive != true) continue;
        // The on-account entry is the controller's own (below): a company type on the debt base
        // would show it twice and, chosen, be paid as money with no debt behind it.
        if (type.id == kDebtId || type.paymentTypeId == kDebtId) continue;
        // An exchange is not offered Tovix Pay, and a return is offered it when the original order
        // has something refundable through it.
        if (isTovixPay(type) && (setup_.saleType == SaleKind::exchange || (setup_.isReturn && setup_.tovixPayRefundableAmount <= 0))) continue;
        out.push_back(type);
    }
    // This entry exists on the till alone and needs the order-debt permission. Both of its ids are
    // kDebtId, which is how onDeleteDebt finds it in the selection. A return does not get it.
    if (tovix::isActive(setup_.permissions, QStringLiteral("order-debt")) && !setup_.isReturn) {
        PaymentTypeEntity debt;
        debt.id = kDebtId;
        debt.paymentTypeId = kDebtId;
        debt.name = tovix::tr(QStringLiteral("PAYMENT_ON_CREDIT"));
        debt.isEditable = false;
        debt.balance = 0;
        debt.initialAmount = 0;
        out.push_back(debt);
    }
    return out;
}

// Prefills a return with the payments of the original order, if at least one of them was Tovix
// Pay. With 100 to return and an original paid as 50 cash and 70 Tovix Pay, it seeds Tovix Pay 70
// and then cash 30. The seeds are returned and their sum goes to `seeded`; the state itself is
// left to the caller.
PaymentSelection MakePaymentBloc::seedParentPayments(const QList<PaymentTypeEntity>& offered, const MakePaymentState& current,
                                                     double& seeded) const {
    PaymentSelection seeds;
    seeded = 0;
    if (!setup_.isReturn) return seeds;
    const bool anyTovix = std::any_of(setup_.parentPayments.begin(), setup_.parentPayments.end(),
                                      [](const auto& p) { return isTovixPayPaymentTypeId(p.paymentTypeId); });
    if (!anyTovix) return seeds;
    // Two passes put the Tovix Pay payments first and keep the order within both groups. The
    // remaining amount is used up in this order, so a shortfall falls on the other types before it
    // touches the Tovix Pay refund.
    QList<ParentPaymentEntity> ordered;
    for (const auto& p : setup_.parentPayments)
        if (isTovixPayPaymentTypeId(p.paymentTypeId)) ordered << p;
    for (const auto& p : setup_.parentPayments)
        if (!isTovixPayPaymentTypeId(p.paymentTypeId)) ordered << p;
    for (const auto& p : ordered) {
        auto it = std::find_if(offered.begin(), offered.end(), [&](const auto& t) { return t.id == p.companyPaymentTypeId; });
        if (it == offered.end()) continue;
        // The handler runs again on retries. Types that are already selected are skipped, so a
        // second run does not seed them twice or overwrite what the cashier has changed.
        if (current.selectedPaymentTypes.contains(it->id) || seeds.contains(it->id)) continue;
        const double remaining = current.totalPrice - current.payAmount - seeded;
        if (remaining <= 0) break;
        // The recorded amount may carry either sign, so its size is what counts, capped at what is
        // still uncovered.
        const double amount = std::min(std::abs(p.paidAmount), remaining);
        if (amount <= 0) continue;
        PaymentTypeEntity type = *it;
        type.initialAmount = amount;
        const bool tovix = isTovixPayPaymentTypeId(p.paymentTypeId);
        // A Tovix Pay refund has to be made in full, as resolveTovixPayPayment checks later, so
        // its seed is locked against editing and removal.
        type.isEditable = !tovix;
        type.isRemovable = !tovix;
        seeds.put(type, amount);
        seeded += amount;
    }
    return seeds;
}

// Emits in two steps: first the types and the seeded payments, so that the screen can be used,
// then the Tovix Pay availability, which may need a network call. The retry timer and the return
// of the connection send the same event again, so the handler has to bear being repeated.
QCoro::Task<void> MakePaymentBloc::onGetPaymentTypes(GetPaymentTypes e, Emitter emit) {
    const std::optional<QString> cashboxId = setup_.financesEnabled ? e.cashboxId : std::nullopt;
    try {
        auto reading = services_.paymentTypes->getCompanyPaymentTypes(cashboxId);
        const QList<PaymentTypeEntity> companyTypes = co_await emit.await(std::move(reading));
        // Remembered once the read has succeeded; the retries ask for this cashbox again.
        lastCashboxId_ = cashboxId;
        const QList<PaymentTypeEntity> offered = initializePaymentTypes(companyTypes);
        MakePaymentState s = base(emit.state());
        double seeded = 0;
        const PaymentSelection seeds = seedParentPayments(offered, s, seeded);
        for (const auto& [type, amount] : seeds) s.selectedPaymentTypes.put(type, amount);
        // The seeded sum is added to payAmount in the same state that receives the seeds, so
        // listeners do not see the one without the other.
        s.payAmount += seeded;
        s.paymentTypes = offered;
        emit(s);
        if (std::none_of(offered.begin(), offered.end(), [](const auto& t) { return isTovixPay(t); })) co_return;
        // A return skips the shop check: a refundable amount is already what made the type appear
        // in the list, so it is marked available and a pending retry is stopped.
        if (setup_.isReturn) {
            stopTovixPayRetry();
            MakePaymentState next = base(emit.state());
            next.tovixPayAvailability = TovixPayAvailability::available;
            emit(next);
            co_return;
        }
        auto resolving = resolveTovixPayAvailability();
        const TovixPayAvailability availability = co_await emit.await(std::move(resolving));
        // Both results mean that the question is still open, so it is asked again later. The other
        // results are answers, and they end the retries.
        if (availability == TovixPayAvailability::offline || availability == TovixPayAvailability::unverified) {
            scheduleTovixPayRetry();
        } else {
            stopTovixPayRetry();
        }
        MakePaymentState next = base(emit.state());
        next.paymentTypes = initializePaymentTypes(companyTypes);
        next.tovixPayAvailability = availability;
        emit(next);
    } catch (const bloc::HandlerCancelled&) {
        // Cancellation has to pass through. Without this handler the catch-all below would report
        // it and show it to the cashier as an error. The other handlers repeat the pattern for the
        // same reason.
        throw;
    } catch (...) {
        reportError(std::current_exception());
        MakePaymentState next = base(emit.state());
        next.errorMessage = net::errorMessage(std::current_exception());
        emit(next);
    }
}

QCoro::Task<void> MakePaymentBloc::onCashboxIntegration(GetCashboxIntegration e, Emitter emit) {
    if (!setup_.financesEnabled) co_return;
    MakePaymentState progress = emit.state();
    progress.shopEposStatus = SubmissionStatus::inProgress;
    emit(progress);
    try {
        auto reading = services_.cashboxes->getCashbox(e.cashboxId);
        const std::optional<CashboxEntity> cashbox = co_await emit.await(std::move(reading));
        MakePaymentState s = base(emit.state());
        if (!cashbox) {
            s.shopEposStatus = SubmissionStatus::failure;
            s.errorMessage = QStringLiteral("Current cashbox is unavailable");
            s.hasCashboxEpos = false;
        } else {
            s.shopEposStatus = SubmissionStatus::success;
            // A cashbox has a fiscal device when its ePos value is present and equal to 1; an
            // absent value or another number counts as none. resolveTovixPayPayment needs this
            // flag before it allows a partial Tovix Pay payment.
            s.hasCashboxEpos = cashbox->ePos && cashbox->ePos->toDouble() == 1;
        }
        emit(s);
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        reportError(std::current_exception());
        MakePaymentState s = base(emit.state());
        s.shopEposStatus = SubmissionStatus::failure;
        s.errorMessage = net::errorMessage(std::current_exception());
        s.hasCashboxEpos = false;
        emit(s);
    }
}

QCoro::Task<void> MakePaymentBloc::onAddGiftCard(AddGiftCardEvent e, Emitter emit) {
    MakePaymentState progress = base(emit.state());
    progress.addGiftCardStatus = SubmissionStatus::inProgress;
    emit(progress);
    try {
        auto searching = services_.repository->searchGiftCard(e.code);
        co_await emit.await(std::move(searching));
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        const auto error = std::current_exception();
        reportError(error);
        MakePaymentState s = base(emit.state());
        s.addGiftCardStatus = SubmissionStatus::failure;
        s.errorMessage = isGiftCardNotFound(error) ? tovix::tr(QStringLiteral("GIFT_CARD_NOT_FOUND")) : net::errorMessage(error);
        emit(s);
    }
}

// ---- split ----

QCoro::Task<void> MakePaymentBloc::onChangeStatus(ChangeStatusEvent e, Emitter emit) {
    // Just the statuses present in the event are overwritten, so one can be reset without
    // disturbing the other two.
    MakePaymentState s = base(emit.state());
    if (e.makePaymentStatus) s.makePaymentStatus = *e.makePaymentStatus;
    if (e.addGiftCardStatus) s.addGiftCardStatus = *e.addGiftCardStatus;
    if (e.debtActionStatus) s.debtActionStatus = *e.debtActionStatus;
    emit(s);
    co_return;
}

QCoro::Task<void> MakePaymentBloc::onSelectPayment(SelectPaymentEvent e, Emitter emit) {
    MakePaymentState s = base(emit.state());
    const auto& type = e.paymentType;
    // The check belongs to sales and exchanges; a return may select the type whatever the
    // availability says. The refusal leaves the split unchanged and emits the reason.
    if (isTovixPay(type) && !setup_.isReturn && s.tovixPayAvailability != TovixPayAvailability::available) {
        s.errorMessage = tovix::tr(tovixPayAvailabilityKey(s.tovixPayAvailability));
        emit(s);
        co_return;
    }
    if (s.selectedPaymentTypes.contains(type.id)) co_return;
    // On-account debt brings its own amount, which is added to the paid sum. Other types take what
    // is still uncovered: with a total of 100 and 30 already paid, the chosen type gets 70 and
    // payAmount becomes 100.
    if (isDebt(type)) {
        const double amount = type.initialAmount;
        s.selectedPaymentTypes.put(type, amount);
        s.payAmount += amount;
    } else {
        const double amount = s.totalPrice - s.payAmount;
        PaymentTypeEntity chosen = type;
        chosen.initialAmount = amount;
        s.selectedPaymentTypes.put(chosen, amount);
        s.payAmount = s.totalPrice;
    }
    applyCashChange(s);
    emit(s);
}

QCoro::Task<void> MakePaymentBloc::onSetSelectedPayment(SetSelectedPaymentEvent e, Emitter emit) {
    const auto& type = e.paymentType;
    // Accepts loyalty balance or debt with an amount above zero; other events end here without
    // emitting a state.
    if (!(isBalance(type) || isDebt(type)) || !(type.initialAmount > 0)) co_return;
    MakePaymentState s = base(emit.state());
    s.selectedPaymentTypes.put(type, type.initialAmount);
    s.payAmount += type.initialAmount;
    emit(s);
}

QCoro::Task<void> MakePaymentBloc::onUpdatePayment(UpdatePaymentEvent e, Emitter emit) {
    MakePaymentState s = base(emit.state());
    // A type that is not selected counts as 0, so the same arithmetic serves adding and changing.
    // With 100 paid in total, lowering a type from 40 to 25 gives 100 - 40 + 25 = 85.
    const double old = s.selectedPaymentTypes.amountOf(e.paymentType.id).value_or(0);
    MakePaymentState cleared = s;
    cleared.selectedPaymentTypes = {};
    // Two states go out for one update. The first has an empty selection but still the old
    // payAmount, so a listener must not take it for a finished split.
    emit(cleared);
    s.selectedPaymentTypes.put(e.paymentType, e.amount);
    s.payAmount = s.payAmount - old + e.amount;
    applyCashChange(s);
    emit(s);
    co_return;
}

QCoro::Task<void> MakePaymentBloc::onDeletePayment(DeletePaymentEvent e, Emitter emit) {
    MakePaymentState s = base(emit.state());
    // The amount the selection holds, not the one a field shows: the two may differ while typing.
    const auto held = s.selectedPaymentTypes.amountOf(e.paymentType.id);
    // A type that is not selected leaves the state untouched and emits nothing. The amount carried
    // by the event is not used.
    if (!held) co_return;
    s.selectedPaymentTypes.remove(e.paymentType.id);
    s.payAmount -= *held;
    applyCashChange(s);
    emit(s);
}

// ---- debt and customer ----

QCoro::Task<void> MakePaymentBloc::onAddDebt(AddDebtEvent e, Emitter emit) {
    MakePaymentState progress = base(emit.state());
    progress.debtActionStatus = SubmissionStatus::inProgress;
    emit(progress);
    try {
        // The id is made here rather than by the server and is stored in createdDebt, so that
        // onEditDebt can send the same debt again under it. A missing customer is sent as an empty
        // entity.
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        auto adding = services_.repository->addDebt(e.amount, e.comment, now, emit.state().customer.value_or(CustomerEntity{}), id,
                                                    e.orderId, e.repaymentDate);
        co_await emit.await(std::move(adding));
        CreatedDebtEntity debt = e.createdDebt;
        debt.id = id;
        // The time sent to the repository and the text kept in the state come from the same UTC
        // reading; onEditDebt parses this text with the same format.
        debt.createdAt = now.toString(kDebtTimeFormat);
        emit(base(emit.state()).copyWithDebtAndCustomerAction(debt));
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        MakePaymentState s = base(emit.state());
        s.debtActionStatus = SubmissionStatus::failure;
        s.errorMessage = net::errorMessage(std::current_exception());
        emit(s);
    }
}

QCoro::Task<void> MakePaymentBloc::onEditDebt(EditDebtEvent e, Emitter emit) {
    MakePaymentState progress = base(emit.state());
    progress.debtActionStatus = SubmissionStatus::inProgress;
    emit(progress);
    try {
        const auto debt = emit.state().createdDebt;
        QDateTime createdAt;
        if (debt) {
            createdAt = QDateTime::fromString(debt->createdAt, kDebtTimeFormat);
            // The parsed text carries no zone and would be taken as local time. Setting the spec
            // relabels it without moving the clock: 10:00 stays 10:00, now in UTC.
            createdAt.setTimeSpec(Qt::UTC);
        }
        if (!debt || !createdAt.isValid()) throw std::runtime_error("no debt to edit");
        // Editing has no call of its own: the debt is sent again with its old id and creation time
        // and the new amount, comment and repayment date.
        auto adding = services_.repository->addDebt(e.amount, e.comment, createdAt, emit.state().customer.value_or(CustomerEntity{}),
                                                    debt->id, e.orderId, e.repaymentDate);
        co_await emit.await(std::move(adding));
        const auto& types = emit.state().paymentTypes;
        auto entry = std::find_if(types.begin(), types.end(), [](const auto& t) { return isDebt(t); });
        if (entry == types.end()) throw std::runtime_error("no on-account payment type");
        const PaymentTypeEntity debtType = *entry;
        CreatedDebtEntity edited = *debt;
        edited.amount = e.amount;
        edited.comment = e.comment;
        edited.repaymentDate = e.repaymentDate;
        MakePaymentState done = base(emit.state()).copyWithDebtAndCustomerAction(edited);
        emit(done);
        // Success is emitted first and then set back to initial, so listeners see the success once
        // and the status is ready for the next edit. The split is corrected after that by a queued
        // UpdatePaymentEvent, because the payAmount arithmetic lives in its handler.
        done.debtActionStatus = SubmissionStatus::initial;
        emit(done);
        add(UpdatePaymentEvent{debtType, e.amount});
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        MakePaymentState s = base(emit.state());
        s.debtActionStatus = SubmissionStatus::failure;
        s.errorMessage = net::errorMessage(std::current_exception());
        emit(s);
    }
}

QCoro::Task<void> MakePaymentBloc::onDeleteDebt(DeleteDebtEvent e, Emitter emit) {
    MakePaymentState progress = base(emit.state());
    progress.debtActionStatus = SubmissionStatus::inProgress;
    emit(progress);
    try {
        // The stored debt is deleted before the state changes, so a failed call leaves the debt
        // and the split as they were and just marks the action as failed.
        auto deleting = services_.repository->deleteDebt(e.orderId);
        co_await emit.await(std::move(deleting));
        const PaymentTypeEntity* selected = emit.state().selectedPaymentTypes.find(kDebtId);
        if (!selected) throw std::runtime_error("no on-account payment chosen");
        // `selected` points into the current state's selection. The copy has to be made before the
        // emit below replaces that state.
        const PaymentTypeEntity debtType = *selected;
        const double amount = emit.state().selectedPaymentTypes.amountOf(kDebtId).value_or(0);
        emit(base(emit.state()).copyWithDebtAndCustomerAction(CreatedDebtEntity{}));
        add(DeletePaymentEvent{debtType, amount});
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        MakePaymentState s = base(emit.state());
        s.debtActionStatus = SubmissionStatus::failure;
        s.errorMessage = net::errorMessage(std::current_exception());
        emit(s);
    }
}

QCoro::Task<void> MakePaymentBloc::onSelectCustomer(SelectCustomerOnMakePaymentEvent e, Emitter emit) {
    try {
        // The event's customer serves for its id alone; the state receives the record read from
        // the repository. A failed read is reported and leaves the current customer in place.
        auto reading = services_.repository->getCustomer(e.customer.id.value_or(QString()));
        const CustomerEntity customer = co_await emit.await(std::move(reading));
        MakePaymentState s = base(emit.state());
        s.customer = customer;
        s.customerAction = MakePaymentCustomerAction::selected;
        emit(s);
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        reportError(std::current_exception());
    }
}

QCoro::Task<void> MakePaymentBloc::onCustomerDebtDetails(GetCustomerDebtDetailsEvent e, Emitter emit) {
    try {
        // Reads the debt separately from the customer, so a failure here is reported without
        // undoing the selection.
        auto reading = services_.repository->getClientDebt(e.customer.id.value_or(QString()));
        const sale::CustomerDebtEntity debt = co_await emit.await(std::move(reading));
        MakePaymentState s = base(emit.state());
        s.customerDebt = debt;
        emit(s);
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        reportError(std::current_exception());
    }
}

QCoro::Task<void> MakePaymentBloc::onRemoveClient(RemoveClientFromMakePaymentEvent, Emitter emit) {
    MakePaymentState s = base(emit.state());
    s.customer = CustomerEntity{};
    s.customerDebt = sale::CustomerDebtEntity{};
    s.customerAction = MakePaymentCustomerAction::deleted;
    emit(s);
    // A debt belongs to the customer it was written for, so removing the customer also queues its
    // deletion. The state emitted above still holds createdDebt; onDeleteDebt clears it after the
    // repository has confirmed.
    if (s.createdDebt && !s.createdDebt->orderId.isEmpty()) add(DeleteDebtEvent{s.createdDebt->orderId});
    co_return;
}

// ---- completing ----

namespace {

// The local write of the order as the state has it now.
MakePaymentRequest paymentRequestOf(const DoMakePaymentEvent& e, const MakePaymentState& s) {
    // eposInfo is left unset on purpose of order: fiscalise records this request before a receipt
    // exists, and onMakePayment fills the field in for the final write.
    MakePaymentRequest request;
    request.chequeId = e.chequeId;
    request.comment = e.comment;
    request.customerId = s.customer ? s.customer->id.value_or(QString()) : QString();
    request.isReturn = e.isReturn;
    request.createdDebt = s.createdDebt;
    request.orderId = e.order.orderId.value_or(QString());
    request.orderType = e.orderType;
    request.payments = s.selectedPaymentTypes;
    request.withoutCashback = e.withoutCashback;
    return request;
}

}  // namespace

// Issues the fiscal receipt at most once per order. The steps must keep their order: look for a
// kept receipt, check for an earlier unanswered call, record this call, send it, keep the answer.
// It returns nullopt when an earlier call went unanswered and throws when this one fails.
// Parameters are taken by value so that the coroutine frame owns them across its waits.
QCoro::Task<std::optional<EposInfoEntity>> MakePaymentBloc::fiscalise(DoMakePaymentEvent e, MakePaymentRequest request) {
    const QString orderId = e.order.orderId.value_or(QString());
    // A receipt already issued for this order is reused: a retry never issues a second one.
    auto keptReading = services_.repository->keptFiscalData(orderId);
    if (auto kept = co_await std::move(keptReading)) {
        Log::i(QStringLiteral("MakePaymentBloc: reusing the fiscal receipt already issued [orderId=") + orderId + QLatin1Char(']'));
        std::optional<EposInfoEntity> copy = *kept;
        co_return copy;
    }
    EposTransactionInput input;
    input.orderId = orderId;
    input.orderNumber = e.order.orderNumber.value_or(QString());
    input.method = e.orderType == QStringLiteral("RETURN") ? QStringLiteral("refund") : QStringLiteral("sale");
    input.companyName = services_.settings ? services_.settings->companyName() : QString();
    input.companyInn = e.companyInn;
    input.staffName = e.staffName;
    // A refund lists the returned items, a sale the order's own lines. Order types other than SALE
    // and RETURN were turned away by onMakePayment, so "sale" as the fallback does not cover an
    // exchange.
    input.lines = input.method == QStringLiteral("refund") ? e.returnItems : linesOf(e.order);
    input.vatRate = e.vatPercent.value_or(0);
    input.payments = request.payments;
    input.retailPrecision = services_.settings ? services_.settings->retailPrecision() : 0;
    input.soldReceipt = e.eposInfo;
    // A receipt an earlier run sent without keeping its answer may have been registered: it is
    // never sent again, and the order is written without its fiscal data.
    auto asking = services_.repository->fiscalCallSentEarlier(orderId);
    if (co_await std::move(asking)) {
        Log::w(QStringLiteral("MakePaymentBloc: the fiscal receipt was sent before and its answer never came; the order is written without "
                              "sending it again [orderId=") +
               orderId + QLatin1Char(']'));
        co_return std::nullopt;
    }
    // The order's local write is on record before the receipt leaves: a till stopped from here on
    // completes the order at its next start, and never as a draft that could be fiscalised again.
    auto recording = services_.repository->recordFiscalCall(request);
    // An exception here leaves the function before anything is sent, so no receipt goes out
    // without a record of it.
    co_await std::move(recording);
    std::optional<EposInfoEntity> info;
    // The exception is stored and dealt with after the catch block, because C++ does not allow
    // co_await inside a handler and the clean-up has to wait for the repository.
    std::exception_ptr failure;
    try {
        auto sending = services_.repository->sendTransaction(buildEposTransaction(input));
        info = co_await std::move(sending);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // A refusal, or a request that never reached the service: no receipt was made. One whose
        // answer was lost keeps its record: it may have been made, so a retry writes the order
        // without sending it again.
        if (!answerLost(failure)) {
            try {
                auto forgetting = services_.repository->forgetFiscalCall(orderId);
                co_await std::move(forgetting);
            } catch (...) {
                Log::e(QStringLiteral("MakePaymentBloc: the refused receipt's record could not be removed [orderId=") + orderId + QLatin1Char(']'),
                       LogError(std::current_exception()));
            }
        }
        // The original failure is passed on even if removing the record failed too; that second
        // error goes to the log alone.
        std::rethrow_exception(failure);
    }
    // Failing to keep the data does not fail the payment: the receipt exists, and its data still
    // reaches the local write through the return value.
    try {
        auto keeping = services_.repository->keepFiscalData(orderId, *info);
        co_await std::move(keeping);
    } catch (...) {
        Log::e(QStringLiteral("MakePaymentBloc: the fiscal data could not be kept before the local write [orderId=") + orderId +
                   QLatin1Char(']'),
               LogError(std::current_exception()));
    }
    co_return info;
}

QCoro::Task<void> MakePaymentBloc::onMakePayment(DoMakePaymentEvent e, Emitter emit) {
    // A completed payment ignores further pay events, including one queued before the success was
    // shown.
    if (emit.state().makePaymentStatus == SubmissionStatus::success) co_return;
    MakePaymentState progress = base(emit.state());
    progress.makePaymentStatus = SubmissionStatus::inProgress;
    progress.fiscalRefused = false;
    emit(progress);
    // Failures take this one path, so the status, the message and fiscalRefused change together.
    // The flag is true just for errors thrown by fiscalise; a missing fiscal code or an
    // unsupported order type leaves it false.
    auto fail = [&](QString message, bool fiscalRefused = false) {
        MakePaymentState s = base(emit.state());
        s.makePaymentStatus = SubmissionStatus::failure;
        s.errorMessage = std::move(message);
        s.fiscalRefused = fiscalRefused;
        emit(s);
    };
    std::optional<EposInfoEntity> eposInfo;
    if (setup_.financesEnabled && e.sendEpos) {
        // Sold and returned lines are checked together, before the receipt is recorded or sent, so
        // a missing code stops the payment while nothing has happened yet.
        QList<sale::SaleOrderItemEntity> lines = linesOf(e.order);
        lines += e.returnItems;
        if (auto error = payment::fiscalCodesError(lines)) {
            fail(*error);
            co_return;
        }
        if (e.orderType != QStringLiteral("SALE") && e.orderType != QStringLiteral("RETURN")) {
            // No fiscal method exists for an exchange: the cashier pays it without the fiscal receipt.
            fail(translated(QStringLiteral("MAKE_PAYMENT_EPOS_ERROR"),
                            {{QStringLiteral("message"), QStringLiteral("no fiscal receipt for the order type ") + e.orderType}}));
            co_return;
        }
        try {
            auto fiscalising = fiscalise(e, paymentRequestOf(e, emit.state()));
            eposInfo = co_await emit.await(std::move(fiscalising));
        } catch (const bloc::HandlerCancelled&) {
            throw;
        } catch (...) {
            reportError(std::current_exception());
            fail(eposFailureText(std::current_exception()), true);
            co_return;
        }
    }
    MakePaymentRequest request = paymentRequestOf(e, emit.state());
    // Empty when no receipt was asked for, and also when an earlier receipt went unanswered; the
    // order is written in both cases.
    request.eposInfo = eposInfo;
    // A failure here may come after the receipt was issued. The payment can be tried again,
    // because fiscalise then finds the kept receipt and returns it instead of sending another.
    try {
        auto writing = services_.repository->makePayment(request);
        co_await emit.await(std::move(writing));
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        reportError(std::current_exception());
        fail(net::errorMessage(std::current_exception()));
        co_return;
    }
    MakePaymentState done = base(emit.state());
    done.makePaymentStatus = SubmissionStatus::success;
    emit(done);
}

QCoro::Task<double> MakePaymentBloc::getPayAmount(QString orderId) {
    // The coroutine uses the bloc after its wait, so the handle is held until it ends. The other
    // public coroutines below do the same.
    const auto keep = keepAlive();
    try {
        auto reading = services_.repository->getTotalOrderPrice(orderId);
        const double total = co_await std::move(reading);
        co_return total;
    } catch (...) {
        reportError(std::current_exception());
        // A failed read is reported and gives 0, which the caller cannot tell from an order whose
        // total is 0.
        co_return 0.0;
    }
}

// Splits a return between loyalty balance and debt, in millionths of the currency unit, rounded to
// the retail precision. With precision 2 the step is 10000. For a total of 100000000, loyalty
// 30005000 and debt 20000000, the part that is not debt is 80000000, the balance seed is cut down
// to 30000000, and with a state total of 100 the debt seed is 20000000.
std::pair<qint64, qint64> MakePaymentBloc::returnPaymentSeeds(qint64 loyaltyPaid, qint64 total, qint64 debt) const {
    qint64 power = 1;
    // The loop stops once the power passes 1000000, so a large precision cannot overflow it; the
    // step is then held at 1 by the max, which also avoids a division by zero.
    for (qint64 i = 0; i < setup_.retailPrecision && power <= 1000000; ++i) power *= 10;
    const qint64 unit = std::max<qint64>(1, 1000000 / power);
    const qint64 balanceCap = std::min(loyaltyPaid, total);
    // Debt is limited to what the balance leaves of the total, so the two caps together do not
    // exceed it.
    const qint64 debtCap = std::min(debt, total - balanceCap);
    const qint64 nonDebt = ((total - debtCap + unit / 2) / unit) * unit;
    const qint64 balanceSeed = std::min((balanceCap / unit) * unit, nonDebt);
    const qint64 debtSeed = qint64(std::llround(state().totalPrice * 1000000.0)) - nonDebt;
    return {balanceSeed, debtSeed};
}

std::optional<QString> MakePaymentBloc::fiscalCodesError(const QList<sale::SaleOrderItemEntity>& lines) {
    // The namespace is needed: an unqualified name would find this member first and call itself
    // without end.
    return payment::fiscalCodesError(lines);
}

// ---- Tovix Pay ----

QCoro::Task<TovixPayAvailability> MakePaymentBloc::resolveTovixPayAvailability() {
    // Goes from the cheap checks to the network one. Without a shop id there is nothing to look
    // up, and without connectivity the answer is offline and no request is made.
    if (setup_.shopId.isEmpty()) co_return TovixPayAvailability::unknownShop;
    if (!services_.connectivity || !services_.connectivity->isOnline()) co_return TovixPayAvailability::offline;
    try {
        // The cache is dropped before each read, so a retry sees settings that have changed since
        // the last one.
        services_.onboarding->dropCache();
        auto fetching = services_.onboarding->getTovixPayShops();
        const QList<TovixPayShopConfigEntity> shops = co_await std::move(fetching);
        const QString shopId = setup_.shopId;
        const bool ready = std::any_of(shops.begin(), shops.end(), [&](const auto& c) {
            return c.shopId == shopId && c.isConnected();
        });
        co_return ready ? TovixPayAvailability::available : TovixPayAvailability::notOnboarded;
    } catch (...) {
        reportError(std::current_exception());
        // Connectivity is read again after the failure, since it may have gone during the request.
        // Still online means that the shop could not be verified; both outcomes make the caller
        // schedule a retry.
        const bool online = services_.connectivity->isOnline();
        co_return online ? TovixPayAvailability::unverified : TovixPayAvailability::offline;
    }
}

void MakePaymentBloc::scheduleTovixPayRetry() {
    retryTimer_.stop();
    // The subscription is made once and kept across retries, so repeated scheduling does not stack
    // up listeners. It asks again as soon as the connection returns, without waiting for the
    // timer.
    if (!connectivitySubscription_ && services_.connectivity) {
        connectivitySubscription_ = services_.connectivity->onChange([this](bool online) {
            if (online && !isClosed()) add(GetPaymentTypes{lastCashboxId_});
        });
    }
    static constexpr int kDelays[] = {3, 6, 12, 30};
    // The waits are 3, 6 and 12 seconds, then 30 from the fourth attempt on. The counter stops at
    // 3, the last index, so it stays inside the table.
    retryTimer_.start(kDelays[std::min(retryAttempt_, 3)] * 1000);
    retryAttempt_ = std::min(retryAttempt_ + 1, 3);
}

void MakePaymentBloc::stopTovixPayRetry() {
    retryTimer_.stop();
    connectivitySubscription_.reset();
    // Starting over from 0 makes the next outage begin with the 3 second wait again.
    retryAttempt_ = 0;
}

std::optional<QString> MakePaymentBloc::tovixPayExchangeError() const {
    if (setup_.saleType == SaleKind::exchange && isFullyPaidByTovixPay(setup_.parentPayments)) {
        return tovix::tr(QStringLiteral("TOVIX_PAY_EXCHANGE_NOT_ALLOWED"));
    }
    return std::nullopt;
}

// Finds out what the customer has already paid for this order. The result is one of three: coins
// collected, nothing collected, or unknown, which callers must treat as "do not take payment now".
// It also acts: an unpaid invoice is withdrawn on the way, so "nothing collected" after one was
// found means that the withdrawal was confirmed.
QCoro::Task<TovixPayCollectionResult> MakePaymentBloc::tovixPayCollected(QString orderId) {
    const auto keep = keepAlive();
    auto repository = services_.tovixPay;
    if (!repository) co_return TovixPayCollectionResult{};
    try {
        auto finding = repository->findPending(orderId);
        const std::optional<TovixPayPendingPayment> pending = co_await std::move(finding);
        // An order that was registered without an invoice has nothing the customer could have
        // paid.
        if (!pending || pending->invoiceId.isEmpty()) co_return TovixPayCollectionResult{};
        auto reading = repository->getInvoiceStatus(pending->invoiceId);
        const TovixPayInvoiceEntity invoice = co_await std::move(reading);
        if (invoice.status == TovixPayInvoiceStatus::success) co_return TovixPayCollectionResult{invoice.amountCoins.value_or(0), false};
        // Draft, error and revert count as unpaid and go on to the withdrawal. Billing, progress,
        // unknown and a missing status may still turn into a payment, so they are reported as
        // undecided.
        if (invoice.status != TovixPayInvoiceStatus::draft && invoice.status != TovixPayInvoiceStatus::error &&
            invoice.status != TovixPayInvoiceStatus::revert) {
            co_return TovixPayCollectionResult{std::nullopt, true};
        }
    } catch (...) {
        // Only an invoice the server no longer holds is let go; anything else stays undecided.
        if (httpStatusOf(std::current_exception()) != 404) co_return TovixPayCollectionResult{std::nullopt, true};
    }
    // Unpaid: the order's invoices are withdrawn before it is paid again, so that the customer
    // cannot pay one of them afterwards; until they are, the payment waits.
    try {
        auto withdrawing = repository->withdrawInvoices(orderId);
        const TovixPayWithdrawal withdrawal = co_await std::move(withdrawing);
        if (withdrawal == TovixPayWithdrawal::withdrawn || withdrawal == TovixPayWithdrawal::none) co_return TovixPayCollectionResult{};
    } catch (...) {
        Log::e(QStringLiteral("MakePaymentBloc: the order's open invoices could not be withdrawn"), LogError(std::current_exception()));
    }
    // Reached when the withdrawal threw or gave another result than the two accepted above.
    co_return TovixPayCollectionResult{std::nullopt, true};
}

QCoro::Task<void> MakePaymentBloc::clearTovixPayPending(QString orderId) {
    const auto keep = keepAlive();
    if (!services_.tovixPay) co_return;
    try {
        // A failure is reported and not passed on, so forgetting the pending entry cannot break
        // the caller's flow.
        auto forgetting = services_.tovixPay->unregisterPending(orderId);
        co_await std::move(forgetting);
    } catch (...) {
        reportError(std::current_exception());
    }
}

QCoro::Task<std::optional<int>> MakePaymentBloc::precheckOrder(PrecheckRequest request) {
    const auto keep = keepAlive();
    auto checking = services_.repository->precheckOrder(std::move(request));
    // An empty result means that the precheck raised no objection. Exceptions pass through to
    // resolveTovixPayPayment, which gives the expected ones their own messages.
    const std::optional<int> code = co_await std::move(checking);
    co_return code;
}

QCoro::Task<TovixPayPaymentGate> MakePaymentBloc::resolveTovixPayPayment(sale::SaleOrderEntity order,
                                                                         QList<sale::SaleOrderItemEntity> returnItems, bool sendEpos,
                                                                         bool withoutCashback) {
    // Decides whether the payment may go ahead, must first be collected by Tovix Pay, or is
    // refused with a message. Local checks come before the network ones, except that an order
    // without a Tovix Pay entry is first asked about earlier invoices. It emits no state; the
    // verdict is for the caller to act on.
    const auto keep = keepAlive();
    const QString orderId = order.orderId.value_or(QString());
    // A copy, so that the checks after the waits judge the same selection as those before them,
    // even if the state changes meanwhile.
    const MakePaymentState s = state();
    std::optional<PaymentTypeEntity> entry;
    double entryAmount = 0;
    for (const auto& [type, amount] : s.selectedPaymentTypes) {
        if (isTovixPay(type)) {
            entry = type;
            entryAmount = amount;
            break;
        }
    }
    auto reject = [](const char* key) { return TovixPayPaymentGate{TovixPayPaymentRejected{tovix::tr(QString::fromLatin1(key))}}; };
    // Another payment type was chosen, but an earlier Tovix Pay invoice may have been paid. Taking
    // cash as well would charge the customer twice, so a collected or undecided invoice stops the
    // payment.
    if (!entry) {
        auto asking = tovixPayCollected(orderId);
        const TovixPayCollectionResult collected = co_await std::move(asking);
        if (collected.unknown) co_return reject("TOVIX_PAY_UNVERIFIED");
        if (collected.collectedCoins && *collected.collectedCoins > 0) co_return reject("TOVIX_PAY_ALREADY_PAID");
    }
    if (setup_.isReturn && setup_.tovixPayRefundableAmount > 0) {
        const double refundable = roundRetail(setup_.tovixPayRefundableAmount);
        const double given = roundRetail(entry ? entryAmount : 0);
        // Both sides are rounded the same way before they are compared. With 50 refundable, giving
        // 0 asks for the refund to be added and giving 30 asks for the full amount; only 50
        // passes.
        if (refundable != given) co_return reject(given == 0 ? "TOVIX_PAY_REFUND_REQUIRED" : "TOVIX_PAY_REFUND_FULL_ONLY");
    }
    if (!entry || setup_.isReturn) co_return TovixPayPaymentGate{TovixPayPaymentAllowed{}};
    if (!services_.connectivity || !services_.connectivity->isOnline()) co_return reject("TOVIX_PAY_NEEDS_ONLINE");
    const double amount = roundRetail(entryAmount);
    if (!TovixPayAmountLimits::allows(amount)) co_return reject("TOVIX_PAY_AMOUNT_LIMIT");
    // A receipt goes out when the caller asks for it, finances are on and the cashbox has a fiscal
    // device. A Tovix Pay amount that differs from the total is refused without one.
    const bool toEpos = sendEpos && setup_.financesEnabled && s.hasCashboxEpos;
    if (amount != s.totalPrice && !toEpos) co_return reject("TOVIX_PAY_PARTIAL_NEEDS_EPOS");
    if (toEpos) {
        QList<sale::SaleOrderItemEntity> lines = linesOf(order);
        lines += returnItems;
        if (auto error = payment::fiscalCodesError(lines)) co_return TovixPayPaymentGate{TovixPayPaymentRejected{*error}};
    }
    if (setup_.shopId.isEmpty()) co_return reject("TOVIX_PAY_NO_SHOP");
    {
        // An earlier attempt's unpaid invoices go before the precheck registers the order again.
        auto asking = tovixPayCollected(orderId);
        const TovixPayCollectionResult earlier = co_await std::move(asking);
        // Just the undecided case ends here. If an earlier invoice turns out to be paid, the flow
        // continues and the second query below compares its amount.
        if (earlier.unknown) co_return reject("TOVIX_PAY_UNVERIFIED");
    }
    std::optional<int> code;
    try {
        PrecheckRequest request{order.comment, false, orderId, s.selectedPaymentTypes, !toEpos, withoutCashback};
        auto checking = precheckOrder(std::move(request));
        code = co_await std::move(checking);
    } catch (const net::OrderDebtWithoutCustomer&) {
        co_return reject("MAKE_PAYMENT_DEBT_WITHOUT_CUSTOMER");
    } catch (const OrderPrecheckUnavailable&) {
        co_return reject("TOVIX_PAY_PRECHECK_FAILED");
    } catch (const sale::DiscountLimitException& limit) {
        co_return TovixPayPaymentGate{TovixPayPaymentRejected{sale::DiscountLimitMessage::message(limit.violation, limit.productNames)}};
    }
    if (code) {
        if (*code == 20080) co_return TovixPayPaymentGate{TovixPayPaymentBlockedByFiscalization{FiscalizationWarning::none}};
        if (*code == 20081) co_return TovixPayPaymentGate{TovixPayPaymentBlockedByFiscalization{FiscalizationWarning::double_}};
        co_return reject("TOVIX_PAY_PRECHECK_FAILED");
    }
    // Asked again because the precheck took time, and the invoice's state is what decides the
    // result from here on.
    auto asking = tovixPayCollected(orderId);
    const TovixPayCollectionResult collected = co_await std::move(asking);
    if (collected.unknown) co_return reject("TOVIX_PAY_UNVERIFIED");
    if (!collected.collectedCoins) {
        const QString shopId = setup_.shopId;
        co_return TovixPayPaymentGate{TovixPayPaymentNeedsCollection{orderId, shopId, amount, !toEpos}};
    }
    // Invoices are counted in coins, 100 to the unit: an amount of 1500 has to match 150000
    // collected coins. llround removes the small binary error that the multiplication can leave.
    // If the cashier changed the amount after the customer paid, the two differ and the payment is
    // refused.
    if (*collected.collectedCoins == std::llround(amount * 100)) co_return TovixPayPaymentGate{TovixPayPaymentAllowed{orderId}};
    co_return reject("TOVIX_PAY_AMOUNT_CHANGED");
}

}  // namespace tovix::payment
