#include "features/sync_engine/inbound_sync/data/mappers/sync_entity_mappers.h"

#include "features/sync_engine/inbound_sync/data/inbound_sync_coordinator.h"
#include "features/sync_engine/inbound_sync/data/mappers/entity_conv.h"
#include "tovix_client/orders/order_dto_records.h"

namespace tovix::sync {

namespace entity_conv {

static SyncOrderCustomerEntity toSync(Tag, const api::orders::OrderCustomerDto& d) {
    return SyncOrderCustomerEntityMapper::toEntity(d);
}
static SyncOrderUserEntity toSync(Tag, const api::orders::UserDto& d) {
    return SyncOrderUserEntityMapper::toEntity(d);
}
static SyncOrderShopEntity toSync(Tag, const api::orders::ShopDto& d) {
    return SyncOrderShopEntityMapper::toEntity(d);
}
static SyncOrderSellerEntity toSync(Tag, const api::orders::SellerDto& d) {
    return SyncOrderSellerEntityMapper::toEntity(d);
}
static SyncOrderSellersEntity toSync(Tag, const api::orders::SellersDto& d) {
    return SyncOrderSellersEntityMapper::toEntity(d);
}
static SyncOrderMeasurementUnitEntity toSync(Tag, const api::orders::MeasurementUnitDto& d) {
    return SyncOrderMeasurementUnitEntityMapper::toEntity(d);
}
static SyncOrderShopMeasurementValueEntity toSync(Tag, const api::orders::ShopMeasurementValueDto& d) {
    return SyncOrderShopMeasurementValueEntityMapper::toEntity(d);
}
static SyncOrderShopPricesEntity toSync(Tag, const api::orders::ShopPricesDto& d) {
    return SyncOrderShopPricesEntityMapper::toEntity(d);
}
static SyncOrderCustomFieldEntity toSync(Tag, const api::orders::CustomFieldDto& d) {
    return SyncOrderCustomFieldEntityMapper::toEntity(d);
}
static SyncOrderProductEntity toSync(Tag, const api::orders::ProductDto& d) {
    return SyncOrderProductEntityMapper::toEntity(d);
}
static SyncOrderMarkingCodeInfoEntity toSync(Tag, const api::orders::MarkingCodeInfoDto& d) {
    return SyncOrderMarkingCodeInfoEntityMapper::toEntity(d);
}
static SyncOrderItemsEntity toSync(Tag, const api::orders::OrderItemsDto& d) {
    return SyncOrderItemsEntityMapper::toEntity(d);
}
static SyncOrderCompanyPaymentTypeEntity toSync(Tag, const api::orders::CompanyPaymentTypeDto& d) {
    return SyncOrderCompanyPaymentTypeEntityMapper::toEntity(d);
}
static SyncOrderPaymentsEntity toSync(Tag, const api::orders::OrderPaymentsDto& d) {
    return SyncOrderPaymentsEntityMapper::toEntity(d);
}
static SyncOrderDetailEntity toSync(Tag, const api::orders::OrderDetailDto& d) {
    return SyncOrderDetailEntityMapper::toEntity(d);
}
static SyncOrderCreatedByEntity toSync(Tag, const api::orders::CreatedByDto& d) {
    return SyncOrderCreatedByEntityMapper::toEntity(d);
}
static SyncOrderDebtEntity toSync(Tag, const api::orders::DebtDto& d) {
    return SyncOrderDebtEntityMapper::toEntity(d);
}
static SyncOrderDebtPaymentEntity toSync(Tag, const api::orders::OrderDebtPaymentDto& d) {
    return SyncOrderDebtPaymentEntityMapper::toEntity(d);
}
static SyncOrderEposLogEntity toSync(Tag, const api::orders::EposLogDto& d) {
    return SyncOrderEposLogEntityMapper::toEntity(d);
}

}  // namespace entity_conv

using entity_conv::conv;

SyncOrderCustomerEntity SyncOrderCustomerEntityMapper::toEntity(const api::orders::OrderCustomerDto& d) {
    SyncOrderCustomerEntity o;
    o.name = conv(d.name);
    o.firstName = conv(d.firstName);
    o.lastName = conv(d.lastName);
    o.customerType = conv(d.customerType);
    o.phoneNumbers = conv(d.phoneNumbers);
    o.balance = conv(d.balance);
    return o;
}

SyncOrderUserEntity SyncOrderUserEntityMapper::toEntity(const api::orders::UserDto& d) {
    SyncOrderUserEntity o;
    o.id = conv(d.id);
    o.name = conv(d.name);
    o.firstName = conv(d.firstName);
    o.lastName = conv(d.lastName);
    o.phoneNumber = conv(d.phoneNumber);
    return o;
}

SyncOrderShopEntity SyncOrderShopEntityMapper::toEntity(const api::orders::ShopDto& d) {
    SyncOrderShopEntity o;
    o.id = conv(d.id);
    o.name = conv(d.name);
    return o;
}

SyncOrderSellerEntity SyncOrderSellerEntityMapper::toEntity(const api::orders::SellerDto& d) {
    SyncOrderSellerEntity o;
    o.name = conv(d.name);
    o.firstName = conv(d.firstName);
    o.lastName = conv(d.lastName);
    o.phoneNumber = conv(d.phoneNumber);
    o.roles = conv(d.roles);
    return o;
}

SyncOrderSellersEntity SyncOrderSellersEntityMapper::toEntity(const api::orders::SellersDto& d) {
    SyncOrderSellersEntity o;
    o.id = conv(d.id);
    o.sellerId = conv(d.sellerId);
    o.seller = conv(d.seller);
    return o;
}

SyncOrderMeasurementUnitEntity SyncOrderMeasurementUnitEntityMapper::toEntity(const api::orders::MeasurementUnitDto& d) {
    SyncOrderMeasurementUnitEntity o;
    o.id = conv(d.id);
    o.name = conv(d.name);
    o.companyId = conv(d.companyId);
    o.shortName = conv(d.shortName);
    o.precision = conv(d.precision);
    o.isDefault = conv(d.isDefault);
    return o;
}

SyncOrderShopMeasurementValueEntity SyncOrderShopMeasurementValueEntityMapper::toEntity(const api::orders::ShopMeasurementValueDto& d) {
    SyncOrderShopMeasurementValueEntity o;
    o.smallLeftMeasurementValue = conv(d.smallLeftMeasurementValue);
    o.hasTrigger = conv(d.hasTrigger);
    o.shopId = conv(d.shopId);
    o.totalMeasurementValue = conv(d.totalMeasurementValue);
    o.totalMinSupplyPrice = conv(d.totalMinSupplyPrice);
    o.totalMaxSupplyPrice = conv(d.totalMaxSupplyPrice);
    o.totalSupplySum = conv(d.totalSupplySum);
    o.totalActiveMeasurementValue = conv(d.totalActiveMeasurementValue);
    o.totalActiveMinSupplyPrice = conv(d.totalActiveMinSupplyPrice);
    o.totalActiveMaxSupplyPrice = conv(d.totalActiveMaxSupplyPrice);
    o.totalActiveSupplySum = conv(d.totalActiveSupplySum);
    o.totalInactiveMeasurementValue = conv(d.totalInactiveMeasurementValue);
    o.totalInactiveSupplySum = conv(d.totalInactiveSupplySum);
    o.totalSoldMeasurementValue = conv(d.totalSoldMeasurementValue);
    o.totalImportedMeasurementValue = conv(d.totalImportedMeasurementValue);
    o.totalTransferArrivedMeasurementValue = conv(d.totalTransferArrivedMeasurementValue);
    o.totalTransferedMeasurementValue = conv(d.totalTransferedMeasurementValue);
    o.totalInTransferMeasurementValue = conv(d.totalInTransferMeasurementValue);
    o.totalInTransferSupplySum = conv(d.totalInTransferSupplySum);
    o.totalWrittenOffMeasurementValue = conv(d.totalWrittenOffMeasurementValue);
    o.importStartedMeasurementValue = conv(d.importStartedMeasurementValue);
    o.isSmallLeft = conv(d.isSmallLeft);
    o.totalRetailSum = conv(d.totalRetailSum);
    o.totalActiveRetailSum = conv(d.totalActiveRetailSum);
    o.totalInactiveRetailSum = conv(d.totalInactiveRetailSum);
    return o;
}

SyncOrderShopPricesEntity SyncOrderShopPricesEntityMapper::toEntity(const api::orders::ShopPricesDto& d) {
    SyncOrderShopPricesEntity o;
    o.shopId = conv(d.shopId);
    o.retailPrice = conv(d.retailPrice);
    o.supplyPrice = conv(d.supplyPrice);
    o.wholesalePrice = conv(d.wholesalePrice);
    o.minPrice = conv(d.minPrice);
    o.maxPrice = conv(d.maxPrice);
    o.minSupplyPrice = conv(d.minSupplyPrice);
    o.maxSupplyPrice = conv(d.maxSupplyPrice);
    return o;
}

SyncOrderCustomFieldEntity SyncOrderCustomFieldEntityMapper::toEntity(const api::orders::CustomFieldDto& d) {
    SyncOrderCustomFieldEntity o;
    o.customFieldName = conv(d.customFieldName);
    o.customFieldSystemName = conv(d.customFieldSystemName);
    o.customFieldId = conv(d.customFieldId);
    o.customFieldValue = conv(d.customFieldValue);
    return o;
}

SyncOrderProductEntity SyncOrderProductEntityMapper::toEntity(const api::orders::ProductDto& d) {
    SyncOrderProductEntity o;
    o.id = conv(d.id);
    o.name = conv(d.name);
    o.baseName = conv(d.baseName);
    o.barcode = conv(d.barcode);
    o.sku = conv(d.sku);
    o.categoryName = conv(d.categoryName);
    o.brandName = conv(d.brandName);
    o.categoryId = conv(d.categoryId);
    o.brandId = conv(d.brandId);
    o.mainImageUrl = conv(d.mainImageUrl);
    o.mainImage = conv(d.mainImage);
    o.retailPrice = conv(d.retailPrice);
    o.supplyPrice = conv(d.supplyPrice);
    o.measurementUnit = conv(d.measurementUnit);
    o.productTypeId = conv(d.productTypeId);
    o.shopMeasurementValues = conv(d.shopMeasurementValues);
    o.shopPrices = conv(d.shopPrices);
    o.setProducts = conv(d.setProducts);
    o.freePrice = conv(d.freePrice);
    o.isMarked = conv(d.isMarked);
    o.amount = conv(d.amount);
    o.giftCardId = conv(d.giftCardId);
    o.giftCardUseType = conv(d.giftCardUseType);
    o.status = conv(d.status);
    o.customFields = conv(d.customFields);
    return o;
}

SyncOrderMarkingCodeInfoEntity SyncOrderMarkingCodeInfoEntityMapper::toEntity(const api::orders::MarkingCodeInfoDto& d) {
    SyncOrderMarkingCodeInfoEntity o;
    o.markingCode = conv(d.markingCode);
    o.returnedByOrderId = conv(d.returnedByOrderId);
    return o;
}

SyncOrderItemsEntity SyncOrderItemsEntityMapper::toEntity(const api::orders::OrderItemsDto& d) {
    SyncOrderItemsEntity o;
    o.id = conv(d.id);
    o.sellers = conv(d.sellers);
    o.product = conv(d.product);
    o.productId = conv(d.productId);
    o.productTypeId = conv(d.productTypeId);
    o.productVariantId = conv(d.productVariantId);
    o.name = conv(d.name);
    o.sku = conv(d.sku);
    o.barcode = conv(d.barcode);
    o.retailPrice = conv(d.retailPrice);
    o.supplyPrice = conv(d.supplyPrice);
    o.totalPrice = conv(d.totalPrice);
    o.price = conv(d.price);
    o.salePrice = conv(d.salePrice);
    o.roundingPrice = conv(d.roundingPrice);
    o.discountValue = conv(d.discountValue);
    o.discountUnit = conv(d.discountUnit);
    o.discountAmount = conv(d.discountAmount);
    o.discountPercent = conv(d.discountPercent);
    o.measurementValue = conv(d.measurementValue);
    o.returnedMeasurementValue = conv(d.returnedMeasurementValue);
    o.measurementType = conv(d.measurementType);
    o.sequenceNumber = conv(d.sequenceNumber);
    o.isReturned = conv(d.isReturned);
    o.hasManualDiscount = conv(d.hasManualDiscount);
    o.promoId = conv(d.promoId);
    o.promoIds = conv(d.promoIds);
    o.usedWholesalePrice = conv(d.usedWholesalePrice);
    o.returnDaysWithDiscount = conv(d.returnDaysWithDiscount);
    o.freePrice = conv(d.freePrice);
    o.markingCodes = conv(d.markingCodes);
    o.markingCodeInfos = conv(d.markingCodeInfos);
    return o;
}

SyncOrderCompanyPaymentTypeEntity SyncOrderCompanyPaymentTypeEntityMapper::toEntity(const api::orders::CompanyPaymentTypeDto& d) {
    SyncOrderCompanyPaymentTypeEntity o;
    o.id = conv(d.id);
    o.name = conv(d.name);
    o.paymentTypeId = conv(d.paymentTypeId);
    return o;
}

SyncOrderPaymentsEntity SyncOrderPaymentsEntityMapper::toEntity(const api::orders::OrderPaymentsDto& d) {
    SyncOrderPaymentsEntity o;
    o.id = conv(d.id);
    o.companyPaymentTypeId = conv(d.companyPaymentTypeId);
    o.companyPaymentType = conv(d.companyPaymentType);
    o.paidAmount = conv(d.paidAmount);
    o.returnedAmount = conv(d.returnedAmount);
    o.giftCardId = conv(d.giftCardId);
    o.isCertificate = conv(d.isCertificate);
    o.isVoucher = conv(d.isVoucher);
    return o;
}

SyncOrderDetailEntity SyncOrderDetailEntityMapper::toEntity(const api::orders::OrderDetailDto& d) {
    SyncOrderDetailEntity o;
    o.id = conv(d.id);
    o.orderId = conv(d.orderId);
    o.customerId = conv(d.customerId);
    o.customer = conv(d.customer);
    o.userId = conv(d.userId);
    o.user = conv(d.user);
    o.cashboxName = conv(d.cashboxName);
    o.cashboxId = conv(d.cashboxId);
    o.cashboxHistoryId = conv(d.cashboxHistoryId);
    o.chequeId = conv(d.chequeId);
    o.shiftId = conv(d.shiftId);
    o.shopId = conv(d.shopId);
    o.shop = conv(d.shop);
    o.totalPrice = conv(d.totalPrice);
    o.discountValue = conv(d.discountValue);
    o.discountUnit = conv(d.discountUnit);
    o.hasDiscount = conv(d.hasDiscount);
    o.totalProductsMeasurementValue = conv(d.totalProductsMeasurementValue);
    o.totalSetsMeasurementValue = conv(d.totalSetsMeasurementValue);
    o.totalServicesMeasurementValue = conv(d.totalServicesMeasurementValue);
    o.totalReturnedMeasurementValue = conv(d.totalReturnedMeasurementValue);
    o.versionNumber = conv(d.versionNumber);
    o.comment = conv(d.comment);
    o.createdAt = conv(d.createdAt);
    o.orderItems = conv(d.orderItems);
    o.orderPayments = conv(d.orderPayments);
    o.withCashback = conv(d.withCashback);
    o.returnedCashback = conv(d.returnedCashback);
    o.loyaltyBalanceIncome = conv(d.loyaltyBalanceIncome);
    o.loyaltyBalanceOutcome = conv(d.loyaltyBalanceOutcome);
    o.loyaltyPayment = conv(d.loyaltyPayment);
    o.notLoyaltyPayment = conv(d.notLoyaltyPayment);
    o.giftCardPayment = conv(d.giftCardPayment);
    o.isAuthorized = conv(d.isAuthorized);
    o.hasCertificate = conv(d.hasCertificate);
    o.hasVoucher = conv(d.hasVoucher);
    o.promoCodes = conv(d.promoCodes);
    o.withoutCashback = conv(d.withoutCashback);
    o.userHasAuthRole = conv(d.userHasAuthRole);
    return o;
}

SyncOrderCreatedByEntity SyncOrderCreatedByEntityMapper::toEntity(const api::orders::CreatedByDto& d) {
    SyncOrderCreatedByEntity o;
    o.id = conv(d.id);
    o.name = conv(d.name);
    o.firstName = conv(d.firstName);
    o.lastName = conv(d.lastName);
    return o;
}

SyncOrderDebtEntity SyncOrderDebtEntityMapper::toEntity(const api::orders::DebtDto& d) {
    SyncOrderDebtEntity o;
    o.id = conv(d.id);
    o.orderId = conv(d.orderId);
    o.orderNumber = conv(d.orderNumber);
    o.externalId = conv(d.externalId);
    o.amount = conv(d.amount);
    o.comment = conv(d.comment);
    o.repaymentDate = conv(d.repaymentDate);
    o.createdBy = conv(d.createdBy);
    o.createdAt = conv(d.createdAt);
    o.status = conv(d.status);
    o.paidAmount = conv(d.paidAmount);
    o.updatedAt = conv(d.updatedAt);
    o.createdAtTz = conv(d.createdAtTz);
    o.repaymentAtTz = conv(d.repaymentAtTz);
    return o;
}

SyncOrderDebtPaymentEntity SyncOrderDebtPaymentEntityMapper::toEntity(const api::orders::OrderDebtPaymentDto& d) {
    SyncOrderDebtPaymentEntity o;
    o.id = conv(d.id);
    o.amount = conv(d.amount);
    return o;
}

SyncOrderEposLogEntity SyncOrderEposLogEntityMapper::toEntity(const api::orders::EposLogDto& d) {
    SyncOrderEposLogEntity o;
    o.id = conv(d.id);
    o.sessionId = conv(d.sessionId);
    o.companyId = conv(d.companyId);
    o.shopId = conv(d.shopId);
    o.orderId = conv(d.orderId);
    o.chequeId = conv(d.chequeId);
    o.terminalId = conv(d.terminalId);
    o.receiptSeq = conv(d.receiptSeq);
    o.shiftId = conv(d.shiftId);
    o.qrCode = conv(d.qrCode);
    o.fiscalSign = conv(d.fiscalSign);
    o.userId = conv(d.userId);
    o.createdAt = conv(d.createdAt);
    o.deletedAt = conv(d.deletedAt);
    o.createdAtEpos = conv(d.createdAtEpos);
    return o;
}

SyncOrderEntity SyncOrderEntityMapper::toEntity(const api::orders::OrderDto& d) {
    SyncOrderEntity o;
    o.id = conv(d.id);
    o.parentId = conv(d.parentId);
    o.companyId = conv(d.companyId);
    o.orderNumber = conv(d.orderNumber);
    o.orderStatus = conv(d.orderStatus);
    o.orderDetail = conv(d.orderDetail);
    o.orderType = conv(d.orderType);
    o.createdAt = conv(d.createdAt);
    o.createdAtUtc = conv(d.createdAtUtc);
    o.futureTime = conv(d.futureTime);
    o.debt = conv(d.debt);
    o.parentOrderDebt = conv(d.parentOrderDebt);
    o.deleted = conv(d.deleted);
    o.webkassaLogQty = conv(d.webkassaLogQty);
    o.eposLogQty = conv(d.eposLogQty);
    o.finishedAt = conv(d.finishedAt);
    o.displayFinishedAt = conv(d.displayFinishedAt);
    o.soldAt = conv(d.soldAt);
    o.soldAtUtc = conv(d.soldAtUtc);
    o.updatedAt = SyncTimestampParser::parseUtc(d.updatedAt);
    o.displaySoldAt = conv(d.displaySoldAt);
    o.parkStatus = conv(d.parkStatus);
    o.exchangeDisabled = conv(d.exchangeDisabled);
    o.orderDebtPayments = conv(d.orderDebtPayments);
    o.eposLogs = conv(d.eposLogs);
    return o;
}

}  // namespace tovix::sync
