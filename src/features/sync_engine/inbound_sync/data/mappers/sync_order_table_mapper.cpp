#include "features/sync_engine/inbound_sync/data/mappers/sync_order_table_mapper.h"

#include "core/database_sqlite/models/order_snapshot.h"
#include "features/sync_engine/inbound_sync/data/records/sync_order_records.h"
#include "shared/data/mappers/order_table_mapper.h"

#include <cmath>

namespace tovix::sync {

OrderDebtPaymentRecord localOrderDebtPaymentRecord(const SyncOrderDebtPaymentEntity& s);
OrderCustomFieldRecord localOrderCustomFieldRecord(const SyncOrderCustomFieldEntity& s);
OrderSetProductRecord localOrderSetProductRecord(const SyncSetProductEntity& s);
OrderShopMeasurementValueRecord localOrderShopMeasurementValueRecord(const SyncOrderShopMeasurementValueEntity& s);
OrderMeasurementUnitRecord localOrderMeasurementUnitRecord(const SyncOrderMeasurementUnitEntity& s);
OrderMarkingCodeInfoRecord localOrderMarkingCodeInfoRecord(const SyncOrderMarkingCodeInfoEntity& s);
OrderCreatedByRecord localOrderCreatedByRecord(const SyncOrderCreatedByEntity& s);
OrderCompanyPaymentTypeRecord localOrderCompanyPaymentTypeRecord(const SyncOrderCompanyPaymentTypeEntity& s);
OrderShopRecord localOrderShopRecord(const SyncOrderShopEntity& s);
OrderUserRecord localOrderUserRecord(const SyncOrderUserEntity& s);

namespace {

OrderDetailRecord toLocal(const SyncOrderDetailEntity& s);
OrderItemRecord toLocal(const SyncOrderItemsEntity& s);
OrderProductRecord toLocal(const SyncOrderProductEntity& s);
OrderCustomerRecord toLocal(const SyncOrderCustomerEntity& s);
OrderUserRecord toLocal(const SyncOrderUserEntity& s);
OrderShopRecord toLocal(const SyncOrderShopEntity& s);
OrderPaymentRecord toLocal(const SyncOrderPaymentsEntity& s);
OrderCompanyPaymentTypeRecord toLocal(const SyncOrderCompanyPaymentTypeEntity& s);
OrderDebtRecord toLocal(const SyncOrderDebtEntity& s);
OrderCreatedByRecord toLocal(const SyncOrderCreatedByEntity& s);
OrderSellersRecord toLocal(const SyncOrderSellersEntity& s);
OrderSellerRecord toLocal(const SyncOrderSellerEntity& s);
OrderMarkingCodeInfoRecord toLocal(const SyncOrderMarkingCodeInfoEntity& s);
OrderMeasurementUnitRecord toLocal(const SyncOrderMeasurementUnitEntity& s);
OrderShopMeasurementValueRecord toLocal(const SyncOrderShopMeasurementValueEntity& s);
OrderShopPriceRecord toLocal(const SyncOrderShopPricesEntity& s);
OrderSetProductRecord toLocal(const SyncSetProductEntity& s);
OrderCustomFieldRecord toLocal(const SyncOrderCustomFieldEntity& s);
OrderDebtPaymentRecord toLocal(const SyncOrderDebtPaymentEntity& s);

std::optional<qint64> whole(const Number& n) {
    if (n.isInteger()) return n.intValue();
    const double d = std::trunc(n.toDouble());
    if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) return std::nullopt;
    return static_cast<qint64>(d);
}

template <class T>
void put(T& to, const T& from) {
    to = from;
}
void put(std::optional<double>& to, const std::optional<Number>& from) {
    to = from ? std::optional<double>(from->toDouble()) : std::nullopt;
}
void put(std::optional<qint64>& to, const std::optional<Number>& from) {
    to = from ? whole(*from) : std::nullopt;
}
void put(std::optional<QList<QString>>& to, const QList<QString>& from) {
    to = from;
}
void put(std::optional<double>& to, double from) {
    to = from;
}
template <class L, class S>
requires(!std::is_same_v<L, S>) void put(std::optional<L>& to, const std::optional<S>& from) {
    if (from) to = toLocal(*from);
    else to.reset();
}
template <class L, class S>
requires(!std::is_same_v<L, S>) void put(std::optional<QList<L>>& to, const std::optional<QList<S>>& from) {
    if (!from) {
        to.reset();
        return;
    }
    QList<L> out;
    out.reserve(from->size());
    for (const auto& e : *from) out.push_back(toLocal(e));
    to = std::move(out);
}

OrderDetailRecord toLocal(const SyncOrderDetailEntity& s) {
    return SyncOrderDetailTableMapper::toSqliteRecord(s);
}

OrderItemRecord toLocal(const SyncOrderItemsEntity& s) {
    return SyncOrderItemsTableMapper::toSqliteRecord(s);
}

OrderProductRecord toLocal(const SyncOrderProductEntity& s) {
    return SyncOrderProductTableMapper::toSqliteRecord(s);
}

OrderCustomerRecord toLocal(const SyncOrderCustomerEntity& s) {
    return SyncOrderCustomerTableMapper::toSqliteRecord(s);
}

OrderUserRecord toLocal(const SyncOrderUserEntity& s) {
    return localOrderUserRecord(s);
}

OrderShopRecord toLocal(const SyncOrderShopEntity& s) {
    return localOrderShopRecord(s);
}

OrderPaymentRecord toLocal(const SyncOrderPaymentsEntity& s) {
    return SyncOrderPaymentsTableMapper::toSqliteRecord(s);
}

OrderCompanyPaymentTypeRecord toLocal(const SyncOrderCompanyPaymentTypeEntity& s) {
    return localOrderCompanyPaymentTypeRecord(s);
}

OrderDebtRecord toLocal(const SyncOrderDebtEntity& s) {
    return SyncOrderDebtTableMapper::toSqliteRecord(s);
}

OrderCreatedByRecord toLocal(const SyncOrderCreatedByEntity& s) {
    return localOrderCreatedByRecord(s);
}

OrderSellersRecord toLocal(const SyncOrderSellersEntity& s) {
    return SyncOrderSellersTableMapper::toSqliteRecord(s);
}

OrderSellerRecord toLocal(const SyncOrderSellerEntity& s) {
    return SyncOrderSellerTableMapper::toSqliteRecord(s);
}

OrderMarkingCodeInfoRecord toLocal(const SyncOrderMarkingCodeInfoEntity& s) {
    return localOrderMarkingCodeInfoRecord(s);
}

OrderMeasurementUnitRecord toLocal(const SyncOrderMeasurementUnitEntity& s) {
    return localOrderMeasurementUnitRecord(s);
}

OrderShopMeasurementValueRecord toLocal(const SyncOrderShopMeasurementValueEntity& s) {
    return localOrderShopMeasurementValueRecord(s);
}

OrderShopPriceRecord toLocal(const SyncOrderShopPricesEntity& s) {
    return SyncOrderShopPricesTableMapper::toSqliteRecord(s);
}

OrderSetProductRecord toLocal(const SyncSetProductEntity& s) {
    return localOrderSetProductRecord(s);
}

OrderCustomFieldRecord toLocal(const SyncOrderCustomFieldEntity& s) {
    return localOrderCustomFieldRecord(s);
}

OrderDebtPaymentRecord toLocal(const SyncOrderDebtPaymentEntity& s) {
    return localOrderDebtPaymentRecord(s);
}

}  // namespace

OrderSnapshot SyncOrderTableMapper::toSqliteSnapshot(const SyncOrderEntity& s) {
    OrderSnapshot o;
    put(o.id, s.id);
    put(o.parentId, s.parentId);
    put(o.companyId, s.companyId);
    put(o.orderNumber, s.orderNumber);
    put(o.orderStatus, s.orderStatus);
    put(o.orderDetail, s.orderDetail);
    put(o.orderType, s.orderType);
    put(o.createdAt, s.createdAt);
    put(o.createdAtUtc, s.createdAtUtc);
    put(o.futureTime, s.futureTime);
    put(o.debt, s.debt);
    put(o.parentOrderDebt, s.parentOrderDebt);
    put(o.deleted, s.deleted);
    put(o.webkassaLogQty, s.webkassaLogQty);
    put(o.eposLogQty, s.eposLogQty);
    put(o.finishedAt, s.finishedAt);
    put(o.displayFinishedAt, s.displayFinishedAt);
    put(o.soldAt, s.soldAt);
    put(o.soldAtUtc, s.soldAtUtc);
    put(o.displaySoldAt, s.displaySoldAt);
    put(o.parkStatus, s.parkStatus);
    put(o.exchangeDisabled, s.exchangeDisabled);
    o.createdOffline = false;
    o.localRevision = 0;
    put(o.debtPayments, s.orderDebtPayments);
    if (!o.debtPayments) o.debtPayments = QList<OrderDebtPaymentRecord>{};
    // The first log as the server lists it, not the newest one.
    if (s.eposLogs && !s.eposLogs->isEmpty()) {
        const auto& log = s.eposLogs->first();
        o.eposInfo = OrderEposInfoRecord{log.qrCode, log.fiscalSign, log.terminalId, log.receiptSeq, log.createdAt};
    }
    keepShownTimesOnShopClock(o);
    return o;
}

OrderDetailRecord SyncOrderDetailTableMapper::toSqliteRecord(const SyncOrderDetailEntity& s) {
    OrderDetailRecord o;
    put(o.id, s.id);
    put(o.orderId, s.orderId);
    put(o.customerId, s.customerId);
    put(o.customer, s.customer);
    put(o.userId, s.userId);
    put(o.user, s.user);
    put(o.cashboxName, s.cashboxName);
    put(o.cashboxId, s.cashboxId);
    put(o.cashboxHistoryId, s.cashboxHistoryId);
    put(o.shiftId, s.shiftId);
    put(o.shopId, s.shopId);
    put(o.shop, s.shop);
    put(o.totalPrice, s.totalPrice);
    put(o.discountValue, s.discountValue);
    put(o.discountUnit, s.discountUnit);
    put(o.hasDiscount, s.hasDiscount);
    put(o.totalProductsMeasurementValue, s.totalProductsMeasurementValue);
    put(o.totalSetsMeasurementValue, s.totalSetsMeasurementValue);
    put(o.totalServicesMeasurementValue, s.totalServicesMeasurementValue);
    put(o.totalReturnedMeasurementValue, s.totalReturnedMeasurementValue);
    put(o.versionNumber, s.versionNumber);
    put(o.comment, s.comment);
    put(o.createdAt, s.createdAt);
    put(o.orderItems, s.orderItems);
    put(o.orderPayments, s.orderPayments);
    put(o.withCashback, s.withCashback);
    put(o.returnedCashback, s.returnedCashback);
    put(o.loyaltyBalanceIncome, s.loyaltyBalanceIncome);
    put(o.loyaltyBalanceOutcome, s.loyaltyBalanceOutcome);
    put(o.loyaltyPayment, s.loyaltyPayment);
    put(o.notLoyaltyPayment, s.notLoyaltyPayment);
    put(o.giftCardPayment, s.giftCardPayment);
    put(o.isAuthorized, s.isAuthorized);
    put(o.hasCertificate, s.hasCertificate);
    put(o.hasVoucher, s.hasVoucher);
    put(o.promoCodes, s.promoCodes);
    put(o.withoutCashback, s.withoutCashback);
    put(o.userHasAuthRole, s.userHasAuthRole);
    if (!o.promoCodes) o.promoCodes = QList<QString>{};
    put(o.chequeId, s.chequeId);
    return o;
}

OrderItemRecord SyncOrderItemsTableMapper::toSqliteRecord(const SyncOrderItemsEntity& s) {
    OrderItemRecord o;
    put(o.id, s.id);
    put(o.sellers, s.sellers);
    put(o.product, s.product);
    put(o.productId, s.productId);
    put(o.productTypeId, s.productTypeId);
    put(o.productVariantId, s.productVariantId);
    put(o.name, s.name);
    put(o.sku, s.sku);
    put(o.barcode, s.barcode);
    put(o.retailPrice, s.retailPrice);
    put(o.supplyPrice, s.supplyPrice);
    put(o.totalPrice, s.totalPrice);
    put(o.price, s.price);
    put(o.salePrice, s.salePrice);
    put(o.roundingPrice, s.roundingPrice);
    put(o.discountUnit, s.discountUnit);
    put(o.discountAmount, s.discountAmount);
    put(o.discountPercent, s.discountPercent);
    put(o.discountValue, s.discountValue);
    put(o.measurementValue, s.measurementValue);
    put(o.returnedMeasurementValue, s.returnedMeasurementValue);
    put(o.measurementType, s.measurementType);
    put(o.sequenceNumber, s.sequenceNumber);
    put(o.isReturned, s.isReturned);
    put(o.hasManualDiscount, s.hasManualDiscount);
    put(o.promoId, s.promoId);
    put(o.usedWholesalePrice, s.usedWholesalePrice);
    put(o.returnDaysWithDiscount, s.returnDaysWithDiscount);
    put(o.freePrice, s.freePrice);
    put(o.markingCodes, s.markingCodes);
    put(o.markingCodeInfos, s.markingCodeInfos);
    return o;
}

OrderProductRecord SyncOrderProductTableMapper::toSqliteRecord(const SyncOrderProductEntity& s) {
    OrderProductRecord o;
    put(o.id, s.id);
    put(o.name, s.name);
    put(o.baseName, s.baseName);
    put(o.barcode, s.barcode);
    put(o.sku, s.sku);
    put(o.categoryName, s.categoryName);
    put(o.brandName, s.brandName);
    put(o.categoryId, s.categoryId);
    put(o.brandId, s.brandId);
    put(o.mainImageUrl, s.mainImageUrl);
    put(o.mainImage, s.mainImage);
    put(o.retailPrice, s.retailPrice);
    put(o.supplyPrice, s.supplyPrice);
    put(o.measurementUnit, s.measurementUnit);
    put(o.productTypeId, s.productTypeId);
    put(o.shopMeasurementValues, s.shopMeasurementValues);
    put(o.shopPrices, s.shopPrices);
    put(o.freePrice, s.freePrice);
    put(o.amount, s.amount);
    put(o.giftCardId, s.giftCardId);
    put(o.giftCardUseType, s.giftCardUseType);
    put(o.status, s.status);
    put(o.setProducts, s.setProducts);
    put(o.customFields, s.customFields);
    put(o.isMarked, s.isMarked);
    return o;
}

OrderCustomerRecord SyncOrderCustomerTableMapper::toSqliteRecord(const SyncOrderCustomerEntity& s) {
    OrderCustomerRecord o;
    put(o.firstName, s.firstName);
    put(o.lastName, s.lastName);
    put(o.name, s.name);
    put(o.customerType, s.customerType);
    put(o.phoneNumbers, s.phoneNumbers);
    put(o.balance, s.balance);
    return o;
}

OrderUserRecord localOrderUserRecord(const SyncOrderUserEntity& s) {
    OrderUserRecord o;
    put(o.id, s.id);
    put(o.name, s.name);
    put(o.firstName, s.firstName);
    put(o.lastName, s.lastName);
    put(o.phoneNumber, s.phoneNumber);
    return o;
}

OrderShopRecord localOrderShopRecord(const SyncOrderShopEntity& s) {
    OrderShopRecord o;
    put(o.id, s.id);
    put(o.name, s.name);
    return o;
}

OrderPaymentRecord SyncOrderPaymentsTableMapper::toSqliteRecord(const SyncOrderPaymentsEntity& s) {
    OrderPaymentRecord o;
    put(o.id, s.id);
    put(o.companyPaymentTypeId, s.companyPaymentTypeId);
    put(o.companyPaymentType, s.companyPaymentType);
    put(o.paidAmount, s.paidAmount);
    put(o.returnedAmount, s.returnedAmount);
    put(o.giftCardId, s.giftCardId);
    put(o.isCertificate, s.isCertificate);
    put(o.isVoucher, s.isVoucher);
    return o;
}

OrderCompanyPaymentTypeRecord localOrderCompanyPaymentTypeRecord(const SyncOrderCompanyPaymentTypeEntity& s) {
    OrderCompanyPaymentTypeRecord o;
    put(o.id, s.id);
    put(o.name, s.name);
    put(o.paymentTypeId, s.paymentTypeId);
    return o;
}

OrderDebtRecord SyncOrderDebtTableMapper::toSqliteRecord(const SyncOrderDebtEntity& s) {
    OrderDebtRecord o;
    put(o.id, s.id);
    put(o.orderId, s.orderId);
    put(o.orderNumber, s.orderNumber);
    put(o.externalId, s.externalId);
    put(o.amount, s.amount);
    put(o.comment, s.comment);
    put(o.repaymentDate, s.repaymentDate);
    put(o.createdBy, s.createdBy);
    put(o.createdAt, s.createdAt);
    put(o.status, s.status);
    put(o.paidAmount, s.paidAmount);
    put(o.updatedAt, s.updatedAt);
    put(o.createdAtTz, s.createdAtTz);
    put(o.repaymentAtTz, s.repaymentAtTz);
    return o;
}

OrderCreatedByRecord localOrderCreatedByRecord(const SyncOrderCreatedByEntity& s) {
    OrderCreatedByRecord o;
    put(o.id, s.id);
    put(o.name, s.name);
    put(o.firstName, s.firstName);
    put(o.lastName, s.lastName);
    return o;
}

OrderSellersRecord SyncOrderSellersTableMapper::toSqliteRecord(const SyncOrderSellersEntity& s) {
    OrderSellersRecord o;
    put(o.id, s.id);
    put(o.sellerId, s.sellerId);
    put(o.seller, s.seller);
    return o;
}

OrderSellerRecord SyncOrderSellerTableMapper::toSqliteRecord(const SyncOrderSellerEntity& s) {
    OrderSellerRecord o;
    put(o.name, s.name);
    put(o.firstName, s.firstName);
    put(o.lastName, s.lastName);
    put(o.phoneNumber, s.phoneNumber);
    put(o.roles, s.roles);
    return o;
}

OrderMarkingCodeInfoRecord localOrderMarkingCodeInfoRecord(const SyncOrderMarkingCodeInfoEntity& s) {
    OrderMarkingCodeInfoRecord o;
    put(o.markingCode, s.markingCode);
    put(o.returnedByOrderId, s.returnedByOrderId);
    return o;
}

OrderMeasurementUnitRecord localOrderMeasurementUnitRecord(const SyncOrderMeasurementUnitEntity& s) {
    OrderMeasurementUnitRecord o;
    put(o.id, s.id);
    put(o.name, s.name);
    put(o.companyId, s.companyId);
    put(o.shortName, s.shortName);
    put(o.precision, s.precision);
    put(o.isDefault, s.isDefault);
    return o;
}

OrderShopMeasurementValueRecord localOrderShopMeasurementValueRecord(const SyncOrderShopMeasurementValueEntity& s) {
    OrderShopMeasurementValueRecord o;
    put(o.smallLeftMeasurementValue, s.smallLeftMeasurementValue);
    put(o.hasTrigger, s.hasTrigger);
    put(o.shopId, s.shopId);
    put(o.totalMeasurementValue, s.totalMeasurementValue);
    put(o.totalMinSupplyPrice, s.totalMinSupplyPrice);
    put(o.totalMaxSupplyPrice, s.totalMaxSupplyPrice);
    put(o.totalSupplySum, s.totalSupplySum);
    put(o.totalActiveMeasurementValue, s.totalActiveMeasurementValue);
    put(o.totalActiveMinSupplyPrice, s.totalActiveMinSupplyPrice);
    put(o.totalActiveMaxSupplyPrice, s.totalActiveMaxSupplyPrice);
    put(o.totalActiveSupplySum, s.totalActiveSupplySum);
    put(o.totalInactiveMeasurementValue, s.totalInactiveMeasurementValue);
    put(o.totalInactiveSupplySum, s.totalInactiveSupplySum);
    put(o.totalSoldMeasurementValue, s.totalSoldMeasurementValue);
    put(o.totalImportedMeasurementValue, s.totalImportedMeasurementValue);
    put(o.totalTransferArrivedMeasurementValue, s.totalTransferArrivedMeasurementValue);
    put(o.totalTransferedMeasurementValue, s.totalTransferedMeasurementValue);
    put(o.totalInTransferMeasurementValue, s.totalInTransferMeasurementValue);
    put(o.totalInTransferSupplySum, s.totalInTransferSupplySum);
    put(o.totalWrittenOffMeasurementValue, s.totalWrittenOffMeasurementValue);
    put(o.importStartedMeasurementValue, s.importStartedMeasurementValue);
    put(o.isSmallLeft, s.isSmallLeft);
    put(o.totalRetailSum, s.totalRetailSum);
    put(o.totalActiveRetailSum, s.totalActiveRetailSum);
    put(o.totalInactiveRetailSum, s.totalInactiveRetailSum);
    return o;
}

OrderShopPriceRecord SyncOrderShopPricesTableMapper::toSqliteRecord(const SyncOrderShopPricesEntity& s) {
    OrderShopPriceRecord o;
    put(o.shopId, s.shopId);
    put(o.retailPrice, s.retailPrice);
    put(o.minSupplyPrice, s.minSupplyPrice);
    put(o.maxSupplyPrice, s.maxSupplyPrice);
    put(o.supplyPrice, s.supplyPrice);
    put(o.wholesalePrice, s.wholesalePrice);
    put(o.minPrice, s.minPrice);
    put(o.maxPrice, s.maxPrice);
    return o;
}

OrderSetProductRecord localOrderSetProductRecord(const SyncSetProductEntity& s) {
    OrderSetProductRecord o;
    put(o.productId, s.productId);
    put(o.measurementValue, s.measurementValue);
    return o;
}

OrderCustomFieldRecord localOrderCustomFieldRecord(const SyncOrderCustomFieldEntity& s) {
    OrderCustomFieldRecord o;
    put(o.customFieldName, s.customFieldName);
    put(o.customFieldSystemName, s.customFieldSystemName);
    put(o.customFieldId, s.customFieldId);
    put(o.customFieldValue, s.customFieldValue);
    return o;
}

OrderDebtPaymentRecord localOrderDebtPaymentRecord(const SyncOrderDebtPaymentEntity& s) {
    OrderDebtPaymentRecord o;
    put(o.id, s.id);
    put(o.amount, s.amount);
    return o;
}
}  // namespace tovix::sync
