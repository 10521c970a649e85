#pragma once

// What the sale panels need besides the sale controller: the product and customer searches,
// analytics, the retail currency, and the dialogs that other parts of the sale screen own.
// The page fills it in; an empty hook leaves its action out (nothing happens).

#include "features/new_sale/presentation/blocs/sale_bloc/sale_state.h"
#include "features/sale/domain/repositories/sale_data_sources.h"
#include "shared/domain/entities/order_item_entity.h"

#include <QCoroTask>
#include <QHash>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace tovix {
class CustomerSearchRepository;
class LocalStorage;
}  // namespace tovix

namespace tovix::new_sale {

// The past order and the lines the cashier chose to return.
struct ReturnChoice {
    OrderEntity order;
    QList<OrderItemEntity> items;
};

// A draft or parked order the cashier took over, with its customer.
struct ParkedChoice {
    OrderEntity order;
    std::optional<CustomerEntity> customer;
    bool isPostpone = false;
};

// What the drafts and parked orders answer: the order taken over, if any, and the id of an order
// deleted there (it may be the open sale's own draft).
struct ParkedOutcome {
    std::optional<ParkedChoice> takeOver;
    QString deletedOrderId;
};

// A seller added from the seller list, with its colour index.
struct SellerChoice {
    UserEntity seller;
    qint64 colorIndex = 0;
};

struct SalePanelServices {
    std::shared_ptr<sale::SaleSearchRepository> productSearch;  // the search dialog's source
    std::shared_ptr<CustomerSearchRepository> customerSearch;   // none: the session scope's
    std::shared_ptr<LocalStorage> storage;                      // "discountUnit", "internetConnection"
    std::function<void(const QString&)> sendAnalytics;
    QString currency = QStringLiteral("UZS");  // the setting "retailCurrency"
    int retailPrecision = 0;                   // the setting "retailPrecision"

    // The parked-order refusal.
    std::function<QCoro::Task<void>(QWidget* parent)> showEditDisabledPostpone;
    // The marking-code scan sheet: the codes, or none when it was closed without an answer.
    // `taken`: the codes on the cart's other lines, which it refuses.
    std::function<QCoro::Task<std::optional<QStringList>>(QWidget* parent, QStringList codes, sale::SaleProductEntity product,
                                                          bool editMode, QStringList taken)>
        scanMarkingCodes;
    // Whether a code is a catalogue product's barcode: the scan sheet refuses it as a marking code.
    std::function<QCoro::Task<bool>(QString code)> isProductBarcode;
    // The return/exchange search (shop none: every shop).
    std::function<QCoro::Task<std::optional<ReturnChoice>>(QWidget* parent, std::optional<QString> shopId)> openReturnExchange;
    // Marking codes of the lines to return, by product id; none when the cashier cancelled.
    std::function<QCoro::Task<std::optional<QHash<QString, QStringList>>>(QWidget* parent, QList<OrderItemEntity> items,
                                                                          bool eposEnabled)>
        collectReturnMarkingCodes;
    // The drafts and parked orders (the parked ones of the shop): the order taken over or deleted.
    // `openOrderIds`: the orders open on the screen, which the sheet does not delete.
    std::function<QCoro::Task<ParkedOutcome>(QWidget* parent, QString shopId, sale::PermissionMap permissions, QStringList openOrderIds)>
        openParkedOrders;
    std::function<QCoro::Task<std::optional<SellerChoice>>(QWidget* parent, QList<UserEntity> users, QList<sale::SellerChip> sellers)>
        selectSeller;
    // Another seller for the lines of a removed one: the chosen user id.
    std::function<QCoro::Task<std::optional<QString>>(QWidget* parent, QList<UserEntity> others)> changeSeller;
    // The cash-box popup under the bar's cash-box button; `onNewSale` restarts the sale after a
    // change of the cash box.
    std::function<void(QWidget* anchor, std::function<void()> onNewSale)> openCashBoxOperations;
    // The customer registration sheet.
    std::function<QCoro::Task<std::optional<CustomerEntity>>(QWidget* parent, QString shopId, QString firstName)> createCustomer;

    void analytics(const QString& name) const {
        if (sendAnalytics) sendAnalytics(name);
    }
};

}  // namespace tovix::new_sale
