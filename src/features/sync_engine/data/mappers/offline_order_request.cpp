/*
 * Turns one stored order into an upload request holding exactly that order. The debt check comes
 * first, then the order type decides how itemOf() treats returned quantities, and the remaining
 * values are copied across. Prices are not recalculated: the difference between an item's stored
 * total and its discounted unit price times quantity goes into its delta.
 */
#include "features/sync_engine/data/mappers/offline_order_request.h"

#include <cmath>

namespace tovix {

using namespace api::orders;

// Rounds to the nearest value, not upwards: 1.25 at one place scales to 12.5, rounds to 13 and
// gives 1.3, while 1.24 gives 1.2.
double roundUpTo(double value, int places) {
    const double scale = std::pow(10.0, places);
    const double scaled = value * scale;
    if (!std::isfinite(scaled)) return 0;
    return std::round(scaled) / scale;
}

namespace {

const QString kSale = QStringLiteral("SALE");

OfflineOrderItemDto itemOf(const OrderItemRecord& item, bool sale) {
    const double quantity = item.measurementValue.value_or(0);
    // A returned quantity counts only outside a sale and only when the item has no positive
    // quantity of its own. In other cases it is 0.
    const double returned = (!sale && !(quantity > 0)) ? roundUpTo(item.returnedMeasurementValue.value_or(0), 6) : 0;

    // A "CURRENCY" discount holds the discounted unit price itself.
    double unitPrice = item.price.value_or(0);
    const double discount = item.discountValue.value_or(0);
    // A price of 100 with a discount of 10 gives a unit price of 90.
    if (item.discountUnit == QStringLiteral("PERCENTAGE") && discount != 0) {
        unitPrice = unitPrice * (100 - discount) / 100;
    } else if (item.discountUnit == QStringLiteral("CURRENCY")) {
        unitPrice = discount;
    }
    // What the unit price does not explain of the stored total. With unit price 90, quantity 3 and
    // total 269.5, a sale gives 269.5 - 270 = -0.5. A return of 2 at the same price counts as
    // quantity -2, so a total of -180 gives 0. Rounding to 8 places removes floating-point noise.
    const double delta = roundUpTo(item.totalPrice.value_or(0) - unitPrice * (quantity - (sale ? 0 : returned)), 8);

    OfflineOrderItemDto out;
    out.id = item.id;
    out.productId = item.productId;
    out.productTypeId = item.productTypeId;
    out.name = item.name;
    out.sku = item.sku;
    out.barcode = item.barcode;
    out.retailPrice = item.retailPrice;
    out.totalPrice = item.totalPrice;
    out.price = item.price;
    out.salePrice = item.salePrice;
    out.discountValue = item.discountValue;
    out.discountUnit = item.discountUnit;
    out.discountPercent = item.discountPercent;
    out.measurementValue = item.measurementValue;
    // Stays unset for a sale; for other order types it is set even when it is 0.
    if (!sale) out.returnedMeasurementValue = returned;
    out.delta = delta;
    out.hasManualDiscount = item.hasManualDiscount;
    out.usedWholesalePrice = item.usedWholesalePrice;
    if (item.sellers) {
        QList<OfflineOrderSellerDto> sellers;
        for (const auto& s : *item.sellers) {
            OfflineOrderSellerDto seller;
            seller.sellerId = s.sellerId;
            if (s.seller) seller.name = s.seller->name;
            sellers.push_back(std::move(seller));
        }
        out.sellers = std::move(sellers);
    }
    out.freePrice = item.freePrice;
    // Follows the stored quantities and not the order type: a positive quantity makes it false
    // whatever was returned.
    out.isReturned = quantity > 0 ? false : item.returnedMeasurementValue.value_or(0) > 0;
    out.markingCodes = item.markingCodes;
    return out;
}

}  // namespace

OfflineOrderRequest offlineOrderRequest(const OrderSnapshot& order, bool skipOfd, const QString& deviceId) {
    const auto& detail = order.orderDetail;
    const std::optional<QString> customerId = detail ? detail->customerId : std::nullopt;
    // An order without details counts as having no customer. A debt without an amount passes this
    // check and is still copied below.
    if (order.debt && order.debt->amount && (!customerId || customerId->isEmpty())) throw net::OrderDebtWithoutCustomer();

    // Any other type, including a missing one, is handled as not a sale.
    const bool sale = order.orderType == kSale;
    OfflineOrderDto dto;
    dto.orderId = order.id;
    dto.orderNumber = order.orderNumber;
    dto.orderType = order.orderType;
    dto.createdAt = order.createdAtUtc;
    dto.customerId = customerId;
    dto.deleted = order.deleted;
    // The parent id fills both fields.
    dto.returnOrderId = order.parentId;
    dto.parentId = order.parentId;
    dto.futureTime = order.futureTime;
    dto.parkStatus = order.parkStatus;
    dto.soldAt = order.soldAtUtc;
    dto.skipOfd = skipOfd;
    if (detail) {
        dto.cashboxId = detail->cashboxId;
        // A missing list stays unset in the request, while a stored empty list is passed on as an
        // empty one. The payments below follow the same rule.
        if (detail->orderItems) {
            QList<OfflineOrderItemDto> items;
            for (const auto& item : *detail->orderItems) items.push_back(itemOf(item, sale));
            dto.orderItems = std::move(items);
        }
        if (detail->orderPayments) {
            QList<OfflineOrderPaymentDto> payments;
            for (const auto& p : *detail->orderPayments) {
                OfflineOrderPaymentDto payment;
                payment.companyPaymentTypeId = p.companyPaymentTypeId;
                payment.id = p.id;
                payment.paidAmount = p.paidAmount;
                payment.returnedAmount = p.returnedAmount;
                payments.push_back(std::move(payment));
            }
            dto.orderPayments = std::move(payments);
        }
        dto.totalPrice = detail->totalPrice;
        dto.shopId = detail->shopId;
        dto.userId = detail->userId;
        dto.withCashback = detail->withCashback;
        dto.comment = detail->comment;
        dto.cashboxHistoryId = detail->cashboxHistoryId;
    }
    if (order.skipFields) {
        const auto& s = *order.skipFields;
        dto.skipFieldsValidation.measurementValue = s.measurementValue;
        dto.skipFieldsValidation.price = s.price;
        dto.skipFieldsValidation.archive = s.archive;
        dto.skipFieldsValidation.sellerAccessToShop = s.sellerAccessToShop;
        dto.skipFieldsValidation.deletedUser = s.deletedUser;
        dto.skipFieldsValidation.deletedCustomer = s.deletedCustomer;
        dto.skipFieldsValidation.deletedCompanyPaymentType = s.deletedCompanyPaymentType;
        dto.skipFieldsValidation.finishedDraft = s.finishedDraft;
    }
    if (order.debt) {
        dto.debt.orderId = order.debt->orderId;
        dto.debt.amount = order.debt->amount;
        dto.debt.comment = order.debt->comment;
        dto.debt.repaymentDate = order.debt->repaymentDate;
        dto.debt.id = order.debt->id;
    }

    OfflineOrderRequest request;
    request.orders.push_back(std::move(dto));
    // The device id is what travels in the macAddress field.
    request.macAddress = deviceId;
    return request;
}

}  // namespace tovix
