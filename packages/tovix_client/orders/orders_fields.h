#pragma once

// The field lists and reading rules of the orders area's order and line-product records,
// shared by the record .cpp files that nest them. Never include this from a header.

#include "tovix_client/orders/order_dto_records.h"
#include "tovix_client/products/products_fields.h"

namespace tovix::api::orders {

// order_product_records
API_DESCRIBE(MeasurementUnitDto, id, name, companyId, shortName, precision, isDefault)
API_DESCRIBE(ShopMeasurementValueDto, smallLeftMeasurementValue, hasTrigger, shopId, totalMeasurementValue, totalMinSupplyPrice,
             totalMaxSupplyPrice, totalSupplySum, totalActiveMeasurementValue, totalActiveMinSupplyPrice, totalActiveMaxSupplyPrice,
             totalActiveSupplySum, totalInactiveMeasurementValue, totalInactiveSupplySum, totalSoldMeasurementValue,
             totalImportedMeasurementValue, totalTransferArrivedMeasurementValue, totalTransferedMeasurementValue,
             totalInTransferMeasurementValue, totalInTransferSupplySum, totalWrittenOffMeasurementValue,
             importStartedMeasurementValue, isSmallLeft, totalRetailSum, totalActiveRetailSum, totalInactiveRetailSum)
API_DESCRIBE(ShopPricesDto, shopId, retailPrice, supplyPrice, wholesalePrice, minPrice, maxPrice, minSupplyPrice, maxSupplyPrice)
API_DESCRIBE(CustomFieldDto, customFieldName, customFieldSystemName, customFieldId, customFieldValue)
API_DESCRIBE(ProductDto, id, name, baseName, barcode, sku, categoryName, brandName, categoryId, brandId, mainImageUrl, mainImage,
             retailPrice, supplyPrice, measurementUnit, productTypeId, shopMeasurementValues, shopPrices, setProducts, freePrice,
             isMarked, amount, giftCardId, giftCardUseType, status, customFields)
API_WHOLE_NUMBER(ShopMeasurementValueDto, smallLeftMeasurementValue)
API_WHOLE_NUMBER(ShopMeasurementValueDto, totalMeasurementValue)
API_WHOLE_NUMBER(ShopMeasurementValueDto, totalMinSupplyPrice)
API_WHOLE_NUMBER(ShopMeasurementValueDto, totalMaxSupplyPrice)
API_WHOLE_NUMBER(ShopMeasurementValueDto, totalSupplySum)
API_WHOLE_NUMBER(ShopMeasurementValueDto, totalActiveMeasurementValue)
API_WHOLE_NUMBER(ShopMeasurementValueDto, totalActiveMinSupplyPrice)
API_WHOLE_NUMBER(ShopMeasurementValueDto, totalActiveMaxSupplyPrice)
API_WHOLE_NUMBER(ShopMeasurementValueDto, totalActiveSupplySum)
API_WHOLE_NUMBER(ShopMeasurementValueDto, totalInactiveMeasurementValue)
API_WHOLE_NUMBER(ShopMeasurementValueDto, totalInactiveSupplySum)
API_WHOLE_NUMBER(ShopMeasurementValueDto, totalSoldMeasurementValue)
API_WHOLE_NUMBER(ShopMeasurementValueDto, totalImportedMeasurementValue)
API_WHOLE_NUMBER(ShopMeasurementValueDto, totalTransferArrivedMeasurementValue)
API_WHOLE_NUMBER(ShopMeasurementValueDto, totalTransferedMeasurementValue)
API_WHOLE_NUMBER(ShopMeasurementValueDto, totalInTransferMeasurementValue)
API_WHOLE_NUMBER(ShopMeasurementValueDto, totalInTransferSupplySum)
API_WHOLE_NUMBER(ShopMeasurementValueDto, totalWrittenOffMeasurementValue)
API_WHOLE_NUMBER(ShopMeasurementValueDto, importStartedMeasurementValue)
API_WHOLE_NUMBER(ShopMeasurementValueDto, totalRetailSum)
API_WHOLE_NUMBER(ShopMeasurementValueDto, totalActiveRetailSum)
API_WHOLE_NUMBER(ShopMeasurementValueDto, totalInactiveRetailSum)
API_VIA(ProductDto, measurementUnit, MeasurementUnitDto)
API_TOLERANT_LIST(ProductDto, shopMeasurementValues, ShopMeasurementValueDto)
API_TOLERANT_LIST(ProductDto, shopPrices, ShopPricesDto)
API_TOLERANT_LIST(ProductDto, setProducts, products::SetProductDto)
API_TOLERANT_LIST(ProductDto, customFields, CustomFieldDto)

// order_dto_records
API_DESCRIBE(UserDto, id, name, firstName, lastName, phoneNumber)
API_DESCRIBE(ShopDto, id, name)
API_DESCRIBE(CreatedByDto, id, name, firstName, lastName)
API_DESCRIBE(CompanyPaymentTypeDto, id, name, paymentTypeId)
API_DESCRIBE(OrderCustomerDto, name, firstName, lastName, customerType, phoneNumbers, balance)
API_DESCRIBE(OrderDebtPaymentDto, id, amount)
API_DESCRIBE(DebtDto, id, orderId, orderNumber, externalId, amount, comment, repaymentDate, createdBy, createdAt, status, paidAmount,
             updatedAt, createdAtTz, repaymentAtTz)
API_VIA(DebtDto, createdBy, CreatedByDto)
API_DESCRIBE(SellerDto, name, firstName, lastName, phoneNumber, roles)
API_DESCRIBE(SellersDto, id, sellerId, seller)
API_VIA(SellersDto, seller, SellerDto)
API_DESCRIBE(MarkingCodeInfoDto, markingCode, returnedByOrderId)
API_DESCRIBE(EposLogDto, id, sessionId, companyId, shopId, orderId, chequeId, terminalId, receiptSeq, shiftId, qrCode, fiscalSign,
             userId, createdAt, deletedAt, createdAtEpos)
API_DESCRIBE(OrderItemsDto, id, sellers, product, productId, productTypeId, productVariantId, name, sku, barcode, retailPrice,
             supplyPrice, totalPrice, price, salePrice, roundingPrice, discountValue, discountUnit, discountAmount, discountPercent,
             measurementValue, returnedMeasurementValue, measurementType, sequenceNumber, isReturned, hasManualDiscount, promoId,
             promoIds, usedWholesalePrice, returnDaysWithDiscount, freePrice, markingCodes, markingCodeInfos)
API_VIA_LIST(OrderItemsDto, sellers, SellersDto)
API_VIA(OrderItemsDto, product, ProductDto)
API_DESCRIBE(OrderPaymentsDto, id, companyPaymentTypeId, companyPaymentType, paidAmount, returnedAmount, giftCardId, isCertificate,
             isVoucher)
API_DESCRIBE(OrderDetailDto, id, orderId, customerId, customer, userId, user, cashboxName, cashboxId, cashboxHistoryId, chequeId,
             shiftId, shopId, shop, totalPrice, discountValue, discountUnit, hasDiscount, totalProductsMeasurementValue,
             totalSetsMeasurementValue, totalServicesMeasurementValue, totalReturnedMeasurementValue, versionNumber, comment,
             createdAt, orderItems, orderPayments, withCashback, returnedCashback, loyaltyBalanceIncome, loyaltyBalanceOutcome,
             loyaltyPayment, notLoyaltyPayment, giftCardPayment, isAuthorized, hasCertificate, hasVoucher, promoCodes,
             withoutCashback, userHasAuthRole)
API_TRUNC(OrderDetailDto, shiftId)
API_VIA_LIST(OrderDetailDto, orderItems, OrderItemsDto)
API_VIA_LIST(OrderDetailDto, orderPayments, OrderPaymentsDto)
API_DESCRIBE(OrderDto, id, parentId, companyId, orderNumber, orderStatus, orderDetail, orderType, createdAt, createdAtUtc, futureTime,
             debt, parentOrderDebt, deleted, webkassaLogQty, eposLogQty, finishedAt, displayFinishedAt, soldAt, soldAtUtc, updatedAt,
             displaySoldAt, parkStatus, exchangeDisabled, orderDebtPayments, eposLogs)
API_VIA(OrderDto, orderDetail, OrderDetailDto)
API_VIA(OrderDto, debt, DebtDto)
API_VIA(OrderDto, parentOrderDebt, DebtDto)

}  // namespace tovix::api::orders
