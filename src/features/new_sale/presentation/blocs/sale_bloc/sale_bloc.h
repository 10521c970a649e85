#pragma once

// The controller of the cashier's sale screen: the open order and its lines, discounts under the
// company's limits, customer, sellers, returns, parking, and the reference data the screen
// needs, followed live from the local store. State and events: sale_state.h, sale_event.h.
//
// Events run as they arrive, except the ones that change cart lines (scans, adds, clearing,
// line and receipt discounts, seller moves, returned quantities): those run one at a time in
// arrival order, so that the quantity a scan computes is always read after the previous
// scan's line was stored.

#include "core/async/async.h"
#include "core/bloc/controller.h"
#include "features/new_sale/presentation/blocs/sale_bloc/sale_event.h"
#include "features/new_sale/presentation/blocs/sale_bloc/sale_shift.h"
#include "features/new_sale/presentation/blocs/sale_bloc/sale_state.h"
#include "features/sale/domain/repositories/sale_repository.h"

#include <QHash>
#include <QSet>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace tovix {
class ConfirmationSource;
class ConfirmationWaiter;
class LocalStorage;
}

namespace tovix::sale {

// What the controller is given. The function members stand for services the controller calls
// only once or twice; an empty one does nothing.
struct SaleBlocDeps {
    std::shared_ptr<SaleRepository> sales;
    std::shared_ptr<SaleLookupRepository> lookup;
    std::shared_ptr<SaleReferenceRepository> reference;
    std::shared_ptr<DiscountLimitSource> discountLimits;
    std::shared_ptr<LocalStorage> storage;
    std::function<void(const QString&)> sendAnalytics;
    std::function<bool()> quickCreateProductEnabled;  // the flag "sales-quick-create-product"
    std::function<QCoro::Task<void>()> prefetchTovixPayShops;
    std::function<QCoro::Task<bool>()> runProductSettingsSync;  // true when the run succeeded
    // One run of the company resource: none when it succeeded, else the result's text form.
    std::function<QCoro::Task<std::optional<QString>>()> runCompanySync;
    // The stored company's finances flag; none when no such company is stored.
    std::function<QCoro::Task<std::optional<bool>>(QString companyId)> readFinancesEnabled;
    std::function<QCoro::Task<QList<PaymentTypeEntity>>(std::optional<QString> cashboxId)> getCompanyPaymentTypes;
    bool financesEnabled = false;
    bool isGrocerySale = false;
    // The cash-box shift: server calls, the websocket that confirms a join, the longest wait
    // for that confirmation, and the unsent-sales counts that leaving the shift waits for.
    std::shared_ptr<SaleShiftRepository> shift;
    ConfirmationSource* socket = nullptr;
    std::chrono::milliseconds joinConfirmationTimeout{20000};
    std::function<QCoro::Task<OrderSyncCounts>()> orderSyncCounts;
    // Withdraws the open QR invoices of an order the screen lets go of (parked, taken over,
    // cleared, left for a new sale); never throws.
    std::function<QCoro::Task<void>(QString orderId)> withdrawQrInvoices;
};

class SaleBloc : public bloc::Bloc<SaleState> {
public:
    explicit SaleBloc(SaleBlocDeps deps, QObject* parent = nullptr);
    ~SaleBloc() override;

    // Read by the page.
    double calculatePriceItems() const;        // price x quantity over all lines, no discounts
    double cartProductsCount() const;          // quantities over all lines
    double calculatePriceReturnItems() const;  // minus price x returned quantity of the return
    double discountBaseSum() const;            // the upper bound of a "CURRENCY" receipt discount
    double returnDebtAmount() const { return returnDebtAmount_; }

    QCoro::Task<void> refreshProductSettings();
    // The company's finances flag read afresh from the server (through the stored company, which
    // the state follows); none when no fresh value could be had. Never fails.
    QCoro::Task<std::optional<bool>> refreshFinancesEnabled();
    static constexpr std::chrono::milliseconds kCompanyRefreshLimit{3000};
    // The unsent sales of the company; a failure reaches the caller. All zero without a source.
    QCoro::Task<OrderSyncCounts> getOrderSyncCounts();
    // Resolves once the cart has no change left to make (a scan's line written, the receipt
    // discount it set off applied).
    QCoro::Task<void> cartSettled();
    // Correlation ids the controller waits for, with the kind of request ("joinHistory").
    const QHash<QString, QString>& pendingSocketRequests() const { return pendingSocketRequests_; }
    // Each finished ExitCashboxShift, once; the status in the state may be reset by the page
    // before another listener reads it.
    [[nodiscard]] Subscription onExitOutcome(std::function<void(const ExitOutcome&)> fn) { return exitOutcomes_.subscribe(std::move(fn)); }

    // How a websocket answer to a join reads as a confirmation.
    static QString websocketErrorMessage(const std::optional<Json>& error);
    static JoinConfirmation joinConfirmationFromSocketPayload(const Json& message);
    void watchLocalData();
    void cancelSubscriptions();
    // The user's current shop out of the last shops list, when it is there.
    void chooseCurrentShop();

    // Pure helpers, public for tests.
    static double baseUnitPrice(const SaleOrderItemEntity& line);
    static bool canExchangeReturnItems(const SaleItems& lines, const OrderEntity& parent, bool cashboxHasEpos);
    static bool isFullyPaidByTovixPay(const OrderEntity& order);
    // The payment type of the one-key cash payment: the cash type of the company, else any cash
    // type, among the active ones shown on the payment page; none without one.
    static std::optional<PaymentTypeEntity> resolveCashPaymentType(const QList<PaymentTypeEntity>& types);
    static QList<SellerChip> sellersOfLines(const SaleItems& lines, const QString& userId, const QList<UserEntity>& users);

private:
    void onClosing() override;
    // Starts the withdrawal of the order's open QR invoices without waiting for it.
    void letGoOfInvoices(const std::optional<QString>& orderId);
    void registerHandlers();
    void registerStateHandlers();
    void registerOrderHandlers();
    void registerShiftHandlers();

    // The cash-box shift.
    QCoro::Task<void> onGetCashboxStatus(GetCashboxStatus event, Emitter emit);
    QCoro::Task<void> onGetHistoryDevice(GetHistoryDevice event, Emitter emit);
    QCoro::Task<void> onJoinCashboxShift(JoinCashboxShift event, Emitter emit);
    QCoro::Task<void> onExitCashboxShift(ExitCashboxShift event, Emitter emit);
    QCoro::Task<JoinConfirmation> waitForJoinHistoryConfirmation(QString correlationId);
    QCoro::Task<void> bindCurrentCashbox(QString cashboxId, QString boundCashboxId);

    // Cart-changing handlers: each one runs inside the cart chain.
    QCoro::Task<void> onAddByBarcode(AddByBarcode event, Emitter emit);
    QCoro::Task<void> onAddItem(AddItemEvent event, Emitter emit);
    QCoro::Task<void> onClearItems(ClearItemsEvent event, Emitter emit);
    QCoro::Task<void> onSetDiscount(SetDiscountEvent event, Emitter emit);
    QCoro::Task<void> setTotalDiscount(SetTotalDiscountEvent event, Emitter emit);
    QCoro::Task<void> onChangeSeller(ChangeSellerEvent event, Emitter emit);
    QCoro::Task<void> onPutReturnItem(PutReturnItemEvent event, Emitter emit);

    QCoro::Task<void> onSetCustomer(SetCustomerEvent event, Emitter emit);
    QCoro::Task<void> onRemoveCustomer(RemoveCustomerEvent event, Emitter emit);
    QCoro::Task<void> onGetCustomer(GetCustomerEvent event, Emitter emit);
    QCoro::Task<void> onGetCustomerDebt(GetCustomerDebtEvent event, Emitter emit);
    QCoro::Task<void> onReturnOrder(ReturnOrderEvent event, Emitter emit);
    QCoro::Task<void> onCreateOrder(CreateOrderEvent event, Emitter emit);
    QCoro::Task<void> onCreatePostpone(CreatePostponeEvent event, Emitter emit);
    QCoro::Task<void> onSetShop(SetShopEvent event, Emitter emit);
    QCoro::Task<void> onGetUserSelf(GetUserSelfEvent event, Emitter emit);
    QCoro::Task<void> onGetCashBoxes(GetCashBoxesEvent event, Emitter emit);
    QCoro::Task<void> onGetSalePaymentTypes(GetSalePaymentTypesEvent event, Emitter emit);
    QCoro::Task<void> onPrefetchTovixPayShops(PrefetchTovixPayShopsEvent event, Emitter emit);

    // Runs `step` after every cart change queued before it.
    template <class E>
    QCoro::Task<void> inCartOrder(QCoro::Task<void> (SaleBloc::*step)(E, Emitter), E event, Emitter emit);

    // The discount-limit checks.
    bool isDiscountLimitBypassed(const SaleState& s) const;
    bool isDiscountLimitEnforced(const SaleState& s) const;
    QCoro::Task<DiscountLimitDecision> checkItemDiscount(QString productId, QString unit, double value, Emitter emit);
    QCoro::Task<DiscountLimitDecision> checkChequeDiscount(QString unit, double value, Emitter emit);
    QCoro::Task<DiscountLimitDecision> checkFreePrice(QString productId, double price, Emitter emit);
    DiscountLimitNotice newDiscountLimitNotice(DiscountLimitViolation violation, QStringList names);
    int retailPrecision() const;

    // The state's order with the parts a store answer carries.
    static SaleOrderEntity mergedOrder(const SaleOrderEntity& current, const SaleOrderEntity& answer, const QString& productId = {},
                                       bool sortByLastAdd = false);
    void failAction(const Emitter& emit, std::exception_ptr error, bool report = true);

    SaleBlocDeps deps_;
    int discountLimitNoticeSequence_ = 0;
    AvailableQuantities availableAmounts_;
    // The orders parked here or set from the parked list: they keep their QR payments.
    QSet<QString> parked_;
    double returnDebtAmount_ = 0;
    qint64 paymentTypesRequestSeq_ = 0;
    std::optional<QString> lastPaymentTypesCashboxId_;
    std::vector<Subscription> localDataSubscriptions_;
    QList<ShopEntity> shops_;
    std::shared_ptr<async::SequentialChain> cartChain_ = std::make_shared<async::SequentialChain>();
    QHash<QString, QString> pendingSocketRequests_;
    ConfirmationWaiter* waiter_ = nullptr;
    Listeners<ExitOutcome> exitOutcomes_;
};

}  // namespace tovix::sale
