#pragma once

// The controller of the parked-orders pages: both lists (drafts and parked orders) with their
// pages and filters, the parked orders of the page kept current as the store changes, one
// order with its customer, and its deletion. The list filter's customer and the opened
// order's customer are kept apart.

#include "core/bloc/controller.h"
#include "features/draft_postpone/domain/repositories/draft_postpone_repository.h"
#include "shared/domain/entities/option.h"
#include "shared/presentation/submission_status.h"

#include <QDateTime>

#include <memory>

namespace tovix::draft_postpone {

using ParkedOrders = QList<std::pair<QString, OrderEntity>>;  // by order id, in list order

struct DraftPostponeState {
    SubmissionStatus getDraftsStatus = SubmissionStatus::inProgress;
    SubmissionStatus getPostponesStatus = SubmissionStatus::inProgress;
    SubmissionStatus getOrderStatus = SubmissionStatus::initial;
    SubmissionStatus deleteOrderStatus = SubmissionStatus::initial;
    SubmissionStatus getCustomerStatus = SubmissionStatus::initial;
    QList<OrderEntity> drafts;
    qint64 maxDraftCount = 0;
    ParkedOrders postpones;
    qint64 maxPostponeCount = 0;
    std::optional<QString> search;
    std::optional<QDateTime> startDate;
    std::optional<QDateTime> endDate;
    std::optional<CustomerEntity> customer;  // the lists' filter
    QList<Option> statuses;
    std::optional<QString> shopId;
    int draftPage = 1;
    int postponePage = 1;
    int limit = 10;
    OrderEntity order;
    // The opened order's customer: the stored one, or, when it cannot be read, one made of the
    // order's customer id and its copy of the names.
    std::optional<CustomerEntity> orderCustomer;
    QString errorMessage;  // of the last failed deletion
    bool operator==(const DraftPostponeState&) const = default;

    const OrderEntity* postpone(const QString& id) const;
};

struct GetDrafts {
    int page = 1;
    int limit = 10;
    std::optional<QDateTime> startDate;
    std::optional<QDateTime> endDate;
    std::optional<CustomerEntity> customer;
};
struct GetPostpones {
    int page = 1;
    int limit = 10;
    std::optional<QDateTime> startDate;
    std::optional<QDateTime> endDate;
    std::optional<CustomerEntity> customer;
    std::optional<QList<Option>> statuses;  // none: the statuses in force
};
struct GetOrder {
    QString orderId;
};
struct GetCustomer {
    std::optional<QString> customerId;
};
struct DeleteOrder {
    QString orderId;
};
struct UpdateOrders {
    QList<OrderEntity> orders;
};
struct ChangeStatus {
    SubmissionStatus status = SubmissionStatus::initial;
};

// The customer the sale gets when the order's customer cannot be read.
std::optional<CustomerEntity> customerCopyOf(const OrderEntity& order);

class DraftPostponeBloc : public bloc::Bloc<DraftPostponeState> {
    Q_OBJECT
public:
    DraftPostponeBloc(std::shared_ptr<DraftPostponeRepository> repository, std::optional<QString> shopId, QObject* parent = nullptr);

protected:
    void onClosing() override;

private:
    QCoro::Task<void> onGetDrafts(GetDrafts e, Emitter emit);
    QCoro::Task<void> onGetPostpones(GetPostpones e, Emitter emit);
    QCoro::Task<void> onGetOrder(GetOrder e, Emitter emit);
    QCoro::Task<void> onGetCustomer(GetCustomer e, Emitter emit);
    QCoro::Task<void> onDeleteOrder(DeleteOrder e, Emitter emit);

    std::shared_ptr<DraftPostponeRepository> repository_;
    Subscription changes_;
};

}  // namespace tovix::draft_postpone
