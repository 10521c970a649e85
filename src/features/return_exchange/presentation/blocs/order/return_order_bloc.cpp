/*
 * Loads a past order for return and keeps the choice of its lines. Loading the order also queues
 * the read of its cash box; the company is read on an event of its own. The three selection events
 * work on the loaded order and do nothing when it may only be returned whole. Each handler copies
 * the state, changes the copy and emits it, and reads the state anew after a wait.
 */
#include "features/return_exchange/presentation/blocs/order/return_order_bloc.h"

#include "core/services/logging/log.h"
#include "shared/domain/models/order_tovix_pay_coverage.h"

#include <algorithm>

namespace tovix::return_exchange {

namespace {
// The order's line of that id; none (and a log line) when the order has no such line.
std::optional<OrderItemEntity> lineOf(const OrderEntity& order, const QString& itemId) {
    if (order.orderDetail && order.orderDetail->orderItems) {
        for (const auto& line : *order.orderDetail->orderItems) {
            if (line.id.value_or(QString()) == itemId) return line;
        }
    }
    Log::e(QStringLiteral("Error selecting item"), LogError(QStringLiteral("no line ") + itemId));
    return std::nullopt;
}
}  // namespace

bool OrderState::isOnlyFullReturnAllowed() const { return isFullyPaidByTovixPay(order); }

// Something must be chosen, and an order that can only be returned whole needs as many chosen
// lines as it has returnable ones.
bool OrderState::canReturn() const {
    if (itemSelection.isEmpty()) return false;
    return !isOnlyFullReturnAllowed() || itemSelection.size() == returnableItemCount();
}

OrderBloc::OrderBloc(std::shared_ptr<ReturnExchangeRepository> repository, QObject* parent)
    : Bloc(QStringLiteral("OrderBloc"), OrderState{}, parent), repository_(std::move(repository)) {
    on<GetOrderEvent>([this](GetOrderEvent e, Emitter emit) -> QCoro::Task<void> {
        auto s = emit.state();
        s.getOrderStatus = SubmissionStatus::inProgress;
        emit(std::move(s));
        std::exception_ptr failure;
        try {
            auto reading = repository_->getOrder(e.orderId);
            const OrderEntity order = co_await emit.await(std::move(reading));
            const QString cashboxId = order.orderDetail ? order.orderDetail->cashboxId.value_or(QString()) : QString();
            // Queued as an event of its own, so a failing cash box read does not fail the loading
            // of the order.
            if (!cashboxId.isEmpty()) add(GetCashbox{cashboxId});
            // Read again after the wait, since other events may have changed the state in the
            // meantime.
            auto next = emit.state();
            next.order = order;
            // The user cannot change this choice later, so it has to be complete from the start.
            // For other orders the selection is left as it is.
            if (isFullyPaidByTovixPay(order)) next.itemSelection = returnableSelection(order);
            next.getOrderStatus = SubmissionStatus::success;
            emit(std::move(next));
            co_return;
        } catch (const bloc::HandlerCancelled&) {
            // A cancelled handler is not a failed load: it must neither be reported nor turn the
            // status to failure.
            throw;
        } catch (...) {
            failure = std::current_exception();
        }
        if (emit.isDone()) co_return;
        reportError(failure);
        auto next = emit.state();
        next.getOrderStatus = SubmissionStatus::failure;
        emit(std::move(next));
    });
    // Works as a toggle: a chosen line is dropped whatever quantity the event carries, and one not
    // yet chosen is added.
    on<SelectItemEvent>([](SelectItemEvent e, Emitter emit) -> QCoro::Task<void> {
        const OrderState& cur = emit.state();
        if (cur.isOnlyFullReturnAllowed()) co_return;
        const auto found = lineOf(cur.order, e.itemId);
        if (!found) co_return;
        auto s = cur;
        if (s.itemSelection.contains(e.itemId)) {
            s.itemSelection.remove(e.itemId);
        } else {
            // Never more than is left on the line, whatever the row asked for.
            const double quantity = std::min(e.quantity, remainingOf(*found));
            // Written as a negation so that NaN is turned away together with zero and negative
            // quantities.
            if (!(quantity > 0)) co_return;
            s.itemSelection.insert(e.itemId, chooseLine(*found, quantity));
        }
        emit(std::move(s));
    });
    on<StepItemEvent>([](StepItemEvent e, Emitter emit) -> QCoro::Task<void> {
        const OrderState& cur = emit.state();
        if (cur.isOnlyFullReturnAllowed()) co_return;
        const auto found = lineOf(cur.order, e.itemId);
        if (!found) co_return;
        auto s = cur;
        const auto chosen = cur.itemSelection.constFind(e.itemId);
        const double from = chosen == cur.itemSelection.cend() ? 0 : chosen->measurementValue.value_or(0);
        // With 2.5 left and 2 chosen, a step of 1 gives 2.5, not 3. From 0.5 a step of -1 gives 0,
        // which removes the line.
        const double quantity = std::clamp(from + e.step, 0.0, remainingOf(*found));
        // Priced from the order's line and not from the chosen one, so repeated steps do not pile
        // up rounding.
        if (quantity > 0) s.itemSelection.insert(e.itemId, chooseLine(*found, quantity));
        else s.itemSelection.remove(e.itemId);
        // A step against either limit changes nothing and so emits nothing.
        if (s.itemSelection != cur.itemSelection) emit(std::move(s));
    });
    on<SelectAllEvent>([](SelectAllEvent, Emitter emit) -> QCoro::Task<void> {
        const OrderState& cur = emit.state();
        if (cur.isOnlyFullReturnAllowed()) co_return;
        auto s = cur;
        // Every line whole clears the choice; a line taken in part is made whole first.
        const ItemSelection all = returnableSelection(s.order);
        s.itemSelection = s.itemSelection == all ? ItemSelection{} : all;
        emit(std::move(s));
        co_return;
    });
    on<GetCashbox>([this](GetCashbox e, Emitter emit) -> QCoro::Task<void> {
        try {
            auto reading = repository_->getCashBox(e.cashboxId);
            const auto cashbox = co_await emit.await(std::move(reading));
            // A cash box that is not stored leaves the state as it was; this is not an error.
            if (!cashbox) co_return;
            auto s = emit.state();
            s.cashbox = cashbox;
            emit(std::move(s));
        } catch (const bloc::HandlerCancelled&) {
            throw;
        } catch (...) {
            reportError(std::current_exception());
        }
    });
    on<GetCompany>([this](GetCompany e, Emitter emit) -> QCoro::Task<void> {
        try {
            auto reading = repository_->getCompany(e.companyId);
            const CompanyEntity company = co_await emit.await(std::move(reading));
            auto s = emit.state();
            s.company = company;
            emit(std::move(s));
        } catch (const bloc::HandlerCancelled&) {
            throw;
        } catch (...) {
            // A failure here is logged without reportError, and the state's company stays as it
            // was.
            Log::e(QStringLiteral("Error getting company"), std::current_exception());
        }
    });
}

}  // namespace tovix::return_exchange
