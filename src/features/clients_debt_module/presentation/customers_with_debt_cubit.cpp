/*
 * Keeps a searchable list of debtors in one state and fills it from the repository page by page. A
 * new search replaces the list, while a further page is added to its end. The search counter ties
 * an answer to the request it belongs to, so a slow answer to an older search changes nothing.
 */
#include "features/clients_debt_module/presentation/customers_with_debt_cubit.h"

#include "core/services/logging/log.h"

#include <QPointer>

namespace tovix::clients_debt {

CustomersWithDebtCubit::CustomersWithDebtCubit(std::shared_ptr<ClientDebtRepository> debts, QObject* parent)
    : Cubit(QStringLiteral("CustomersWithDebtCubit"), CustomersWithDebtState{}, parent), debts_(std::move(debts)) {}

void CustomersWithDebtCubit::update(const std::function<void(CustomersWithDebtState&)>& fill) {
    auto next = state();
    fill(next);
    emitState(std::move(next));
}

QCoro::Task<void> CustomersWithDebtCubit::fetchCustomersList(QString search, bool isPagination) {
    // A further page is asked for only when nothing is loading and the end is not reached. A new
    // search skips this guard and overtakes whatever runs.
    if (isPagination && (state().hasReachedMax || state().isPaginating || state().isLoading)) co_return;
    // A further page belongs to the newest search; a new search makes every older answer void.
    const int number = isPagination ? searches_ : ++searches_;
    update([&](CustomersWithDebtState& s) {
        s.isLoading = !isPagination;
        s.isPaginating = isPagination;
    });
    // The stored page moves on only with a good answer, so after a failed page 3 the state still
    // says 2 and the next call asks for 3 again.
    const int page = isPagination ? state().page + 1 : 1;
    QPointer<CustomersWithDebtCubit> self(this);
    try {
        auto loading = debts_->getCustomersWithDebtList(page, search);
        auto answer = co_await std::move(loading);
        if (!self || self->isClosed() || number != searches_) co_return;
        update([&](CustomersWithDebtState& s) {
            if (isPagination) {
                s.customers += answer.customers;
            } else {
                s.customers = answer.customers;
            }
            s.isLoading = false;
            s.isPaginating = false;
            s.page = page;
            // With 40 of 45 customers loaded more remain; at 45 the end is reached. An empty page
            // ends it too, or a count larger than the rows delivered would keep paging going.
            s.hasReachedMax = s.customers.size() >= answer.count || answer.customers.isEmpty();
        });
    } catch (...) {
        const auto error = std::current_exception();
        Log::e(QStringLiteral("customers with debt load failed"), LogError(error));
        if (!self || self->isClosed() || number != searches_) co_return;
        QString text;
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            text = QString::fromUtf8(e.what());
        } catch (...) {
        }
        update([&](CustomersWithDebtState& s) {
            s.isLoading = false;
            s.isPaginating = false;
            s.errorMessage = QStringLiteral("DEBT_CLIENTS_LOAD_FAILED");
            s.errorText = text;
        });
        update([](CustomersWithDebtState& s) { s.errorMessage.clear(); });
    }
}

}  // namespace tovix::clients_debt
