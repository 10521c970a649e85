#pragma once

// The return search page's controller: the query (text, days, customer, page and size) and the
// orders of its page. Every search is numbered; only the newest one's result is shown.

#include "core/bloc/controller.h"
#include "features/return_exchange/domain/repositories/return_exchange_repository.h"
#include "shared/domain/entities/customer_entity.h"
#include "shared/presentation/submission_status.h"

#include <QDateTime>

#include <memory>

namespace tovix::return_exchange {

struct ReturnExchangeState {
    SubmissionStatus getOrdersStatus = SubmissionStatus::inProgress;
    QList<OrderEntity> orders;
    qint64 maxOrdersCount = 0;
    int page = 1;
    int limit = 10;
    QDateTime startDate;
    QDateTime endDate;
    QString search;
    std::optional<CustomerEntity> customer;
    QString errorMessage;
    QString orderPrefix;
    std::optional<QString> shopId;
    bool operator==(const ReturnExchangeState&) const = default;
};
TOVIX_VALUE(ReturnExchangeState, getOrdersStatus, orders, maxOrdersCount, page, limit, startDate, endDate, search, customer, errorMessage,
            orderPrefix, shopId)

struct GetOrderPrefixEvent {};
struct GetOrdersEvent {};
struct SetFilter {
    std::optional<int> page;
    std::optional<int> limit;
    std::optional<QString> search;
    std::optional<QDateTime> startDate;
    std::optional<QDateTime> endDate;
    std::optional<CustomerEntity> customer;
};
struct ChangeStatusEvent {
    SubmissionStatus status = SubmissionStatus::initial;
};

class ReturnExchangeBloc : public bloc::Bloc<ReturnExchangeState> {
    Q_OBJECT
public:
    ReturnExchangeBloc(std::shared_ptr<ReturnExchangeRepository> repository, QDateTime startDate, QDateTime endDate,
                       std::optional<QString> shopId, QObject* parent = nullptr);

    // The number of the newest search (tests follow the newest-search rule with it).
    int searchNumber() const { return searches_; }

private:
    QCoro::Task<void> onGetOrders(Emitter emit);
    std::shared_ptr<ReturnExchangeRepository> repository_;
    int searches_ = 0;
};

}  // namespace tovix::return_exchange
