#include "shared/data/mappers/order_entity_table_mapper.h"

#include "shared/data/mappers/mapper_helpers.h"

namespace tovix {

namespace {

std::optional<qint64> wide(const std::optional<int>& v) {
    if (!v) return std::nullopt;
    return qint64(*v);
}

OrderCreatedByRecord authorRecord(const CreatedByEntity& c) {
    OrderCreatedByRecord r;
    r.id = c.id;
    r.name = c.name;
    r.firstName = c.firstName;
    r.lastName = c.lastName;
    return r;
}

OrderUserRecord userRecord(const UserEntity& u) {
    OrderUserRecord r;
    r.id = u.id;
    r.name = u.name;
    r.firstName = u.firstName;
    r.lastName = u.lastName;
    r.phoneNumber = u.phoneNumber;
    return r;
}

OrderCompanyPaymentTypeRecord paymentTypeRecord(const CompanyPaymentTypeEntity& t) {
    OrderCompanyPaymentTypeRecord r;
    r.id = t.id;
    r.name = t.name;
    r.paymentTypeId = t.paymentTypeId;
    return r;
}

OrderMarkingCodeInfoRecord markingRecord(const MarkingCodeInfoEntity& m) {
    OrderMarkingCodeInfoRecord r;
    r.markingCode = m.markingCode;
    r.returnedByOrderId = m.returnedByOrderId;
    return r;
}

OrderMeasurementUnitRecord unitRecord(const MeasurementUnitEntity& u) {
    OrderMeasurementUnitRecord r;
    r.id = u.id;
    r.name = u.name;
    r.companyId = u.companyId;
    r.shortName = u.shortName;
    r.precision = u.precision;
    r.isDefault = u.isDefault;
    return r;
}

OrderShopPriceRecord shopPriceRecord(const ShopPriceEntity& p) {
    OrderShopPriceRecord r;
    r.shopId = p.shopId;
    r.retailPrice = p.retailPrice;
    r.supplyPrice = p.supplyPrice;
    r.wholesalePrice = p.wholesalePrice;
    r.minPrice = p.minPrice;
    r.maxPrice = p.maxPrice;
    r.minSupplyPrice = p.minSupplyPrice;
    r.maxSupplyPrice = p.maxSupplyPrice;
    return r;
}

OrderCustomFieldRecord customFieldRecord(const CustomFieldEntity& c) {
    OrderCustomFieldRecord r;
    r.customFieldName = c.customFieldName;
    r.customFieldSystemName = c.customFieldSystemName;
    r.customFieldId = c.customFieldId;
    r.customFieldValue = c.customFieldValue;
    return r;
}

// Here the component's image reaches the record.
OrderSetProductRecord setProductRecord(const Identity<SetProductEntity>& s) {
    OrderSetProductRecord r;
    if (!s) return r;
    r.productId = s->productId;
    r.measurementValue = s->measurementValue;
    r.imageUrl = s->imageUrl;
    return r;
}

OrderEposInfoRecord eposRecord(const EposInfoEntity& e) {
    OrderEposInfoRecord r;
    r.qrCodeUrl = e.qrCodeUrl;
    r.fiscalSign = e.fiscalSign;
    r.terminalId = e.terminalId;
    r.receiptSeq = e.receiptSeq;
    r.dateTime = e.dateTime;
    return r;
}

OrderSkipFieldsRecord skipRecord(const SkipFieldsEntity& s) {
    OrderSkipFieldsRecord r;
    r.measurementValue = s.measurementValue;
    r.price = s.price;
    r.archive = s.archive;
    r.sellerAccessToShop = s.sellerAccessToShop;
    r.deletedUser = s.deletedUser;
    r.deletedCustomer = s.deletedCustomer;
    r.deletedCompanyPaymentType = s.deletedCompanyPaymentType;
    r.finishedDraft = s.finishedDraft;
    return r;
}

}  // namespace

OrderSnapshot OrderEntityTableMapper::toSqliteSnapshot(const OrderEntity& e) {
    OrderSnapshot s;
    s.id = e.id;
    s.serverConfirmedAtMs = e.serverConfirmedAtMs;
    s.createdOffline = e.createdOffline;
    s.localRevision = e.localRevision;
    s.parentId = e.parentId;
    s.companyId = e.companyId;
    s.orderNumber = e.orderNumber;
    s.orderStatus = e.orderStatus;
    s.orderDetail = mapOne<OrderDetailRecord>(e.orderDetail, &OrderDetailEntityTableMapper::toSqliteRecord);
    s.orderType = e.orderType;
    s.createdAt = e.createdAt;
    s.createdAtUtc = e.createdAtUtc;
    s.futureTime = e.futureTime;
    s.debt = mapOne<OrderDebtRecord>(e.debt, &OrderDebtEntityTableMapper::toSqliteRecord);
    s.parentOrderDebt = mapOne<OrderDebtRecord>(e.parentOrderDebt, &OrderDebtEntityTableMapper::toSqliteRecord);
    s.deleted = e.deleted;
    s.webkassaLogQty = e.webkassaLogQty;
    s.eposLogQty = e.eposLogQty;
    s.finishedAt = e.finishedAt;
    s.displayFinishedAt = e.displayFinishedAt;
    s.soldAt = e.soldAt;
    s.soldAtUtc = e.soldAtUtc;
    s.displaySoldAt = e.displaySoldAt;
    s.parkStatus = e.parkStatus;
    s.exchangeDisabled = e.exchangeDisabled;
    s.isPaid = e.isPaid;
    s.errorType = e.errorType;
    s.forceEdit = e.forceEdit;
    if (e.skipFields) s.skipFields = skipRecord(*e.skipFields);
    if (e.debtPayments) {
        QList<OrderDebtPaymentRecord> payments;
        payments.reserve(e.debtPayments->size());
        for (const auto& p : *e.debtPayments) payments.push_back(p ? OrderDebtPaymentEntityTableMapper::toSqliteRecord(*p) : OrderDebtPaymentRecord{});
        s.debtPayments = std::move(payments);
    }
    s.eposInfo = mapOne<OrderEposInfoRecord>(e.eposInfo, &eposRecord);
    return s;
}

OrderDetailRecord OrderDetailEntityTableMapper::toSqliteRecord(const OrderDetailEntity& d) {
    OrderDetailRecord r;
    r.id = d.id;
    r.orderId = d.orderId;
    r.customerId = d.customerId;
    r.customer = mapOne<OrderCustomerRecord>(d.customer, &OrderCustomerEntityTableMapper::toSqliteRecord);
    r.userId = d.userId;
    r.user = mapOne<OrderUserRecord>(d.user, &userRecord);
    r.cashboxName = d.cashboxName;
    r.cashboxId = d.cashboxId;
    r.cashboxHistoryId = d.cashboxHistoryId;
    r.shiftId = d.shiftId;
    r.shopId = d.shopId;
    r.shop = mapOne<OrderShopRecord>(d.shop, &OrderShopEntityTableMapper::toSqliteOrderRecord);
    r.totalPrice = d.totalPrice;
    r.discountValue = d.discountValue;
    r.discountUnit = d.discountUnit;
    r.hasDiscount = d.hasDiscount;
    r.totalProductsMeasurementValue = d.totalProductsMeasurementValue;
    r.totalSetsMeasurementValue = d.totalSetsMeasurementValue;
    r.totalServicesMeasurementValue = d.totalServicesMeasurementValue;
    r.totalReturnedMeasurementValue = d.totalReturnedMeasurementValue;
    r.versionNumber = d.versionNumber;
    r.comment = d.comment;
    r.createdAt = d.createdAt;
    r.orderItems = mapList<OrderItemRecord>(d.orderItems, &OrderItemEntityTableMapper::toSqliteRecord);
    r.orderPayments = mapList<OrderPaymentRecord>(d.orderPayments, &OrderPaymentEntityTableMapper::toSqliteRecord);
    r.withCashback = d.withCashback;
    r.returnedCashback = d.returnedCashback;
    r.loyaltyBalanceIncome = d.loyaltyBalanceIncome;
    r.loyaltyBalanceOutcome = d.loyaltyBalanceOutcome;
    r.loyaltyPayment = d.loyaltyPayment;
    r.notLoyaltyPayment = d.notLoyaltyPayment;
    r.giftCardPayment = d.giftCardPayment;
    r.isAuthorized = d.isAuthorized;
    r.hasCertificate = d.hasCertificate;
    r.hasVoucher = d.hasVoucher;
    r.promoCodes = d.promoCodes;
    r.withoutCashback = d.withoutCashback;
    r.userHasAuthRole = d.userHasAuthRole;
    r.chequeId = d.chequeId;
    return r;
}

OrderItemRecord OrderItemEntityTableMapper::toSqliteRecord(const OrderItemEntity& i) {
    OrderItemRecord r;
    r.id = i.id;
    r.sellers = mapList<OrderSellersRecord>(i.sellers, &OrderSellersEntityTableMapper::toSqliteRecord);
    r.product = mapOne<OrderProductRecord>(i.product, &OrderProductEntityTableMapper::toSqliteRecord);
    r.productId = i.productId;
    r.productTypeId = i.productTypeId;
    r.productVariantId = i.productVariantId;
    r.name = i.name;
    r.sku = i.sku;
    r.barcode = i.barcode;
    r.retailPrice = i.retailPrice;
    r.supplyPrice = i.supplyPrice;
    r.totalPrice = i.totalPrice;
    r.price = i.price;
    r.salePrice = i.salePrice;
    r.roundingPrice = i.roundingPrice;
    r.discountUnit = i.discountUnit;
    r.discountAmount = i.discountAmount;
    r.discountPercent = i.discountPercent;
    r.discountValue = i.discountValue;
    r.measurementValue = i.measurementValue;
    r.returnedMeasurementValue = i.returnedMeasurementValue;
    r.measurementType = i.measurementType;
    r.sequenceNumber = wide(i.sequenceNumber);
    r.isReturned = i.isReturned;
    r.hasManualDiscount = i.hasManualDiscount;
    r.promoId = i.promoId;
    r.usedWholesalePrice = i.usedWholesalePrice;
    r.returnDaysWithDiscount = wide(i.returnDaysWithDiscount);
    r.freePrice = i.freePrice;
    r.markingCodes = i.markingCodes;
    r.markingCodeInfos = mapList<OrderMarkingCodeInfoRecord>(i.markingCodeInfos, &markingRecord);
    return r;
}

OrderProductRecord OrderProductEntityTableMapper::toSqliteRecord(const ProductEntity& p) {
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
    r.retailPrice = p.retailPrice;
    r.supplyPrice = p.supplyPrice;
    r.measurementUnit = mapOne<OrderMeasurementUnitRecord>(p.measurementUnit, &unitRecord);
    r.productTypeId = p.productTypeId;
    r.shopMeasurementValues = mapList<OrderShopMeasurementValueRecord>(
        p.shopMeasurementValues, &OrderShopMeasurementValueEntityTableMapper::toSqliteOrderRecord);
    r.shopPrices = mapList<OrderShopPriceRecord>(p.shopPrices, &shopPriceRecord);
    r.freePrice = p.freePrice;
    r.amount = p.amount;
    r.giftCardId = p.giftCardId;
    r.giftCardUseType = p.giftCardUseType;
    r.status = p.status;
    r.setProducts = mapList<OrderSetProductRecord>(p.setProducts, &setProductRecord);
    r.customFields = mapList<OrderCustomFieldRecord>(p.customFields, &customFieldRecord);
    r.isMarked = p.isMarked;
    return r;
}

OrderPaymentRecord OrderPaymentEntityTableMapper::toSqliteRecord(const OrderPaymentEntity& p) {
    OrderPaymentRecord r;
    r.id = p.id;
    r.companyPaymentTypeId = p.companyPaymentTypeId;
    r.companyPaymentType = mapOne<OrderCompanyPaymentTypeRecord>(p.companyPaymentType, &paymentTypeRecord);
    r.paidAmount = p.paidAmount;
    r.returnedAmount = p.returnedAmount;
    r.giftCardId = p.giftCardId;
    r.isCertificate = p.isCertificate;
    r.isVoucher = p.isVoucher;
    return r;
}

OrderDebtRecord OrderDebtEntityTableMapper::toSqliteRecord(const DebtEntity& d) {
    OrderDebtRecord r;
    r.id = d.id;
    r.orderId = d.orderId;
    r.orderNumber = d.orderNumber;
    r.externalId = d.externalId;
    r.amount = d.amount;
    r.comment = d.comment;
    r.repaymentDate = d.repaymentDate;
    r.createdBy = mapOne<OrderCreatedByRecord>(d.createdBy, &authorRecord);
    r.createdAt = d.createdAt;
    r.status = d.status;
    r.paidAmount = d.paidAmount;
    r.updatedAt = d.updatedAt;
    r.createdAtTz = d.createdAtTz;
    r.repaymentAtTz = d.repaymentAtTz;
    return r;
}

OrderCustomerRecord OrderCustomerEntityTableMapper::toSqliteRecord(const OrderCustomerEntity& c) {
    OrderCustomerRecord r;
    r.name = c.name;
    r.firstName = c.firstName;
    r.lastName = c.lastName;
    r.customerType = c.customerType;
    r.phoneNumbers = c.phoneNumbers;
    r.balance = c.balance;
    return r;
}

OrderSellersRecord OrderSellersEntityTableMapper::toSqliteRecord(const SellersEntity& s) {
    OrderSellersRecord r;
    r.id = s.id;
    r.sellerId = s.sellerId;
    r.seller = mapOne<OrderSellerRecord>(s.seller, &OrderSellerEntityTableMapper::toSqliteRecord);
    return r;
}

OrderSellerRecord OrderSellerEntityTableMapper::toSqliteRecord(const SellerEntity& s) {
    OrderSellerRecord r;
    r.name = s.name;
    r.firstName = s.firstName;
    r.lastName = s.lastName;
    r.phoneNumber = s.phoneNumber;
    r.roles = s.roles;
    return r;
}

OrderDebtPaymentRecord OrderDebtPaymentEntityTableMapper::toSqliteRecord(const DebtPayment& p) {
    OrderDebtPaymentRecord r;
    r.id = p.id;
    r.amount = p.amount;
    return r;
}

OrderShopRecord OrderShopEntityTableMapper::toSqliteOrderRecord(const ShopEntity& s) {
    OrderShopRecord r;
    r.id = s.id;
    r.name = s.name;
    return r;
}

OrderShopMeasurementValueRecord OrderShopMeasurementValueEntityTableMapper::toSqliteOrderRecord(const ShopMeasurementValueEntity& s) {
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

}  // namespace tovix
