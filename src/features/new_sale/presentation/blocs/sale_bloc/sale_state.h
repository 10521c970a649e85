#pragma once

// The whole sale screen at one moment. The page renders from it and never changes it; the
// controller publishes a new value for every change (a copy with some fields replaced).
//
// One-shot request statuses: the page acts on a success or failure once and then sends
// ChangeStatusEvent to set that status back to initial.
//   getUserSelfStatus     loading the signed-in user (in progress at construction)
//   createOrderStatus     opening a new local order
//   orderActionStatus     the latest change of the open order (lines, discounts, customer,
//                         sellers, returns). A failure carries errorMessage; with
//                         hasProductsWithSameBarcode the page offers productsWithSameBarcode;
//                         with createProductBarcode set it starts the product creation flow.
//   createPostponeStatus  parking the open order (failure carries errorMessage)
//   addPromoCodeStatus / deletePromoCodeStatus   promo codes of a restored order
//   exitCashboxShift, getCashboxStatus, getHistoryDevice, joinCashboxShift   the shift gate
// Signals that are not statuses:
//   errorMessage == "marked_product" with markedProduct set: ask for the marking codes of
//   markedProduct, then send AddItemEvent with them (the next state clears the text).
//   discountLimitNotice: show DiscountLimitMessage::message once, then send
//   DiscountLimitNoticeShownEvent. totalDiscountSyncToken changes when a receipt discount was
//   cut or refused: the receipt discount field shows totalDiscount again.
//   quickCashPayEnabled(): the one-key cash payment may be offered.
// "No value" for entities is an empty entity: no order open is an order without orderId; no
// customer is a customer without id; no selected seller is a user without id.

#include "features/sale/domain/entities/sale_entities.h"
#include "features/sale/domain/repositories/sale_data_sources.h"
#include "features/sale/domain/rules/discount_limit_policy.h"
#include "features/shared/submission_status.h"
#include "shared/domain/entities/cash_box_status_entity.h"
#include "shared/domain/entities/cashbox_entity.h"
#include "shared/domain/entities/cheque_entity.h"
#include "shared/domain/entities/customer_entity.h"
#include "shared/domain/entities/epos_info_entity.h"
#include "shared/domain/entities/order_entity.h"
#include "shared/domain/entities/payment_type_entity.h"
#include "shared/domain/entities/shop_entity.h"
#include "shared/domain/entities/user_entity.h"

namespace tovix::sale {

// This device's record in the open shift of the cash box.
struct HistoryDeviceEntity {
    QString id;
    bool isClosable = false;
    bool skipClosableValidation = false;
    qint64 deviceId = 0;
    QString deviceName;
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;
    bool operator==(const HistoryDeviceEntity&) const = default;
};

// A seller chosen on the sale, with the index of its colour in the seller palette. The list
// keeps the order in which sellers were added.
struct SellerChip {
    UserEntity seller;
    qint64 colorIndex = 0;
    bool operator==(const SellerChip&) const = default;
};

// The empty user: no id, no cash box, no shops.
inline UserEntity emptyUser() { return UserEntity{}; }

struct SaleState {
    SubmissionStatus getUserSelfStatus = SubmissionStatus::inProgress;
    SubmissionStatus createOrderStatus = SubmissionStatus::initial;
    SubmissionStatus orderActionStatus = SubmissionStatus::initial;
    SubmissionStatus createPostponeStatus = SubmissionStatus::initial;
    SubmissionStatus addPromoCodeStatus = SubmissionStatus::initial;
    SubmissionStatus deletePromoCodeStatus = SubmissionStatus::initial;
    SubmissionStatus exitCashboxShift = SubmissionStatus::initial;
    SubmissionStatus getCashboxStatus = SubmissionStatus::initial;
    SubmissionStatus getHistoryDevice = SubmissionStatus::initial;
    SubmissionStatus joinCashboxShift = SubmissionStatus::initial;
    SaleOrderEntity order;         // no orderId: no order is open
    UserEntity user;               // the signed-in user with its current shop and cash box
    bool wholesaleSwitch = false;  // new lines take wholesale prices
    CustomerEntity customer;
    QList<ChequeEntity> cheques;  // every stored receipt template
    ShopEntity shop;              // the user's current shop
    LoyaltyProgramEntity loyaltyProgram;
    QList<CashboxEntity> cashBoxes;  // of the current shop
    SaleItems returnItems;           // lines of a past order being returned, by product id
    QString errorMessage;
    QList<UserEntity> users;  // who works in the current shop: the choice of sellers
    QList<SellerChip> sellers;
    UserEntity selectedSeller;  // new lines are credited to this seller
    CustomerDebtEntity customerDebt;
    OrderEntity returnOrder;    // the past order being returned
    PermissionMap permissions;  // by slug
    QString userId;
    bool financesEnabled = false;
    QList<SaleProductEntity> productsWithSameBarcode;
    bool hasProductsWithSameBarcode = false;
    bool isOrderPostpone = false;  // a restored parked order: locked against changes
    bool hasTotalDiscount = false;
    Number totalDiscount = 0;
    QString totalDiscountType;  // "PERCENTAGE", "CURRENCY" or empty
    std::optional<CashBoxStatusEntity> cashBoxStatus;
    std::optional<HistoryDeviceEntity> historyDevice;
    std::optional<EposInfoEntity> eposInfo;
    bool canExchange = true;  // goods may be sold against the current return
    bool cashboxHasEpos = false;
    std::optional<PaymentTypeEntity> cashPaymentType;
    bool quickCashPayInFlight = false;
    std::optional<SaleProductEntity> markedProduct;
    QString discountUnit = QStringLiteral("PERCENTAGE");  // the unit the receipt discount offers
    bool allowNegativeBalance = false;
    bool gs1Enabled = false;
    bool multipleBarcodesEnabled = false;
    std::optional<DiscountLimitSettings> discountLimitSettings;
    std::optional<DiscountLimitNotice> discountLimitNotice;
    qint64 totalDiscountSyncToken = 0;
    bool eposEnabled = false;
    bool hasClosingRequest = false;
    bool isOnline = true;
    // The last read of the shift or of this device in it got no usable answer (an error status,
    // no answer, a body that does not decode): the shift is not known to be closed, so the sale
    // goes on with what was last known, as offline.
    bool serverUnanswered = false;
    bool cashboxReconnectRequired = false;
    std::optional<QString> createProductBarcode;

    bool operator==(const SaleState&) const = default;

    bool quickCashPayEnabled() const { return returnItems.isEmpty() && !quickCashPayInFlight; }
};

}  // namespace tovix::sale
