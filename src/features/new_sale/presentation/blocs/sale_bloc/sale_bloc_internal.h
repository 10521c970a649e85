/*
 * Queues a handler as a link of cartChain_ and waits for it to finish, and gives the sale
 * controller's sources small helpers for finding an order line and reading optional numbers.
 */
#pragma once

// What the files of the sale controller share: running a handler in the cart chain.

#include "features/new_sale/presentation/blocs/sale_bloc/sale_bloc.h"

#include "core/utils/extensions/parse_extensions.h"

#include <cmath>

namespace tovix::sale {

namespace sale_bloc_detail {
inline QCoro::Task<void> nothing() { co_return; }

inline const QString kPercentage = QStringLiteral("PERCENTAGE");
inline const QString kCurrency = QStringLiteral("CURRENCY");

inline const SaleOrderItemEntity* lineOf(const SaleOrderEntity& order, const QString& productId) {
    // A product present in both collections yields the line from items.
    if (const auto* line = order.items.find(productId)) return line;
    return order.duplicateItems.find(productId);
}

inline double num(const std::optional<Number>& n) { return n ? n->toDouble() : 0.0; }

}  // namespace sale_bloc_detail

template <class E>
QCoro::Task<void> SaleBloc::inCartOrder(QCoro::Task<void> (SaleBloc::*step)(E, Emitter), E event, Emitter emit) {
    auto chain = cartChain_;
    std::function<QCoro::Task<void>()> link = [this, step, event, emit]() -> QCoro::Task<void> {
        // Checked when the link runs, not when it is queued, so an event whose emitter finished
        // meanwhile ends without calling its step.
        if (emit.isDone()) return sale_bloc_detail::nothing();
        return (this->*step)(event, emit);
    };
    auto queued = chain->enqueue<void>(std::move(link));
    co_await std::move(queued);
}

}  // namespace tovix::sale
