/*
 * Gives the inbound order records the two value operations that the header leaves open: a hash and
 * a text form. Every record type has one TOVIX_VALUE line with its field names, then two members
 * that hand the whole object to the shared helpers hashOf and toText. No type has hashing or
 * printing logic of its own here, and these members keep no cached result, so a call works from
 * the fields as they stand. Equality is defaulted in the header and has to agree with the hash:
 * records that compare equal must give equal hashes.
 */
#include "features/sync_engine/inbound_sync/data/records/sync_order_records.h"

namespace tovix::sync {

// The names are typed by hand, and each list holds all the fields of its struct in declaration
// order. The defaulted operator== in the header takes in a new member by itself, but these lists
// do not, so a field added, renamed or removed there has to be changed here in the same step. A
// third member in SyncOrderShopEntity beside id and name, for example, would count in comparison
// at once but be absent from its list until typed in. Keep the lists above the member bodies, as
// what a macro line declares is visible only to the code after it.
TOVIX_VALUE(SyncOrderCustomerEntity, name, firstName, lastName, customerType, phoneNumbers, balance)
TOVIX_VALUE(SyncOrderUserEntity, id, name, firstName, lastName, phoneNumber)
TOVIX_VALUE(SyncOrderShopEntity, id, name)
TOVIX_VALUE(SyncOrderSellerEntity, name, firstName, lastName, phoneNumber, roles)
TOVIX_VALUE(SyncOrderSellersEntity, id, sellerId, seller)
TOVIX_VALUE(SyncOrderMeasurementUnitEntity, id, name, companyId, shortName, precision, isDefault)
TOVIX_VALUE(SyncOrderShopMeasurementValueEntity, smallLeftMeasurementValue, hasTrigger, shopId, totalMeasurementValue, totalMinSupplyPrice, totalMaxSupplyPrice, totalSupplySum, totalActiveMeasurementValue, totalActiveMinSupplyPrice, totalActiveMaxSupplyPrice, totalActiveSupplySum, totalInactiveMeasurementValue, totalInactiveSupplySum, totalSoldMeasurementValue, totalImportedMeasurementValue, totalTransferArrivedMeasurementValue, totalTransferedMeasurementValue, totalInTransferMeasurementValue, totalInTransferSupplySum, totalWrittenOffMeasurementValue, importStartedMeasurementValue, isSmallLeft, totalRetailSum, totalActiveRetailSum, totalInactiveRetailSum)
TOVIX_VALUE(SyncOrderShopPricesEntity, shopId, retailPrice, supplyPrice, wholesalePrice, minPrice, maxPrice, minSupplyPrice, maxSupplyPrice)
TOVIX_VALUE(SyncOrderCustomFieldEntity, customFieldName, customFieldSystemName, customFieldId, customFieldValue)
TOVIX_VALUE(SyncOrderProductEntity, id, name, baseName, barcode, sku, categoryName, brandName, categoryId, brandId, mainImageUrl, mainImage, retailPrice, supplyPrice, measurementUnit, productTypeId, shopMeasurementValues, shopPrices, setProducts, freePrice, isMarked, amount, giftCardId, giftCardUseType, status, customFields)
TOVIX_VALUE(SyncOrderMarkingCodeInfoEntity, markingCode, returnedByOrderId)
TOVIX_VALUE(SyncOrderItemsEntity, id, sellers, product, productId, productTypeId, productVariantId, name, sku, barcode, retailPrice, supplyPrice, totalPrice, price, salePrice, roundingPrice, discountValue, discountUnit, discountAmount, discountPercent, measurementValue, returnedMeasurementValue, measurementType, sequenceNumber, isReturned, hasManualDiscount, promoId, promoIds, usedWholesalePrice, returnDaysWithDiscount, freePrice, markingCodes, markingCodeInfos)
TOVIX_VALUE(SyncOrderCompanyPaymentTypeEntity, id, name, paymentTypeId)
TOVIX_VALUE(SyncOrderPaymentsEntity, id, companyPaymentTypeId, companyPaymentType, paidAmount, returnedAmount, giftCardId, isCertificate, isVoucher)
TOVIX_VALUE(SyncOrderDetailEntity, id, orderId, customerId, customer, userId, user, cashboxName, cashboxId, cashboxHistoryId, chequeId, shiftId, shopId, shop, totalPrice, discountValue, discountUnit, hasDiscount, totalProductsMeasurementValue, totalSetsMeasurementValue, totalServicesMeasurementValue, totalReturnedMeasurementValue, versionNumber, comment, createdAt, orderItems, orderPayments, withCashback, returnedCashback, loyaltyBalanceIncome, loyaltyBalanceOutcome, loyaltyPayment, notLoyaltyPayment, giftCardPayment, isAuthorized, hasCertificate, hasVoucher, promoCodes, withoutCashback, userHasAuthRole)
TOVIX_VALUE(SyncOrderCreatedByEntity, id, name, firstName, lastName)
TOVIX_VALUE(SyncOrderDebtEntity, id, orderId, orderNumber, externalId, amount, comment, repaymentDate, createdBy, createdAt, status, paidAmount, updatedAt, createdAtTz, repaymentAtTz)
TOVIX_VALUE(SyncOrderDebtPaymentEntity, id, amount)
TOVIX_VALUE(SyncOrderEposLogEntity, id, sessionId, companyId, shopId, orderId, chequeId, terminalId, receiptSeq, shiftId, qrCode, fiscalSign, userId, createdAt, deletedAt, createdAtEpos)
TOVIX_VALUE(SyncOrderEntity, id, parentId, companyId, orderNumber, orderStatus, orderDetail, orderType, createdAt, createdAtUtc, futureTime, debt, parentOrderDebt, deleted, webkassaLogQty, eposLogQty, finishedAt, displayFinishedAt, soldAt, soldAtUtc, updatedAt, displaySoldAt, parkStatus, exchangeDisabled, orderDebtPayments, eposLogs)

std::size_t SyncOrderCustomerEntity::hash() const { return hashOf(*this); }
// The whole record goes to toText, phone numbers and balance included. Nothing is masked or left
// out on this side, which matters wherever the text ends up in a log.
QString SyncOrderCustomerEntity::toString() const { return toText(*this); }
std::size_t SyncOrderUserEntity::hash() const { return hashOf(*this); }
QString SyncOrderUserEntity::toString() const { return toText(*this); }
std::size_t SyncOrderShopEntity::hash() const { return hashOf(*this); }
QString SyncOrderShopEntity::toString() const { return toText(*this); }
std::size_t SyncOrderSellerEntity::hash() const { return hashOf(*this); }
QString SyncOrderSellerEntity::toString() const { return toText(*this); }
std::size_t SyncOrderSellersEntity::hash() const { return hashOf(*this); }
QString SyncOrderSellersEntity::toString() const { return toText(*this); }
std::size_t SyncOrderMeasurementUnitEntity::hash() const { return hashOf(*this); }
QString SyncOrderMeasurementUnitEntity::toString() const { return toText(*this); }
// The figures in this type are doubles, where 0.0 and -0.0 compare equal and so need the same
// hash. NaN is not equal even to itself, so a record holding one cannot be found again by a lookup
// that relies on equality.
std::size_t SyncOrderShopMeasurementValueEntity::hash() const { return hashOf(*this); }
QString SyncOrderShopMeasurementValueEntity::toString() const { return toText(*this); }
std::size_t SyncOrderShopPricesEntity::hash() const { return hashOf(*this); }
QString SyncOrderShopPricesEntity::toString() const { return toText(*this); }
std::size_t SyncOrderCustomFieldEntity::hash() const { return hashOf(*this); }
QString SyncOrderCustomFieldEntity::toString() const { return toText(*this); }
std::size_t SyncOrderProductEntity::hash() const { return hashOf(*this); }
QString SyncOrderProductEntity::toString() const { return toText(*this); }
std::size_t SyncOrderMarkingCodeInfoEntity::hash() const { return hashOf(*this); }
QString SyncOrderMarkingCodeInfoEntity::toString() const { return toText(*this); }
std::size_t SyncOrderItemsEntity::hash() const { return hashOf(*this); }
QString SyncOrderItemsEntity::toString() const { return toText(*this); }
std::size_t SyncOrderCompanyPaymentTypeEntity::hash() const { return hashOf(*this); }
QString SyncOrderCompanyPaymentTypeEntity::toString() const { return toText(*this); }
std::size_t SyncOrderPaymentsEntity::hash() const { return hashOf(*this); }
QString SyncOrderPaymentsEntity::toString() const { return toText(*this); }
// The detail holds its items and payments by value, so the object passed on carries that whole
// subtree and not just the header fields of the sale.
std::size_t SyncOrderDetailEntity::hash() const { return hashOf(*this); }
QString SyncOrderDetailEntity::toString() const { return toText(*this); }
std::size_t SyncOrderCreatedByEntity::hash() const { return hashOf(*this); }
QString SyncOrderCreatedByEntity::toString() const { return toText(*this); }
std::size_t SyncOrderDebtEntity::hash() const { return hashOf(*this); }
QString SyncOrderDebtEntity::toString() const { return toText(*this); }
std::size_t SyncOrderDebtPaymentEntity::hash() const { return hashOf(*this); }
QString SyncOrderDebtPaymentEntity::toString() const { return toText(*this); }
std::size_t SyncOrderEposLogEntity::hash() const { return hashOf(*this); }
QString SyncOrderEposLogEntity::toString() const { return toText(*this); }
// Works from public fields that callers can change. An order used as a key in a hash container
// must not be altered while it is there, or later lookups may search under a different hash from
// the one it was stored with.
std::size_t SyncOrderEntity::hash() const { return hashOf(*this); }
QString SyncOrderEntity::toString() const { return toText(*this); }

}  // namespace tovix::sync
