#pragma once

// The controller of the grocery sale mode: several open cheques (tabs), each backed by a local
// unpaid order, with their lines, discounts within the company's limits, returns, parking,
// searches, favourites and hot keys. Every state it emits is saved under "GrocceryBloc" and the
// saved state comes back when it is created.
//
// Handlers run concurrently unless noted: the line and cheque discounts, the free price, the
// favourites load, the category refresh and the client search are restartable (a newer event
// voids the older run's states); the product and category searches wait 300 ms of quiet first.
// Every handler reads the state again after each wait.

#include "core/async/subscription.h"
#include "core/bloc/controller.h"
#include "features/grocery_sale/domain/grocery_repositories.h"
#include "features/grocery_sale/presentation/groccery_bloc/groccery_event.h"
#include "features/payment/domain/payment_repositories.h"
#include "features/sale/domain/repositories/sale_repository.h"
#include "features/sync_engine/inbound_sync/domain/sync_types.h"

#include <functional>
#include <memory>
#include <vector>

namespace tovix {
class LocalStorage;
}

namespace tovix::grocery {

// Services the controller uses. The function members stand for services called once or twice;
// an empty one does nothing (an empty key or connectivity stream delivers nothing).
struct GrocceryBlocDeps {
    std::shared_ptr<sale::SaleRepository> sales;
    std::shared_ptr<sale::SaleLookupRepository> lookup;
    std::shared_ptr<sale::SaleReferenceRepository> reference;
    std::shared_ptr<sale::DiscountLimitSource> discountLimits;
    std::shared_ptr<sale::SaleSearchRepository> search;
    std::shared_ptr<CompanyBookmarkRepository> bookmarks;
    std::shared_ptr<GroceryRepository> grocery;
    std::shared_ptr<payment::CompanyPaymentTypesRepository> paymentTypes;
    std::shared_ptr<LocalStorage> storage;
    std::function<bool()> quickCreateProductEnabled;  // the flag "sales-quick-create-product"
    std::function<QCoro::Task<sync::InboundSyncResult>(sync::SyncResource)> runResource;
    std::function<void(const QString& event, const std::optional<QString>& subEvent)> sendAnalytics;
    // The application's pressed keys (Qt::Key values, no held-key repeats).
    std::function<Subscription(std::function<void(int)>)> listenKeys;
    std::function<Subscription(std::function<void(bool)>)> listenConnectivity;
    // Withdraws the open QR invoices of an order the screen lets go of (parked, taken over,
    // deleted), or finds them paid.
    std::function<QCoro::Task<void>(QString orderId)> withdrawQrInvoices;
};

// What the sale session controller hands over when the grocery mode opens.
struct GrocerySession {
    std::optional<UserEntity> user;
    ShopEntity shop;
    LoyaltyProgramEntity loyaltyProgram;
    QList<CashboxEntity> cashBoxes;
    QList<UserEntity> users;
    PermissionMap permissions;
    QString userId;
    bool financesEnabled = false;
};

// Payment types never offered as quick options.
inline const QString kUzcardPaymentTypeId = QStringLiteral("a0ed9cff-9576-432f-849b-7bbcc2fed641");
inline const QString kHumoPaymentTypeId = QStringLiteral("f0ed9cff-9576-432f-849b-7bbcc2fed646");
// Cash, Uzcard and Humo types that are active and shown on the payment page.
QList<PaymentTypeEntity> quickPaymentOptions(const QList<PaymentTypeEntity>& types);
// The state with its cart status set: the screen shows its loader in place of the cart while it
// is in progress.
GrocceryState withCartStatus(GrocceryState s, SubmissionStatus status);

class GrocceryBloc : public bloc::Bloc<GrocceryState> {
public:
    GrocceryBloc(GrocceryBlocDeps deps, GrocerySession session);
    ~GrocceryBloc() override;

    // The first state before a saved one replaces it.
    static GrocceryState initialState(const GrocerySession& session, bool showScreenKeyboard, bool wholesale);

    // Writes the active cheque into its order for payment or parking; none (and the error
    // orderCannotUpdate) when that fails.
    QCoro::Task<std::optional<sale::SaleOrderEntity>> currentOrder(QString cashboxId, QString cashboxName);

    // Stock left of a product once every open cheque is counted.
    double availableAfterCartItem(const SaleProductEntity& product) const;
    bool allowNegativeBalance() const;

    // The line sheet's result as events: a free price above 0 or else the discount, then the
    // quantity.
    struct ProductSheetResponse {
        double discount = 0;
        double quantity = 0;
        DiscountType discountType = DiscountType::none;
        double freePrice = 0;
        bool isSumInput = false;
        double enteredSum = 0;
    };
    void applyProductSheetResult(const ProductSheetResponse& result, const QString& chequeId, int lineIndex);

private:
    void onClosing() override;
    void registerHandlers();
    void registerCartHandlers();
    void registerDiscountHandlers();
    void registerReturnHandlers();
    void registerFavoriteHandlers();
    void watchLocalData();
    void onKey(int key);

    // Start-up, settings, searches.
    QCoro::Task<void> onInit(GroceryInitialEvent event, Emitter emit);
    QCoro::Task<void> refreshProductSettings();
    QCoro::Task<void> onGetPaymentTypes(GetPaymentTypesEvent event, Emitter emit);
    QCoro::Task<void> onSearchProduct(SearchGrocceryProductEvent event, Emitter emit);
    QCoro::Task<void> onSearchClient(SearchGroceryClientEvent event, Emitter emit);
    QCoro::Task<void> onSubmitClientSearch(SubmitGroceryClientSearchEvent event, Emitter emit);
    QCoro::Task<void> onWholeSaleToggle(WholeSaleToggleEvent event, Emitter emit);
    QCoro::Task<void> onRefresh(RefreshGroceryEvent event, Emitter emit);

    // Cheques and lines.
    QCoro::Task<void> onCreateCheque(CreateChequeEvent event, Emitter emit);
    QCoro::Task<void> onDeleteCheque(DeleteChequeEvent event, Emitter emit);
    QCoro::Task<void> closeCheque(QString chequeId, Emitter emit);
    QCoro::Task<void> onAddProduct(AddProductEvent event, Emitter emit);
    QCoro::Task<void> onAddByBarcode(AddProductByBarcodeEvent event, Emitter emit);
    QCoro::Task<void> onIncrement(IncrementQuantityEvent event, Emitter emit);
    QCoro::Task<void> onDecrement(DecrementQuantityEvent event, Emitter emit);
    QCoro::Task<void> onUpdateQuantity(UpdateQuantityEvent event, Emitter emit);
    QCoro::Task<void> onDeleteLine(DeleteItemFromChequeEvent event, Emitter emit);
    void addProductToCart(const SaleProductEntity& product, std::optional<double> quantity, std::optional<double> available);
    void emitDuplicates(const Emitter& emit, QList<SaleProductEntity> products);
    void emitNoStockOrNotExisting(const Emitter& emit, const QList<SaleProductEntity>& all, const QString& code);
    void emitNotExisting(const Emitter& emit, const QString& code);
    void addBookmarkedProductToCart(const SaleProductEntity& product);
    QCoro::Task<sale::SaleOrderEntity> createOrderForCheque();

    // Discounts.
    QCoro::Task<void> onUpdateDiscount(UpdateDiscountEvent event, Emitter emit);
    QCoro::Task<void> onUpdateFreePrice(UpdateFreePriceEvent event, Emitter emit);
    QCoro::Task<void> onUpdateTotalDiscount(UpdateTotalDiscountForCheque event, Emitter emit);
    QCoro::Task<void> onRevalidateChequeDiscount(RevalidateChequeDiscountEvent event, Emitter emit);
    bool isDiscountLimitBypassed(const GrocceryState& s) const;
    bool isDiscountLimitEnforced(const GrocceryState& s) const;
    QCoro::Task<sale::DiscountLimitDecision> checkItemDiscount(GrocceryState s, SaleOrderItemEntity line, DiscountType kind, double value);
    QCoro::Task<sale::DiscountLimitDecision> checkFreePrice(GrocceryState s, SaleOrderItemEntity line, double price);
    QCoro::Task<sale::DiscountLimitDecision> checkChequeDiscount(GrocceryState s, GroceryChequeEntity cheque, DiscountType kind, double value);
    DiscountLimitNotice newNotice(sale::DiscountLimitViolation violation, QStringList names);

    // Returns and parking.
    QCoro::Task<void> onCreateReturnSale(CreateReturnSaleEvent event, Emitter emit);
    QCoro::Task<void> onUpdateReturnQuantity(UpdateReturnItemQuantityEvent event, Emitter emit);
    QCoro::Task<void> onCreatePostpone(CreateGroceryPostponeEvent event, Emitter emit);
    QCoro::Task<void> onSetPostponeOrder(SetPostponeOrderEvent event, Emitter emit);
    // Starts the withdrawal of the order's open QR invoices without waiting for it.
    void letGoOfInvoices(const QString& orderId);
    QCoro::Task<std::optional<GroceryChequeEntity>> chequeWithLiveOrder(GroceryChequeEntity cheque);
    QCoro::Task<std::optional<CustomerEntity>> customerOf(std::optional<QString> customerId);

    // Favourites.
    QCoro::Task<void> onGetBookmarked(GetBookmarkedProdcutsEvent event, Emitter emit);
    QCoro::Task<void> emitFavorites(Emitter emit);
    QCoro::Task<void> onOpenFavoriteCategory(OpenFavoriteCategoryEvent event, Emitter emit);
    QCoro::Task<void> onSearchCategory(SearchGroceryCategoryEvent event, Emitter emit);

    QString setting(const QString& key) const;
    QString currentCashboxId() const;

    GrocceryBlocDeps deps_;
    int noticeCounter_ = 0;
    std::vector<Subscription> subscriptions_;
};

}  // namespace tovix::grocery
