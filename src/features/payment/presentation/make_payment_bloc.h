#pragma once

// The controller of one payment: the payment types offered, the amounts chosen per type with
// the change, the debt on account and its customer, the cash box's fiscal module, Tovix Pay,
// and the payment itself (fiscal receipt, then the local write of the paid order).

#include "core/bloc/controller.h"
#include "features/payment/domain/payment_repositories.h"
#include "features/shared/submission_status.h"
#include "shared/domain/entities/permission_entity.h"

#include <QHash>
#include <QTimer>

#include <memory>

namespace tovix {
class LocalStorage;
class ReceiptLogoLoader;
namespace open_cashbox {
class OpenCashboxRepository;
}  // namespace open_cashbox
}

namespace tovix::payment {

struct MakePaymentState {
    SubmissionStatus makePaymentStatus = SubmissionStatus::initial;
    SubmissionStatus addGiftCardStatus = SubmissionStatus::initial;
    SubmissionStatus debtActionStatus = SubmissionStatus::initial;
    SubmissionStatus shopEposStatus = SubmissionStatus::initial;
    double totalPrice = 0;
    double payAmount = 0;
    QList<PaymentTypeEntity> paymentTypes;
    PaymentSelection selectedPaymentTypes;
    QString errorMessage;
    std::optional<sale::LoyaltyProgramEntity> loyaltyProgram;
    std::optional<CreatedDebtEntity> createdDebt;
    std::optional<CustomerEntity> customer;
    std::optional<sale::CustomerDebtEntity> customerDebt;
    MakePaymentCustomerAction customerAction = MakePaymentCustomerAction::initial;
    bool hasCashboxEpos = false;
    // The last failure was the fiscal service refusing the receipt or not answering: the page
    // offers to pay without the fiscal receipt.
    bool fiscalRefused = false;
    TovixPayAvailability tovixPayAvailability = TovixPayAvailability::checking;

    bool operator==(const MakePaymentState& other) const;

    // The created debt replaced (one whose orderId is "" clears it; none keeps the current),
    // with the debt action succeeded.
    MakePaymentState copyWithDebtAndCustomerAction(const std::optional<CreatedDebtEntity>& debt) const;
};

struct ChangeStatusEvent {
    std::optional<SubmissionStatus> makePaymentStatus;
    std::optional<SubmissionStatus> addGiftCardStatus;
    std::optional<SubmissionStatus> debtActionStatus;
};
struct SelectPaymentEvent {
    PaymentTypeEntity paymentType;
};
struct DeletePaymentEvent {
    PaymentTypeEntity paymentType;
    double amount = 0;
};
struct UpdatePaymentEvent {
    PaymentTypeEntity paymentType;
    double amount = 0;
};
struct SetSelectedPaymentEvent {
    PaymentTypeEntity paymentType;
};
struct DoMakePaymentEvent {
    sale::SaleOrderEntity order;
    bool withoutCashback = false;
    bool isReturn = false;
    std::optional<QString> comment;
    QString orderType;
    bool sendEpos = false;
    QString staffName;
    std::optional<double> vatPercent;
    std::optional<QString> chequeId;
    std::optional<EposInfoEntity> eposInfo;
    std::optional<QString> companyInn;
    QList<sale::SaleOrderItemEntity> returnItems;
};
struct AddGiftCardEvent {
    QString code;
};
struct AddDebtEvent {
    double amount = 0;
    QString comment;
    QString orderId;
    QString repaymentDate;
    CreatedDebtEntity createdDebt;
};
struct EditDebtEvent {
    double amount = 0;
    QString comment;
    QString orderId;
    QString repaymentDate;
};
struct DeleteDebtEvent {
    QString orderId;
};
struct SelectCustomerOnMakePaymentEvent {
    CustomerEntity customer;
};
struct GetCustomerDebtDetailsEvent {
    CustomerEntity customer;
};
struct RemoveClientFromMakePaymentEvent {};
struct GetCashboxIntegration {
    QString cashboxId;
};
struct GetPaymentTypes {
    std::optional<QString> cashboxId;
};

enum class SaleKind { sale,
                      returnSale,
                      exchange };

struct MakePaymentServices {
    std::shared_ptr<MakePaymentRepository> repository;
    std::shared_ptr<CompanyPaymentTypesRepository> paymentTypes;
    std::shared_ptr<TovixPayOnboardingRepository> onboarding;
    std::shared_ptr<TovixPayRepository> tovixPay;
    // The stored cash box, for the fiscal module's test.
    std::shared_ptr<open_cashbox::OpenCashboxRepository> cashboxes;
    std::shared_ptr<PaymentConnectivity> connectivity;
    std::shared_ptr<LocalStorage> settings;
    // Reads the template's downloaded logo for the on-screen receipt, as the printed one does.
    std::shared_ptr<ReceiptLogoLoader> logos;
};

struct MakePaymentSetup {
    bool financesEnabled = false;
    bool isReturn = false;
    SaleKind saleType = SaleKind::sale;
    QString shopId;
    qint64 retailPrecision = 0;
    QHash<QString, PermissionEntity> permissions;
    QList<ParentPaymentEntity> parentPayments;
    double tovixPayRefundableAmount = 0;
    double totalPrice = 0;
    PaymentSelection firstSelection;
    std::optional<sale::LoyaltyProgramEntity> loyaltyProgram;
    std::optional<CustomerEntity> customer;
    std::optional<sale::CustomerDebtEntity> customerDebt;
};

class MakePaymentBloc : public bloc::Bloc<MakePaymentState> {
public:
    MakePaymentBloc(MakePaymentSetup setup, MakePaymentServices services, QObject* parent = nullptr);
    ~MakePaymentBloc() override;

    const MakePaymentSetup& setup() const { return setup_; }

    QList<PaymentTypeEntity> initializePaymentTypes(const QList<PaymentTypeEntity>& companyTypes) const;
    QCoro::Task<double> getPayAmount(QString orderId);
    static double discount(double gross, double net) { return gross - net; }
    // (balance seed, debt seed) in millionths.
    std::pair<qint64, qint64> returnPaymentSeeds(qint64 loyaltyPaid, qint64 total, qint64 debt) const;

    QCoro::Task<TovixPayPaymentGate> resolveTovixPayPayment(sale::SaleOrderEntity order, QList<sale::SaleOrderItemEntity> returnItems,
                                                            bool sendEpos, bool withoutCashback);
    QCoro::Task<std::optional<int>> precheckOrder(PrecheckRequest request);
    QCoro::Task<TovixPayCollectionResult> tovixPayCollected(QString orderId);
    QCoro::Task<void> clearTovixPayPending(QString orderId);
    std::optional<QString> tovixPayExchangeError() const;
    static std::optional<QString> fiscalCodesError(const QList<sale::SaleOrderItemEntity>& lines);

protected:
    void onClosing() override;

private:
    using Emitter = bloc::Bloc<MakePaymentState>::Emitter;

    QCoro::Task<void> onChangeStatus(ChangeStatusEvent e, Emitter emit);
    QCoro::Task<void> onSelectPayment(SelectPaymentEvent e, Emitter emit);
    QCoro::Task<void> onDeletePayment(DeletePaymentEvent e, Emitter emit);
    QCoro::Task<void> onUpdatePayment(UpdatePaymentEvent e, Emitter emit);
    QCoro::Task<void> onSetSelectedPayment(SetSelectedPaymentEvent e, Emitter emit);
    QCoro::Task<void> onMakePayment(DoMakePaymentEvent e, Emitter emit);
    QCoro::Task<void> onAddGiftCard(AddGiftCardEvent e, Emitter emit);
    QCoro::Task<void> onAddDebt(AddDebtEvent e, Emitter emit);
    QCoro::Task<void> onEditDebt(EditDebtEvent e, Emitter emit);
    QCoro::Task<void> onDeleteDebt(DeleteDebtEvent e, Emitter emit);
    QCoro::Task<void> onSelectCustomer(SelectCustomerOnMakePaymentEvent e, Emitter emit);
    QCoro::Task<void> onCustomerDebtDetails(GetCustomerDebtDetailsEvent e, Emitter emit);
    QCoro::Task<void> onRemoveClient(RemoveClientFromMakePaymentEvent e, Emitter emit);
    QCoro::Task<void> onCashboxIntegration(GetCashboxIntegration e, Emitter emit);
    QCoro::Task<void> onGetPaymentTypes(GetPaymentTypes e, Emitter emit);

    // The fiscal data of the order: kept from an earlier attempt, else freshly issued.
    // None: the order is written without fiscal data (a refund an earlier run may have issued).
    QCoro::Task<std::optional<EposInfoEntity>> fiscalise(DoMakePaymentEvent e, MakePaymentRequest request);
    QCoro::Task<TovixPayAvailability> resolveTovixPayAvailability();
    void scheduleTovixPayRetry();
    void stopTovixPayRetry();
    PaymentSelection seedParentPayments(const QList<PaymentTypeEntity>& offered, const MakePaymentState& current, double& seeded) const;
    static void applyCashChange(MakePaymentState& s);
    MakePaymentState base(const MakePaymentState& s) const;
    double roundRetail(double v) const;

    MakePaymentSetup setup_;
    MakePaymentServices services_;
    std::optional<QString> lastCashboxId_;
    QTimer retryTimer_;
    int retryAttempt_ = 0;
    std::optional<Subscription> connectivitySubscription_;
};

}  // namespace tovix::payment
