/*
 * Turns payment events into a checked split of the order's total and saves it through the
 * repository. The handlers that seed, select, change or delete a payment build a new split,
 * recompute the cash change and hand it to emitSplit, which derives the sum and canSave from it.
 * The state keeps amounts as entered; they are rounded to precision_ only for the check and the
 * save.
 */
#include "features/order_single/presentation/edit_order_bloc.h"
#include "shared/domain/entities/payment_type_entity.h"

#include "core/localization/translator.h"
#include "core/network/error/error_model.h"
#include "core/utils/extensions/format_number.h"

#include <cmath>

namespace tovix::order_single {

namespace {

// Ends the search in precisionKeeping for values such as 1/3, which no number of decimal places
// reproduces.
constexpr int kMostPlaces = 6;
// A cash amount equal to this still passes canSave. At six places it is about 10^18 units, which
// fits a qint64.
constexpr double kLargestCash = 999999999999.0;

bool isCash(const PaymentTypeEntity& t) { return isCashPaymentTypeName(t.name); }

// The rounded value as a whole number of the smallest unit, so sums compare exactly.
qint64 units(double value, int precision) { return std::llround(roundUp(value, precision) * std::pow(10.0, precision)); }

}  // namespace

// The total may need more places than the retail precision: 10.25 with a precision of 0 starts at
// 2, otherwise its cents would be lost in the check.
EditOrderBloc::EditOrderBloc(std::shared_ptr<OrderRepository> repository, QList<PaymentTypeEntity> paymentTypes, int retailPrecision,
                             double totalPrice, QList<UserEntity> users, QObject* parent)
    : Bloc(
          QStringLiteral("EditOrderBloc"),
          [&] {
              EditOrderState s;
              s.users = users;
              s.paymentTypes = paymentTypes;
              s.totalPrice = totalPrice;
              return s;
          }(),
          parent),
      repository_(std::move(repository)),
      precision_(precisionKeeping({totalPrice}, retailPrecision)) {
    on<SetSelectedPayment>([this](SetSelectedPayment e, Emitter emit) -> QCoro::Task<void> {
        // Two stored payments of one type are one entry holding their sum, so the split shows
        // what was paid.
        payment::PaymentSelection split;
        QList<double> amounts;
        for (const auto& type : e.paymentTypes) {
            const double amount = type.initialAmount;
            amounts.push_back(amount);
            if (const auto earlier = split.amountOf(type.id)) {
                split.put(type, *earlier + amount);
                // Relies on the id having just been found. The key's initialAmount grows with the
                // amount, so payments of 300 and 200 end as 500 in both.
                PaymentTypeEntity key = *split.find(type.id);
                key.initialAmount = *earlier + amount;
                split.replaceKey(key);
            } else {
                split.put(type, amount);
            }
        }
        // Must precede emitSplit, whose canSave reads precision_. It starts from the current
        // value, so it can only grow.
        precision_ = precisionKeeping(amounts, precision_);
        emitSplit(emit, withCashChange(split, emit.state().totalPrice));
        co_return;
    });
    on<CheckCustomerLocked>([this](CheckCustomerLocked e, Emitter emit) -> QCoro::Task<void> {
        auto checking = repository_->checkCustomerLocked(e.orderId);
        const bool locked = co_await emit.await(std::move(checking));
        // Read after the await, so a state emitted during the wait is not overwritten with an
        // older copy.
        auto next = emit.state();
        next.customerLocked = locked;
        emit(next);
    });
    on<SelectPaymentEvent>([this](SelectPaymentEvent e, Emitter emit) -> QCoro::Task<void> {
        const auto& s = emit.state();
        if (s.selectedPaymentTypes.contains(e.paymentType.id)) co_return;
        // A newly selected type takes what is still unpaid: 300 when 700 of 1000 is covered, and 0
        // when the split already exceeds the total.
        const double remaining = std::max(0.0, s.totalPrice - s.payAmount);
        payment::PaymentSelection split = s.selectedPaymentTypes;
        PaymentTypeEntity key = e.paymentType;
        key.initialAmount = remaining;
        split.put(key, remaining);
        emitSplit(emit, withCashChange(split, s.totalPrice));
    });
    on<UpdatePaymentEvent>([this](UpdatePaymentEvent e, Emitter emit) -> QCoro::Task<void> {
        payment::PaymentSelection split = emit.state().selectedPaymentTypes;
        // precision_ stays as it is here; a typed amount with more places is rounded when checked
        // and when saved.
        split.put(e.paymentType, e.amount);
        emitSplit(emit, withCashChange(split, emit.state().totalPrice));
        co_return;
    });
    on<DeletePaymentEvent>([this](DeletePaymentEvent e, Emitter emit) -> QCoro::Task<void> {
        payment::PaymentSelection split = emit.state().selectedPaymentTypes;
        split.remove(e.paymentType.id);
        emitSplit(emit, withCashChange(split, emit.state().totalPrice));
        co_return;
    });
    on<EditOrder>([this](EditOrder e, Emitter emit) -> QCoro::Task<void> {
        {
            auto next = emit.state();
            next.editOrderStatus = SubmissionStatus::inProgress;
            emit(next);
        }
        try {
            // Sends the amounts with the rounding that canSave used, so the stored split is the
            // one that was checked.
            auto saving = repository_->editOrder(e.details, e.isReturn, e.orderId, rounded(emit.state().selectedPaymentTypes, precision_));
            co_await emit.await(std::move(saving));
            auto next = emit.state();
            next.editOrderStatus = SubmissionStatus::success;
            emit(next);
        } catch (const bloc::HandlerCancelled&) {
            // Cancellation is not a failed save; without this branch the catch-all below would
            // report it as one.
            throw;
        } catch (const OrderCustomerLockedException&) {
            if (emit.isDone()) co_return;
            auto next = emit.state();
            next.editOrderStatus = SubmissionStatus::failure;
            next.errorMessage = tovix::tr(QStringLiteral("ORDER_CUSTOMER_LOCKED"));
            // The refusal also proves the lock, and setting it makes the page put the order's own
            // customer back.
            next.customerLocked = true;
            emit(next);
        } catch (...) {
            if (emit.isDone()) co_return;
            auto next = emit.state();
            next.editOrderStatus = SubmissionStatus::failure;
            next.errorMessage = net::errorMessage(std::current_exception());
            emit(next);
        }
    });
    on<EditChangeStatus>([](EditChangeStatus, Emitter emit) -> QCoro::Task<void> {
        auto next = emit.state();
        next.editOrderStatus = SubmissionStatus::initial;
        emit(next);
        co_return;
    });
}

// Sets the split, its sum and canSave in one emission, so a listener doesn't see a new split
// beside an old sum.
void EditOrderBloc::emitSplit(const Emitter& emit, const payment::PaymentSelection& split) {
    auto next = emit.state();
    next.selectedPaymentTypes = split;
    next.payAmount = split.sum();
    next.canSave = canSave(split, next.totalPrice, precision_);
    emit(next);
}

// Raises the places until rounding changes none of the values. An empty list returns the starting
// places unchanged.
int EditOrderBloc::precisionKeeping(const QList<double>& values, int places) {
    int p = places;
    while (p < kMostPlaces) {
        bool lost = false;
        for (double v : values)
            if (roundUp(v, p) != v) lost = true;
        if (!lost) break;
        ++p;
    }
    return p;
}

// For a total of 1000 paid with 400 by card and 800 in cash, the sum is 1200 and the cash key gets
// a returnedAmount of 200. Once the excess is gone the field is reset, otherwise old change would
// still be subtracted in canSave.
payment::PaymentSelection EditOrderBloc::withCashChange(const payment::PaymentSelection& split, double totalPrice) {
    const double change = split.sum() - totalPrice;
    payment::PaymentSelection out;
    for (const auto& [type, amount] : split) {
        PaymentTypeEntity key = type;
        if (isCash(key)) {
            if (change > 0) key.returnedAmount = Number(change);
            else key.returnedAmount.reset();
        }
        out.put(key, amount);
    }
    return out;
}

payment::PaymentSelection EditOrderBloc::rounded(const payment::PaymentSelection& split, int precision) {
    payment::PaymentSelection out;
    for (const auto& [type, amount] : split) {
        PaymentTypeEntity key = type;
        if (key.returnedAmount) key.returnedAmount = Number(roundUp(key.returnedAmount->toDouble(), precision));
        out.put(key, roundUp(amount, precision));
    }
    return out;
}

// Amounts less change must equal the total in whole units. At two places, card 400 and cash 800
// with 200 returned give 40000 + 80000 - 20000 = 100000, which matches 1000. Change larger than
// its own payment is refused: card 1100 and cash 50 would have to return 150 out of 50. An excess
// without cash gets no change, so the sums differ.
bool EditOrderBloc::canSave(const payment::PaymentSelection& split, double totalPrice, int precision) {
    qint64 sum = 0;
    for (const auto& [type, amount] : rounded(split, precision)) {
        const double returned = type.returnedAmount ? type.returnedAmount->toDouble() : 0.0;
        if (returned > amount) return false;
        if (isCash(type) && amount > kLargestCash) return false;
        sum += units(amount, precision) - units(returned, precision);
    }
    return sum == units(totalPrice, precision);
}

}  // namespace tovix::order_single
