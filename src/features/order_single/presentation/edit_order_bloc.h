#pragma once

// The controller of the order edit page: the new split of the order's payments with its sum,
// the change given in cash, whether the split may be saved, the customer lock and the save.
// Every amount is without sign; the store negates the payments of a return.

#include "core/bloc/controller.h"
#include "features/order_single/domain/order_repository.h"
#include "shared/domain/entities/payment_type_entity.h"
#include "shared/presentation/submission_status.h"

#include <memory>

namespace tovix::order_single {


struct EditOrderState {
    SubmissionStatus editOrderStatus = SubmissionStatus::initial;
    QList<UserEntity> users;
    QList<PaymentTypeEntity> paymentTypes;
    payment::PaymentSelection selectedPaymentTypes;
    double totalPrice = 0;
    double payAmount = 0;
    bool canSave = false;
    QString errorMessage;
    bool customerLocked = false;
    bool operator==(const EditOrderState&) const = default;
};

struct SetSelectedPayment {
    QList<PaymentTypeEntity> paymentTypes;  // each with its initialAmount
};
struct CheckCustomerLocked {
    QString orderId;
};
struct SelectPaymentEvent {
    PaymentTypeEntity paymentType;
};
struct UpdatePaymentEvent {
    PaymentTypeEntity paymentType;
    double amount = 0;
};
struct DeletePaymentEvent {
    PaymentTypeEntity paymentType;
};
struct EditOrder {
    QString orderId;
    Details details;
    bool isReturn = false;
};
struct EditChangeStatus {
    SubmissionStatus status = SubmissionStatus::initial;
};

class EditOrderBloc : public bloc::Bloc<EditOrderState> {
    Q_OBJECT
public:
    EditOrderBloc(std::shared_ptr<OrderRepository> repository, QList<PaymentTypeEntity> paymentTypes, int retailPrecision, double totalPrice,
                  QList<UserEntity> users, QObject* parent = nullptr);

    int precision() const { return precision_; }

    // The rules, public for the tests.
    static int precisionKeeping(const QList<double>& values, int places);
    static payment::PaymentSelection withCashChange(const payment::PaymentSelection& split, double totalPrice);
    static payment::PaymentSelection rounded(const payment::PaymentSelection& split, int precision);
    static bool canSave(const payment::PaymentSelection& split, double totalPrice, int precision);

private:
    void emitSplit(const Emitter& emit, const payment::PaymentSelection& split);

    std::shared_ptr<OrderRepository> repository_;
    int precision_ = 0;
};

}  // namespace tovix::order_single
