#pragma once

// The controller of one order's page: follows the stored order with its sync errors, its
// customer and any conflict offers, and carries out the page's repairs and deletion.

#include "core/bloc/controller.h"
#include "features/order_single/domain/order_repository.h"
#include "features/order_single/domain/order_sync_commands.h"
#include "shared/presentation/submission_status.h"

#include <functional>
#include <memory>

namespace tovix::order_single {

struct OrderState {
    SubmissionStatus getOrderStatus = SubmissionStatus::inProgress;
    // The page's one-off actions: a deletion's outcome, a customer change's progress, and the
    // failure of any other repair.
    SubmissionStatus deleteOrderStatus = SubmissionStatus::initial;
    SubmissionStatus getCustomerStatus = SubmissionStatus::initial;
    OrderEntity order;
    QString errorMessage;
    std::optional<CustomerEntity> customer;
    std::optional<CustomerConflictOffer> customerConflict;
    QList<ProductConflictOffer> productConflicts;
    bool productConflictsChecked = false;
    QList<UserEntity> errorSellers;
    bool canEdit = true;
    std::optional<CashboxEntity> cashbox;
    std::optional<CompanyEntity> company;
    bool operator==(const OrderState&) const = default;
};

struct SetOrder {
    OrderEntity order;
};
struct DeleteOrder {
    OrderEntity order;
};
struct ChangeStatus {
    SubmissionStatus status = SubmissionStatus::initial;
};
struct RetrySync {};
struct SaveOrder {
    SkipFieldsEntity skipFields;
};
struct GetCustomer {
    QString customerId;
};
struct GetProductConflicts {
    QString orderId;
};
struct AcceptWebCustomer {};
struct RemoveOrderCustomer {};
struct AcceptWebOrder {
    OrderEntity webOrder;
};
struct AcceptLocalOrder {};
struct CancelDelete {};
struct SafeDelete {
    bool answer = true;
};
struct ChangeCustomerOrderEvent {
    CustomerEntity customer;
};
struct GetCashbox {
    QString cashboxId;
};
struct GetCompany {
    QString companyId;
};

inline const QString kNoAccessToShop = QStringLiteral("no accees to shop");

class OrderBloc : public bloc::Bloc<OrderState> {
    Q_OBJECT
public:
    OrderBloc(std::shared_ptr<OrderRepository> repository, std::shared_ptr<OrderSyncCommands> sync,
              std::function<QString()> newDebtId = {}, QObject* parent = nullptr);
    ~OrderBloc() override;

    void watchOrder(QString orderId);
    // Whether the server's copy of the debt was paid in part; false when it cannot be read.
    QCoro::Task<bool> isDebtHasPayment(QString debtId);

    // The entities whose status changes re-read the product conflicts.
    const QList<WatchedEntity>& watchedEntities() const { return watched_; }

protected:
    void onClosing() override;

private:
    QCoro::Task<void> onSetOrder(SetOrder e, Emitter emit);
    QCoro::Task<void> onDeleteOrder(DeleteOrder e, Emitter emit);
    QCoro::Task<void> onRetrySync(RetrySync e, Emitter emit);
    QCoro::Task<void> onSaveOrder(SaveOrder e, Emitter emit);
    QCoro::Task<void> onGetCustomer(GetCustomer e, Emitter emit);
    QCoro::Task<void> onGetProductConflicts(GetProductConflicts e, Emitter emit);
    QCoro::Task<void> onAcceptWebCustomer(AcceptWebCustomer e, Emitter emit);
    QCoro::Task<void> onRemoveOrderCustomer(RemoveOrderCustomer e, Emitter emit);
    QCoro::Task<void> onAcceptWebOrder(AcceptWebOrder e, Emitter emit);
    QCoro::Task<void> onAcceptLocalOrder(AcceptLocalOrder e, Emitter emit);
    QCoro::Task<void> onCancelDelete(CancelDelete e, Emitter emit);
    QCoro::Task<void> onSafeDelete(SafeDelete e, Emitter emit);
    QCoro::Task<void> onChangeCustomer(ChangeCustomerOrderEvent e, Emitter emit);
    QCoro::Task<void> onGetCashbox(GetCashbox e, Emitter emit);
    QCoro::Task<void> onGetCompany(GetCompany e, Emitter emit);

    // Runs a repair; a failure ends as deleteOrderStatus failure with its text.
    QCoro::Task<void> repair(Emitter emit, std::function<QCoro::Task<void>()> work);
    // A deletion's outcome: inProgress, then success or failure.
    QCoro::Task<void> deletion(Emitter emit, std::function<QCoro::Task<void>()> work);
    void failed(const Emitter& emit, std::exception_ptr error);
    void watchCustomerStatus(const QString& customerId);
    void stopWatchingCustomer();
    void watchProductConflicts(const QString& orderId);

    std::shared_ptr<OrderRepository> repository_;
    std::shared_ptr<OrderSyncCommands> sync_;
    std::function<QString()> newDebtId_;
    Subscription orderSubscription_;
    Subscription customerSubscription_;
    std::optional<QString> followedCustomer_;
    Subscription conflictSubscription_;
    QList<WatchedEntity> base_;
    QSet<QString> conflictProducts_;
    QList<WatchedEntity> watched_;
};

}  // namespace tovix::order_single
