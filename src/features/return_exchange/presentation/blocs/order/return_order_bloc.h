#pragma once

// The return order sheet's controller: the past order loaded with what is still returnable,
// its cash box and the company, and the lines chosen to return. An order paid wholly through
// the QR payment service is returned in full: all its returnable lines are chosen at once and
// the choice cannot change.

#include "core/bloc/controller.h"
#include "features/return_exchange/domain/repositories/return_exchange_repository.h"
#include "features/return_exchange/domain/returnable_items.h"
#include "shared/presentation/submission_status.h"

#include <memory>

namespace tovix::return_exchange {

struct OrderState {
    SubmissionStatus getOrderStatus = SubmissionStatus::inProgress;
    OrderEntity order;
    ItemSelection itemSelection;
    std::optional<CashboxEntity> cashbox;
    std::optional<CompanyEntity> company;
    bool operator==(const OrderState&) const = default;

    int returnableItemCount() const { return return_exchange::returnableItemCount(order); }
    bool isOnlyFullReturnAllowed() const;
    bool canReturn() const;
};

struct GetOrderEvent {
    QString orderId;
};
struct GetCompany {
    QString companyId;
};
struct GetCashbox {
    QString cashboxId;
};
struct SelectItemEvent {
    QString itemId;
    double quantity = 0;
};
struct SelectAllEvent {};
// One unit more (`step` 1) or less (-1) to return of a line, from the keys: kept within 0 and
// what is left on the line; 0 leaves the line out.
struct StepItemEvent {
    QString itemId;
    int step = 1;
};

class OrderBloc : public bloc::Bloc<OrderState> {
    Q_OBJECT
public:
    explicit OrderBloc(std::shared_ptr<ReturnExchangeRepository> repository, QObject* parent = nullptr);

private:
    std::shared_ptr<ReturnExchangeRepository> repository_;
};

}  // namespace tovix::return_exchange
