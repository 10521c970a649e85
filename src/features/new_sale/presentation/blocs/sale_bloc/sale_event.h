#pragma once

// The inputs of SaleBloc. Each event kind has one handler; the controller sends some of them
// to itself (stream values, re-applying the receipt discount). Events are plain values.
//
// What the page sends, and what it gets back in the state:
//   CreateOrderEvent        open a new local order -> createOrderStatus, order
//   AddByBarcode            a scanned or typed code -> a line added (orderActionStatus), or a
//                           signal: several products, a marked product, an unknown code
//   AddItemEvent            set a product line to measurementValue (the new total, not an
//                           increment; 0 removes it); codes replace the line's marking codes
//   ClearItemsEvent         empty the cart (also drops the sellers)
//   SetDiscountEvent        a line discount; SetTotalDiscountEvent a receipt discount
//   ChangeWholesaleSwitchEvent, DiscountLimitNoticeShownEvent
//   SetCommentEvent         the note (kept in the state until the order is parked or paid)
//   SetCustomerEvent / RemoveCustomerEvent / GetCustomerEvent / GetCustomerDebtEvent
//   SelectSellerEvent / SetSellerEvent / DeleteSellerEvent / ChangeSellerEvent
//   DeletePromoCodeEvent    removes the code from the open order on the screen
//   ReturnOrderEvent / PutReturnItemEvent   a return of a past order, its quantities
//   CreatePostponeEvent / SetPostponeOrder  park the open order / restore a parked one
//   ChangeStatusEvent       set finished statuses back (fields left empty are kept)
//   ClearStateEvent         a fresh sale (user, shop and settings stay)
//   GetUserSelfEvent, GetCashBoxesEvent, GetCashboxIntegration, GetSalePaymentTypesEvent
//                           the user, the shop's cash boxes, the quick-cash payment type
//   QuickCashPayStartedEvent / QuickCashPayFinishedEvent, PrefetchTovixPayShopsEvent
//   GetCashboxStatus        the cash box's shift -> getCashboxStatus, cashBoxStatus, isOnline
//   GetHistoryDevice        this device in the shift -> getHistoryDevice, historyDevice
//   JoinCashboxShift        join the open shift, confirmed on the websocket -> joinCashboxShift
//   ExitCashboxShift        leave the shift, its close requested -> exitCashboxShift

#include "features/new_sale/presentation/blocs/sale_bloc/sale_state.h"
#include "shared/domain/entities/order_item_entity.h"

namespace tovix::sale {

enum class ChequeDiscountTrigger { manual,
                                   cartChanged };

struct PrefetchTovixPayShopsEvent {
    bool operator==(const PrefetchTovixPayShopsEvent&) const = default;
};
struct ChangeStatusEvent {
    std::optional<SubmissionStatus> getUserSelfStatus;
    std::optional<SubmissionStatus> createOrderStatus;
    std::optional<SubmissionStatus> orderActionStatus;
    std::optional<SubmissionStatus> createPostponeStatus;  // not applied
    std::optional<SubmissionStatus> addPromoCodeStatus;
    std::optional<SubmissionStatus> deletePromoCodeStatus;
    std::optional<SubmissionStatus> paymentStatus;  // not applied
    std::optional<QString> errorMessage;
    std::optional<QList<SaleProductEntity>> productsWithSameBarcode;
    std::optional<bool> hasProductsWithSameBarcode;
    std::optional<SubmissionStatus> exitCashboxShift;
    std::optional<SubmissionStatus> getCashboxStatus;
    std::optional<SubmissionStatus> getHistoryDevice;
    std::optional<SubmissionStatus> joinCashboxShift;
    bool operator==(const ChangeStatusEvent&) const = default;
};
struct CreateOrderEvent {
    QString cashBoxId;
    std::optional<QString> shopId;
    std::optional<QString> historyId;
    bool operator==(const CreateOrderEvent&) const = default;
};
struct AddItemEvent {
    QString productId;
    double measurementValue = 0;
    double availableAmount = 0;  // may be infinite
    std::optional<bool> isMarked;
    std::optional<bool> freePrice;
    std::optional<double> price;
    bool sortByLastAdd = false;
    std::optional<QStringList> codes;
    bool operator==(const AddItemEvent&) const = default;
};
struct ChangeWholesaleSwitchEvent {
    bool value = false;
    bool operator==(const ChangeWholesaleSwitchEvent&) const = default;
};
struct SetDiscountEvent {
    QString discountUnit;
    double discountValue = 0;
    QString productId;
    bool operator==(const SetDiscountEvent&) const = default;
};
struct SetCommentEvent {
    QString comment;
    bool operator==(const SetCommentEvent&) const = default;
};
struct SetCustomerEvent {
    CustomerEntity customer;
    bool checkAuthCode = false;
    std::optional<QString> authCode;
    std::optional<QString> authCodeId;
    std::optional<QString> authType;
    bool operator==(const SetCustomerEvent&) const = default;
};
struct RemoveCustomerEvent {
    bool operator==(const RemoveCustomerEvent&) const = default;
};
struct SetChequesEvent {
    QList<ChequeEntity> cheques;
    bool operator==(const SetChequesEvent&) const = default;
};
struct SetShopEvent {
    ShopEntity shop;
    bool operator==(const SetShopEvent&) const = default;
};
struct SetLoyaltyProgramEvent {
    LoyaltyProgramEntity loyaltyProgram;
    bool operator==(const SetLoyaltyProgramEvent&) const = default;
};
struct ClearStateEvent {
    bool operator==(const ClearStateEvent&) const = default;
};
struct GetCashBoxesEvent {
    std::optional<QString> shopId;
    bool operator==(const GetCashBoxesEvent&) const = default;
};
struct ReturnOrderEvent {
    QString cashBoxId;
    QString shopId;
    QList<OrderItemEntity> returnItems;
    OrderEntity order;
    QHash<QString, QStringList> labels;  // scanned marking codes by product id
    bool operator==(const ReturnOrderEvent&) const = default;
};
struct PutReturnItemEvent {
    QString productId;
    double amount = 0;  // the new returned quantity; 0 drops the line from the return
    bool operator==(const PutReturnItemEvent&) const = default;
};
struct ClearItemsEvent {
    std::optional<QString> orderId;
    bool operator==(const ClearItemsEvent&) const = default;
};
struct SetUsersEvent {
    QList<UserEntity> users;
    bool operator==(const SetUsersEvent&) const = default;
};
struct SelectSellerEvent {
    UserEntity seller;
    qint64 colorIndex = 0;
    bool operator==(const SelectSellerEvent&) const = default;
};
struct SetSellerEvent {
    UserEntity seller;
    bool operator==(const SetSellerEvent&) const = default;
};
struct DeleteSellerEvent {
    UserEntity seller;
    bool operator==(const DeleteSellerEvent&) const = default;
};
struct ChangeSellerEvent {
    QString oldSellerId;
    QString newSellerId;
    bool operator==(const ChangeSellerEvent&) const = default;
};
struct GetCustomerDebtEvent {
    QString customerId;
    bool operator==(const GetCustomerDebtEvent&) const = default;
};
struct DeletePromoCodeEvent {
    QString promoCode;
    bool operator==(const DeletePromoCodeEvent&) const = default;
};
struct CreatePostponeEvent {
    QString comment;
    QString time;  // "yyyy-MM-dd HH:mm:ss"
    bool operator==(const CreatePostponeEvent&) const = default;
};
struct SetPostponeOrder {
    OrderEntity order;
    std::optional<CustomerEntity> customer;
    bool isPostpone = false;  // true: a parked order, false: a draft
    bool operator==(const SetPostponeOrder&) const = default;
};
struct AddByBarcode {
    QString barcode;
    bool operator==(const AddByBarcode&) const = default;
};
struct SetPermissions {
    PermissionMap permissions;
    bool operator==(const SetPermissions&) const = default;
};
struct SetCompanyEvent {
    SaleCompanyEntity company;
    bool operator==(const SetCompanyEvent&) const = default;
};
struct SetAllowNegativeBalanceEvent {
    bool allowNegativeBalance = false;
    bool operator==(const SetAllowNegativeBalanceEvent&) const = default;
};
struct SetGs1EnabledEvent {
    bool gs1Enabled = false;
    bool operator==(const SetGs1EnabledEvent&) const = default;
};
struct SetMultipleBarcodesEnabledEvent {
    bool multipleBarcodesEnabled = false;
    bool operator==(const SetMultipleBarcodesEnabledEvent&) const = default;
};
struct SetEposEnabledEvent {
    bool eposEnabled = false;
    bool operator==(const SetEposEnabledEvent&) const = default;
};
struct SetDiscountLimitSettingsEvent {
    std::optional<DiscountLimitSettings> settings;
    bool operator==(const SetDiscountLimitSettingsEvent&) const = default;
};
struct DiscountLimitNoticeShownEvent {
    bool operator==(const DiscountLimitNoticeShownEvent&) const = default;
};
struct GetCustomerEvent {
    QString customerId;
    bool operator==(const GetCustomerEvent&) const = default;
};
struct GetUserSelfEvent {
    bool getFromApi = false;
    bool operator==(const GetUserSelfEvent&) const = default;
};
struct SetTotalDiscountEvent {
    QString discountUnit;
    double discountValue = 0;
    bool isUserEntered = false;
    ChequeDiscountTrigger trigger = ChequeDiscountTrigger::manual;
    bool operator==(const SetTotalDiscountEvent&) const = default;
};
struct GetCashboxIntegration {
    QString cashboxId;
    bool operator==(const GetCashboxIntegration&) const = default;
};
struct GetSalePaymentTypesEvent {
    QString cashboxId;
    bool operator==(const GetSalePaymentTypesEvent&) const = default;
};
struct QuickCashPayStartedEvent {
    bool operator==(const QuickCashPayStartedEvent&) const = default;
};
struct QuickCashPayFinishedEvent {
    bool operator==(const QuickCashPayFinishedEvent&) const = default;
};

struct GetCashboxStatus {
    QString cashboxId;
    bool operator==(const GetCashboxStatus&) const = default;
};
struct GetHistoryDevice {
    QString historyId;
    qint64 deviceId = 0;
    bool operator==(const GetHistoryDevice&) const = default;
};
struct JoinCashboxShift {
    QString cashboxId;
    bool operator==(const JoinCashboxShift&) const = default;
};
struct ExitCashboxShift {
    QString cashboxId;
    std::optional<QString> historyId;
    bool operator==(const ExitCashboxShift&) const = default;
};

}  // namespace tovix::sale
