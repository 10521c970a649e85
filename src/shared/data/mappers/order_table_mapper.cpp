/*
 * Turns one downloaded order into the tree of records that the local order store keeps.
 * OrderTableMapper::toSqliteSnapshot is the root: it copies the order's own fields and hands the
 * detail, debts and debt payments to their mappers, and the detail descends in turn to customer,
 * user, shop, items and payments. Nested levels are reached by passing a function pointer to
 * mapOne for a single optional part, or to mapList for a list. The mappers share no state. The one
 * ordering rule is at the root, where the shown times are moved to the shop's clock after they
 * have been copied.
 */
#include "shared/data/mappers/order_table_mapper.h"

#include "core/utils/extensions/parse_extensions.h"
#include "core/value/number_conversions.h"
#include "shared/data/mappers/mapper_helpers.h"
#include <cmath>

namespace tovix {

namespace {

using namespace api::orders;

using num::real;
using num::whole;

// Reached through mapOne from OrderProductTableMapper. Like the other three helpers in this
// unnamed namespace, it can be used only in this source file. The precision is assigned without
// real or whole, so the types on both sides must stay assignable.
OrderMeasurementUnitRecord unitRecordOfDto(const MeasurementUnitDto& u) {
    OrderMeasurementUnitRecord r;
    r.id = u.id;
    r.name = u.name;
    r.companyId = u.companyId;
    r.shortName = u.shortName;
    r.precision = u.precision;
    r.isDefault = u.isDefault;
    return r;
}

// Runs through mapList on a product's shopMeasurementValues. The quantities and sums are plain
// assignments, unlike the prices in OrderShopPriceTableMapper, which go through real. Fields are
// paired by hand: one left out here would keep the record's default and still compile, so a new
// stock field needs its own line.
OrderShopMeasurementValueRecord stockRecord(const ShopMeasurementValueDto& s) {
    OrderShopMeasurementValueRecord r;
    r.smallLeftMeasurementValue = s.smallLeftMeasurementValue;
    r.hasTrigger = s.hasTrigger;
    r.shopId = s.shopId;
    r.totalMeasurementValue = s.totalMeasurementValue;
    r.totalMinSupplyPrice = s.totalMinSupplyPrice;
    r.totalMaxSupplyPrice = s.totalMaxSupplyPrice;
    r.totalSupplySum = s.totalSupplySum;
    r.totalActiveMeasurementValue = s.totalActiveMeasurementValue;
    r.totalActiveMinSupplyPrice = s.totalActiveMinSupplyPrice;
    r.totalActiveMaxSupplyPrice = s.totalActiveMaxSupplyPrice;
    r.totalActiveSupplySum = s.totalActiveSupplySum;
    r.totalInactiveMeasurementValue = s.totalInactiveMeasurementValue;
    r.totalInactiveSupplySum = s.totalInactiveSupplySum;
    r.totalSoldMeasurementValue = s.totalSoldMeasurementValue;
    r.totalImportedMeasurementValue = s.totalImportedMeasurementValue;
    r.totalTransferArrivedMeasurementValue = s.totalTransferArrivedMeasurementValue;
    r.totalTransferedMeasurementValue = s.totalTransferedMeasurementValue;
    r.totalInTransferMeasurementValue = s.totalInTransferMeasurementValue;
    r.totalInTransferSupplySum = s.totalInTransferSupplySum;
    r.totalWrittenOffMeasurementValue = s.totalWrittenOffMeasurementValue;
    r.importStartedMeasurementValue = s.importStartedMeasurementValue;
    r.isSmallLeft = s.isSmallLeft;
    r.totalRetailSum = s.totalRetailSum;
    r.totalActiveRetailSum = s.totalActiveRetailSum;
    r.totalInactiveRetailSum = s.totalInactiveRetailSum;
    return r;
}

// Keeps the user's id inside the record, which the customer and seller mappers below do not do for
// theirs.
OrderUserRecord userRecordOfDto(const UserDto& u) {
    OrderUserRecord r;
    r.id = u.id;
    r.name = u.name;
    r.firstName = u.firstName;
    r.lastName = u.lastName;
    r.phoneNumber = u.phoneNumber;
    return r;
}

// The detail copies its own shopId separately, so that id does not depend on the server sending a
// shop object.
OrderShopRecord shopRecord(const ShopDto& s) {
    OrderShopRecord r;
    r.id = s.id;
    r.name = s.name;
    return r;
}

}  // namespace

// Works in place on an already filled snapshot: each text is replaced by the result of
// shopWallClockText, and the earlier text is not kept in that field. Times inside the nested
// detail, debts and fiscal info are not visited and stay as their mappers copied them.
void keepShownTimesOnShopClock(OrderSnapshot& o) {
    // The list holds addresses because a list of values would hold copies, and the converted texts
    // would be lost with them.
    for (std::optional<QString>* t : {&o.createdAt, &o.futureTime, &o.finishedAt, &o.displayFinishedAt, &o.soldAt, &o.displaySoldAt}) {
        *t = shopWallClockText(*t);
    }
}

// Starts from a default snapshot, so a field without an assignment here silently keeps its
// default.
OrderSnapshot OrderTableMapper::toSqliteSnapshot(const OrderDto& dto) {
    OrderSnapshot s;
    s.id = dto.id;
    // This flag and the revision below are constants for a downloaded order, whatever the DTO
    // holds.
    s.createdOffline = false;
    s.localRevision = 0;
    s.parentId = dto.parentId;
    s.companyId = dto.companyId;
    s.orderNumber = dto.orderNumber;
    s.orderStatus = dto.orderStatus;
    // The detail is optional: the mapper is passed as a pointer, and mapOne applies it to the part
    // when there is one.
    s.orderDetail = mapOne<OrderDetailRecord>(dto.orderDetail, &OrderDetailTableMapper::toSqliteRecord);
    s.orderType = dto.orderType;
    s.createdAt = dto.createdAt;
    s.createdAtUtc = dto.createdAtUtc;
    s.futureTime = dto.futureTime;
    // The order's own debt and its parent's debt share one mapper but stay in separate fields, so
    // neither stands in for the other.
    s.debt = mapOne<OrderDebtRecord>(dto.debt, &OrderDebtTableMapper::toSqliteRecord);
    s.parentOrderDebt = mapOne<OrderDebtRecord>(dto.parentOrderDebt, &OrderDebtTableMapper::toSqliteRecord);
    s.deleted = dto.deleted;
    s.webkassaLogQty = real(dto.webkassaLogQty);
    s.eposLogQty = real(dto.eposLogQty);
    s.finishedAt = dto.finishedAt;
    s.displayFinishedAt = dto.displayFinishedAt;
    s.soldAt = dto.soldAt;
    s.soldAtUtc = dto.soldAtUtc;
    s.displaySoldAt = dto.displaySoldAt;
    s.parkStatus = dto.parkStatus;
    s.exchangeDisabled = dto.exchangeDisabled;
    s.debtPayments = mapList<OrderDebtPaymentRecord>(dto.orderDebtPayments, &OrderDebtPaymentTableMapper::toSqliteRecord);
    // Only the first log is kept: of three logs, the second and third are dropped. Both checks
    // must come before first(), which needs a non-empty list; with no log, eposInfo keeps its
    // default.
    if (dto.eposLogs && !dto.eposLogs->isEmpty()) s.eposInfo = OrderEposLogTableMapper::toSqliteRecord(dto.eposLogs->first());
    // Must follow the assignments of the six shown times. Run earlier, it would convert fields
    // that are still unset, and the server's texts would then be copied over the result.
    keepShownTimesOnShopClock(s);
    return s;
}

// The widest level of the tree: ids, flags and texts are copied directly, amounts and quantities
// go through real, and customer, user, shop, items and payments go to their own mappers.
OrderDetailRecord OrderDetailTableMapper::toSqliteRecord(const OrderDetailDto& d) {
    OrderDetailRecord r;
    r.id = d.id;
    r.orderId = d.orderId;
    r.customerId = d.customerId;
    // The customer record carries no id from its mapper, so customerId above is what links the
    // detail to the customer.
    r.customer = mapOne<OrderCustomerRecord>(d.customer, &OrderCustomerTableMapper::toSqliteRecord);
    r.userId = d.userId;
    r.user = mapOne<OrderUserRecord>(d.user, &userRecordOfDto);
    r.cashboxName = d.cashboxName;
    r.cashboxId = d.cashboxId;
    r.cashboxHistoryId = d.cashboxHistoryId;
    r.shiftId = d.shiftId;
    r.shopId = d.shopId;
    r.shop = mapOne<OrderShopRecord>(d.shop, &shopRecord);
    r.totalPrice = real(d.totalPrice);
    r.discountValue = real(d.discountValue);
    r.discountUnit = d.discountUnit;
    r.hasDiscount = d.hasDiscount;
    r.totalProductsMeasurementValue = real(d.totalProductsMeasurementValue);
    r.totalSetsMeasurementValue = real(d.totalSetsMeasurementValue);
    r.totalServicesMeasurementValue = real(d.totalServicesMeasurementValue);
    r.totalReturnedMeasurementValue = real(d.totalReturnedMeasurementValue);
    // Goes through whole rather than real, so the version is held as an integer, not as a double.
    r.versionNumber = whole(d.versionNumber);
    r.comment = d.comment;
    r.createdAt = d.createdAt;
    r.orderItems = mapList<OrderItemRecord>(d.orderItems, &OrderItemTableMapper::toSqliteRecord);
    r.orderPayments = mapList<OrderPaymentRecord>(d.orderPayments, &OrderPaymentTableMapper::toSqliteRecord);
    r.withCashback = real(d.withCashback);
    r.returnedCashback = real(d.returnedCashback);
    r.loyaltyBalanceIncome = real(d.loyaltyBalanceIncome);
    r.loyaltyBalanceOutcome = real(d.loyaltyBalanceOutcome);
    r.loyaltyPayment = real(d.loyaltyPayment);
    r.notLoyaltyPayment = real(d.notLoyaltyPayment);
    r.giftCardPayment = real(d.giftCardPayment);
    r.isAuthorized = d.isAuthorized;
    r.hasCertificate = d.hasCertificate;
    r.hasVoucher = d.hasVoucher;
    r.promoCodes = d.promoCodes;
    r.withoutCashback = d.withoutCashback;
    r.userHasAuthRole = d.userHasAuthRole;
    r.chequeId = d.chequeId;
    return r;
}

// The line and its nested product both have a name, SKU, barcode, retail price and supply price.
// They are copied independently, with no fallback: if the line has no retail price and the product
// has 500, the line's stays absent and the product's becomes 500.
OrderItemRecord OrderItemTableMapper::toSqliteRecord(const OrderItemsDto& i) {
    OrderItemRecord r;
    r.id = i.id;
    // These are links to sellers, each of which may hold a seller record of its own.
    r.sellers = mapList<OrderSellersRecord>(i.sellers, &OrderSellerLinkTableMapper::toSqliteRecord);
    r.product = mapOne<OrderProductRecord>(i.product, &OrderProductTableMapper::toSqliteRecord);
    r.productId = i.productId;
    r.productTypeId = i.productTypeId;
    r.productVariantId = i.productVariantId;
    r.name = i.name;
    r.sku = i.sku;
    r.barcode = i.barcode;
    r.retailPrice = real(i.retailPrice);
    r.supplyPrice = real(i.supplyPrice);
    r.totalPrice = real(i.totalPrice);
    r.price = real(i.price);
    r.salePrice = real(i.salePrice);
    r.roundingPrice = real(i.roundingPrice);
    r.discountUnit = i.discountUnit;
    r.discountAmount = real(i.discountAmount);
    r.discountPercent = real(i.discountPercent);
    r.discountValue = real(i.discountValue);
    r.measurementValue = real(i.measurementValue);
    r.returnedMeasurementValue = real(i.returnedMeasurementValue);
    r.measurementType = i.measurementType;
    r.sequenceNumber = whole(i.sequenceNumber);
    r.isReturned = i.isReturned;
    r.hasManualDiscount = i.hasManualDiscount;
    r.promoId = i.promoId;
    r.usedWholesalePrice = i.usedWholesalePrice;
    r.returnDaysWithDiscount = whole(i.returnDaysWithDiscount);
    r.freePrice = i.freePrice;
    // The plain codes and the code infos are two separate lists. The first is copied as it is and
    // the second is mapped entry by entry; nothing here matches one against the other.
    r.markingCodes = i.markingCodes;
    r.markingCodeInfos = mapList<OrderMarkingCodeInfoRecord>(i.markingCodeInfos, &OrderMarkingCodeInfoTableMapper::toSqliteRecord);
    return r;
}

// Reached only through an order line, so it describes the product as sent with that order. Its
// unit, stock, shop prices, set components and custom fields each have their own conversion.
OrderProductRecord OrderProductTableMapper::toSqliteRecord(const ProductDto& p) {
    OrderProductRecord r;
    r.id = p.id;
    r.name = p.name;
    r.baseName = p.baseName;
    r.barcode = p.barcode;
    r.sku = p.sku;
    r.categoryName = p.categoryName;
    r.brandName = p.brandName;
    r.categoryId = p.categoryId;
    r.brandId = p.brandId;
    r.mainImageUrl = p.mainImageUrl;
    r.mainImage = p.mainImage;
    r.retailPrice = real(p.retailPrice);
    r.supplyPrice = real(p.supplyPrice);
    r.measurementUnit = mapOne<OrderMeasurementUnitRecord>(p.measurementUnit, &unitRecordOfDto);
    r.productTypeId = p.productTypeId;
    r.shopMeasurementValues = mapList<OrderShopMeasurementValueRecord>(p.shopMeasurementValues, &stockRecord);
    r.shopPrices = mapList<OrderShopPriceRecord>(p.shopPrices, &OrderShopPriceTableMapper::toSqliteRecord);
    r.freePrice = p.freePrice;
    r.amount = real(p.amount);
    // An id, so it goes through whole; the payment mapper treats its gift card id the same way.
    r.giftCardId = whole(p.giftCardId);
    r.giftCardUseType = p.giftCardUseType;
    r.status = p.status;
    // Nesting ends here: a component keeps a product id and a quantity, not a product record, so a
    // set does not lead back into this mapper.
    r.setProducts = mapList<OrderSetProductRecord>(p.setProducts, &OrderSetProductTableMapper::toSqliteRecord);
    r.customFields = mapList<OrderCustomFieldRecord>(p.customFields, &OrderCustomFieldTableMapper::toSqliteRecord);
    r.isMarked = p.isMarked;
    return r;
}

// Paid and returned amounts stay side by side and are not netted: 1000 paid with 300 returned is
// stored as 1000 and 300, not 700.
OrderPaymentRecord OrderPaymentTableMapper::toSqliteRecord(const OrderPaymentsDto& p) {
    OrderPaymentRecord r;
    r.id = p.id;
    r.companyPaymentTypeId = p.companyPaymentTypeId;
    r.companyPaymentType = mapOne<OrderCompanyPaymentTypeRecord>(p.companyPaymentType,
                                                                 &OrderCompanyPaymentTypeTableMapper::toSqliteOrderRecord);
    r.paidAmount = real(p.paidAmount);
    r.returnedAmount = real(p.returnedAmount);
    r.giftCardId = whole(p.giftCardId);
    r.isCertificate = p.isCertificate;
    r.isVoucher = p.isVoucher;
    return r;
}

OrderCompanyPaymentTypeRecord OrderCompanyPaymentTypeTableMapper::toSqliteOrderRecord(const CompanyPaymentTypeDto& t) {
    OrderCompanyPaymentTypeRecord r;
    r.id = t.id;
    r.name = t.name;
    r.paymentTypeId = t.paymentTypeId;
    return r;
}

// Serves both the order's debt and the parent order's debt. The amount and the paid amount are
// stored separately, and no remainder is worked out: 500 with 200 paid stays 500 and 200.
OrderDebtRecord OrderDebtTableMapper::toSqliteRecord(const DebtDto& d) {
    OrderDebtRecord r;
    r.id = d.id;
    r.orderId = d.orderId;
    r.orderNumber = d.orderNumber;
    r.externalId = d.externalId;
    r.amount = real(d.amount);
    r.comment = d.comment;
    r.repaymentDate = d.repaymentDate;
    r.createdBy = mapOne<OrderCreatedByRecord>(d.createdBy, &OrderCreatedByTableMapper::toSqliteRecord);
    r.createdAt = d.createdAt;
    r.status = d.status;
    r.paidAmount = real(d.paidAmount);
    r.updatedAt = d.updatedAt;
    r.createdAtTz = d.createdAtTz;
    r.repaymentAtTz = d.repaymentAtTz;
    return r;
}

OrderCreatedByRecord OrderCreatedByTableMapper::toSqliteRecord(const CreatedByDto& c) {
    OrderCreatedByRecord r;
    r.id = c.id;
    r.name = c.name;
    r.firstName = c.firstName;
    r.lastName = c.lastName;
    return r;
}

// Copies no customer id; a caller that needs it must take customerId from the detail.
OrderCustomerRecord OrderCustomerTableMapper::toSqliteRecord(const OrderCustomerDto& c) {
    OrderCustomerRecord r;
    r.name = c.name;
    r.firstName = c.firstName;
    r.lastName = c.lastName;
    r.customerType = c.customerType;
    r.phoneNumbers = c.phoneNumbers;
    r.balance = real(c.balance);
    return r;
}

// The link's own id and the seller's id are different fields. As the seller record has no id,
// sellerId must be kept here.
OrderSellersRecord OrderSellerLinkTableMapper::toSqliteRecord(const SellersDto& s) {
    OrderSellersRecord r;
    r.id = s.id;
    r.sellerId = s.sellerId;
    r.seller = mapOne<OrderSellerRecord>(s.seller, &OrderSellerTableMapper::toSqliteRecord);
    return r;
}

// The roles are copied as they are, without a mapper for their entries.
OrderSellerRecord OrderSellerTableMapper::toSqliteRecord(const SellerDto& s) {
    OrderSellerRecord r;
    r.name = s.name;
    r.firstName = s.firstName;
    r.lastName = s.lastName;
    r.phoneNumber = s.phoneNumber;
    r.roles = s.roles;
    return r;
}

OrderMarkingCodeInfoRecord OrderMarkingCodeInfoTableMapper::toSqliteRecord(const MarkingCodeInfoDto& m) {
    OrderMarkingCodeInfoRecord r;
    r.markingCode = m.markingCode;
    r.returnedByOrderId = m.returnedByOrderId;
    return r;
}

// Each price is converted on its own, so an absent wholesale price is not filled from the retail
// price.
OrderShopPriceRecord OrderShopPriceTableMapper::toSqliteRecord(const ShopPricesDto& p) {
    OrderShopPriceRecord r;
    r.shopId = p.shopId;
    r.retailPrice = real(p.retailPrice);
    r.supplyPrice = real(p.supplyPrice);
    r.wholesalePrice = real(p.wholesalePrice);
    r.minPrice = real(p.minPrice);
    r.maxPrice = real(p.maxPrice);
    r.minSupplyPrice = real(p.minSupplyPrice);
    r.maxSupplyPrice = real(p.maxSupplyPrice);
    return r;
}

OrderSetProductRecord OrderSetProductTableMapper::toSqliteRecord(const api::products::SetProductDto& s) {
    OrderSetProductRecord r;
    r.productId = s.productId;
    r.measurementValue = real(s.measurementValue);
    return r;
}

OrderCustomFieldRecord OrderCustomFieldTableMapper::toSqliteRecord(const CustomFieldDto& c) {
    OrderCustomFieldRecord r;
    r.customFieldName = c.customFieldName;
    r.customFieldSystemName = c.customFieldSystemName;
    r.customFieldId = c.customFieldId;
    r.customFieldValue = c.customFieldValue;
    return r;
}

// The amount is assigned without real, unlike the amounts in OrderDebtTableMapper.
OrderDebtPaymentRecord OrderDebtPaymentTableMapper::toSqliteRecord(const OrderDebtPaymentDto& p) {
    OrderDebtPaymentRecord r;
    r.id = p.id;
    r.amount = p.amount;
    return r;
}

// Some names change on the way: qrCode becomes qrCodeUrl and createdAt becomes dateTime. That time
// is not moved to the shop's clock, since keepShownTimesOnShopClock does not reach eposInfo.
OrderEposInfoRecord OrderEposLogTableMapper::toSqliteRecord(const EposLogDto& log) {
    OrderEposInfoRecord r;
    r.qrCodeUrl = log.qrCode;
    r.fiscalSign = log.fiscalSign;
    r.terminalId = log.terminalId;
    r.receiptSeq = log.receiptSeq;
    r.dateTime = log.createdAt;
    return r;
}

}  // namespace tovix
