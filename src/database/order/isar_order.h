/*
 * Gives the legacy store's orders a typed shape: a tree of plain value structs, from IsarOrder
 * through OrderDetail down to the lines and payments, in which every member may be absent. Each
 * struct is followed by a macro list naming its members, and a few by further macros for members
 * that repeat between objects or echo the text of another. Callers open the collection with
 * isarOrders and narrow it with the conditions of IsarOrderQueryFilter. A single order is reached
 * by isarId, a hash of its text id, so code that looks one up by that key compares the text id
 * too.
 */
#pragma once

// The order collection of the legacy store and every object it embeds: the order's body with
// its customer, user, shop, lines (each with its product copy, sellers and marking codes) and
// payments, and the order's debts, debt payments, fiscal data and skipped checks. Fields stand
// in the classes' declared order; stored property ids follow the names.

#include "database/legacy_collection.h"
#include "database/shared/payment_type.h"
#include "database/shared/product_parts.h"

namespace tovix::legacy {

// Reached through IsarOrder::eposInfo, which is boxed. The date and time stay text here, so a
// reader has to parse them and be ready for a missing value.
struct EposInfo {
    Maybe<QString> qrCodeUrl;
    Maybe<QString> fiscalSign;
    Maybe<QString> terminalId;
    Maybe<QString> receiptSeq;
    Maybe<QString> dateTime;
    // Defaulted, so a new member joins the comparison by itself. The macro list after the struct
    // does not grow that way and has to be extended by hand.
    bool operator==(const EposInfo&) const = default;
};
// Stored property ids follow these names, so renaming a member changes what is read from existing
// stores, not just the code.
TOVIX_LEGACY_VALUE(EposInfo, qrCodeUrl, fiscalSign, terminalId, receiptSeq, dateTime)

struct CreatedBy {
    Maybe<QString> id;
    Maybe<QString> name;
    Maybe<QString> firstName;
    Maybe<QString> lastName;
    bool operator==(const CreatedBy&) const = default;
};
TOVIX_LEGACY_VALUE(CreatedBy, id, name, firstName, lastName)

struct Debt {
    Maybe<QString> id;
    Maybe<QString> orderId;
    Maybe<QString> orderNumber;
    Maybe<QString> externalId;
    Maybe<double> amount;
    Maybe<QString> comment;
    Maybe<QString> repaymentDate;
    // A plain optional keeps the person inside the debt object, so its four texts take their room
    // even when nobody is recorded.
    std::optional<CreatedBy> createdBy;
    // The creation time exists twice as text, here and in createdAtTz. Nothing in this struct
    // derives one from the other, so code that changes one has to deal with the other as well.
    Maybe<QString> createdAt;
    Maybe<QString> status;
    Maybe<double> paidAmount;
    Maybe<QString> updatedAt;
    Maybe<QString> createdAtTz;
    Maybe<QString> repaymentAtTz;
    bool operator==(const Debt&) const = default;
};
TOVIX_LEGACY_VALUE(Debt, id, orderId, orderNumber, externalId, amount, comment, repaymentDate, createdBy, createdAt, status,
                   paidAmount, updatedAt, createdAtTz, repaymentAtTz)

struct IsarDebtPayment {
    // Carries no debt id: what ties a payment to its debt is that both sit in the same IsarOrder.
    Maybe<QString> id;
    Maybe<double> amount;
    bool operator==(const IsarDebtPayment&) const = default;
};
TOVIX_LEGACY_VALUE(IsarDebtPayment, id, amount)

struct SkipFieldsValidation {
    // An optional list has three states: absent, present but empty, and filled. The comparison
    // tells the first two apart, so putting an empty list where none was makes two otherwise equal
    // objects differ.
    std::optional<QList<QString>> measurementValue;
    std::optional<QList<QString>> price;
    std::optional<QList<QString>> archive;
    std::optional<QList<QString>> sellerAccessToShop;
    std::optional<QList<QString>> deletedUser;
    // Has three states as well. A condition on the optional itself asks whether it is set, not
    // what it holds: with a stored false, `if (deletedCustomer)` is taken, and the flag is read by
    // value_or(false) or by dereferencing. The same goes for the other optional flags in these
    // structs.
    std::optional<bool> deletedCustomer;
    std::optional<QList<QString>> deletedCompanyPaymentType;
    std::optional<bool> finishedDraft;
    bool operator==(const SkipFieldsValidation&) const = default;
};
TOVIX_LEGACY_VALUE(SkipFieldsValidation, measurementValue, price, archive, sellerAccessToShop, deletedUser, deletedCustomer,
                   deletedCompanyPaymentType, finishedDraft)

struct OrderPayment {
    Maybe<QString> id;
    Maybe<QString> companyPaymentTypeId;
    // The type's id stands beside this copy as companyPaymentTypeId, so the type can still be
    // named when the copy itself is absent.
    MaybeShared<CompanyPaymentType> companyPaymentType;
    Maybe<double> paidAmount;
    Maybe<double> returnedAmount;
    std::optional<qint64> giftCardId;
    std::optional<bool> isCertificate;
    std::optional<bool> isVoucher;
    bool operator==(const OrderPayment&) const = default;
};
TOVIX_LEGACY_VALUE(OrderPayment, id, companyPaymentTypeId, companyPaymentType, paidAmount, returnedAmount, giftCardId,
                   isCertificate, isVoucher)
TOVIX_LEGACY_SHARE_REPEATS(OrderPayment, companyPaymentType)

struct MarkingCodeInfo {
    // The structured counterpart of OrderItem::markingCodes: the code together with the id of an
    // order that took it back.
    Maybe<QString> markingCode;
    Maybe<QString> returnedByOrderId;
    bool operator==(const MarkingCodeInfo&) const = default;
};
TOVIX_LEGACY_VALUE(MarkingCodeInfo, markingCode, returnedByOrderId)

struct Seller {
    Maybe<QString> name;
    Maybe<QString> firstName;
    Maybe<QString> lastName;
    Maybe<QString> phoneNumber;
    std::optional<QList<QString>> roles;
    bool operator==(const Seller&) const = default;
};
TOVIX_LEGACY_VALUE(Seller, name, firstName, lastName, phoneNumber, roles)

struct Sellers {
    // One entry, despite the plural name. OrderItem::sellers is the list, and its elements wrap a
    // single Seller with an entry id and a seller id, so the person may be absent while sellerId
    // is still known.
    Maybe<QString> id;
    Maybe<QString> sellerId;
    std::optional<Seller> seller;
    bool operator==(const Sellers&) const = default;
};
TOVIX_LEGACY_VALUE(Sellers, id, sellerId, seller)

struct User {
    // Close to Seller in its name and phone texts, but with an id and without roles. The two are
    // separate types, so a change to one does not reach the other.
    Maybe<QString> id;
    Maybe<QString> name;
    Maybe<QString> firstName;
    Maybe<QString> lastName;
    Maybe<QString> phoneNumber;
    bool operator==(const User&) const = default;
};
TOVIX_LEGACY_VALUE(User, id, name, firstName, lastName, phoneNumber)

// The product as it was when the order line was made.
struct Product {
    Maybe<QString> id;
    Maybe<QString> name;
    Maybe<QString> baseName;
    Maybe<QString> barcode;
    Maybe<QString> sku;
    Maybe<QString> categoryName;
    Maybe<QString> brandName;
    Maybe<QString> categoryId;
    Maybe<QString> brandId;
    Maybe<QString> mainImageUrl;
    Maybe<QString> mainImage;
    // These two prices belong to the product copy. OrderItem has a retailPrice and a supplyPrice
    // of its own, and nothing here keeps the pairs equal.
    Maybe<double> retailPrice;
    Maybe<double> supplyPrice;
    std::optional<MeasurementUnit> measurementUnit;
    Maybe<QString> productTypeId;
    std::optional<QList<ShopMeasurementValue>> shopMeasurementValues;
    std::optional<QList<ShopPrice>> shopPrices;
    std::optional<bool> freePrice;
    Maybe<double> amount;
    std::optional<qint64> giftCardId;
    Maybe<QString> giftCardUseType;
    Maybe<QString> status;
    std::optional<QList<SetProduct>> setProducts;
    std::optional<QList<CustomField>> customFields;
    std::optional<bool> isMarked;
    bool operator==(const Product&) const = default;
};
TOVIX_LEGACY_VALUE(Product, id, name, baseName, barcode, sku, categoryName, brandName, categoryId, brandId, mainImageUrl,
                   mainImage, retailPrice, supplyPrice, measurementUnit, productTypeId, shopMeasurementValues, shopPrices,
                   freePrice, amount, giftCardId, giftCardUseType, status, setProducts, customFields, isMarked)

struct OrderItem {
    Maybe<QString> id;
    std::optional<QList<Sellers>> sellers;
    // Mostly the same as many other lines': shared by the copies.
    MaybeShared<Product> product;
    // The line holds the product's id, name, SKU and barcode as its own members, so it can be read
    // without the product copy. They are separate values and may differ from the copy's.
    Maybe<QString> productId;
    Maybe<QString> productTypeId;
    Maybe<QString> productVariantId;
    Maybe<QString> name;
    Maybe<QString> sku;
    Maybe<QString> barcode;
    // Six amounts of the line follow, none of them computed from another here. They are doubles,
    // so a recomputed total can miss the stored one in the last bit, as 0.1 + 0.2 misses 0.3;
    // compare with a tolerance where that matters.
    Maybe<double> retailPrice;
    Maybe<double> supplyPrice;
    Maybe<double> totalPrice;
    Maybe<double> price;
    Maybe<double> salePrice;
    Maybe<double> roundingPrice;
    Maybe<QString> discountUnit;
    Maybe<double> discountAmount;
    Maybe<double> discountPercent;
    Maybe<double> discountValue;
    Maybe<double> measurementValue;
    Maybe<double> returnedMeasurementValue;
    Maybe<QString> measurementType;
    std::optional<qint64> sequenceNumber;
    std::optional<bool> isReturned;
    std::optional<bool> hasManualDiscount;
    Maybe<QString> promoId;
    std::optional<bool> usedWholesalePrice;
    std::optional<qint64> returnDaysWithDiscount;
    std::optional<bool> freePrice;
    // Marking codes come in two lists, the bare texts and the codes with their returning order.
    // Neither is built from the other here, so one may be present without the other.
    std::optional<QList<QString>> markingCodes;
    std::optional<QList<MarkingCodeInfo>> markingCodeInfos;
    bool operator==(const OrderItem&) const = default;
};
TOVIX_LEGACY_VALUE(OrderItem, id, sellers, product, productId, productTypeId, productVariantId, name, sku, barcode,
                   retailPrice, supplyPrice, totalPrice, price, salePrice, roundingPrice, discountUnit, discountAmount,
                   discountPercent, discountValue, measurementValue, returnedMeasurementValue, measurementType,
                   sequenceNumber, isReturned, hasManualDiscount, promoId, usedWholesalePrice, returnDaysWithDiscount,
                   freePrice, markingCodes, markingCodeInfos)
// A line's product copy and sellers repeat across the orders of a shop's day.
TOVIX_LEGACY_SHARE_REPEATS(OrderItem, product)
TOVIX_LEGACY_SHARE_REPEATS(OrderItem, sellers)
// Its product id, name, SKU and barcode are mostly those of its product copy.
TOVIX_LEGACY_TEXT_LIKE(OrderItem, productId, product, id)
TOVIX_LEGACY_TEXT_LIKE(OrderItem, name, product, name)
TOVIX_LEGACY_TEXT_LIKE(OrderItem, sku, product, sku)
TOVIX_LEGACY_TEXT_LIKE(OrderItem, barcode, product, barcode)

struct OrderCustomer {
    // Has no id: the customer's id is OrderDetail::customerId, so this copy alone cannot be
    // matched with a customer row.
    Maybe<QString> firstName;
    Maybe<QString> lastName;
    Maybe<QString> name;
    Maybe<QString> customerType;
    std::optional<QList<QString>> phoneNumbers;
    Maybe<double> balance;
    bool operator==(const OrderCustomer&) const = default;
};
TOVIX_LEGACY_VALUE(OrderCustomer, firstName, lastName, name, customerType, phoneNumbers, balance)

struct OrderDetail {
    // The body has an id and an orderId of its own. The object id and the lookups by text id use
    // IsarOrder::id, not these.
    Maybe<QString> id;
    Maybe<QString> orderId;
    Maybe<QString> customerId;
    MaybeShared<OrderCustomer> customer;
    Maybe<QString> userId;
    MaybeShared<User> user;
    Maybe<QString> cashboxName;
    Maybe<QString> cashboxId;
    Maybe<QString> cashboxHistoryId;
    std::optional<qint64> shiftId;
    Maybe<QString> shopId;
    // Held in place, unlike the customer and user above, which are declared as shared. Copying a
    // detail therefore copies the shop's members too.
    std::optional<Shop> shop;
    Maybe<double> totalPrice;
    Maybe<double> discountValue;
    Maybe<QString> discountUnit;
    std::optional<bool> hasDiscount;
    Maybe<double> totalProductsMeasurementValue;
    Maybe<double> totalSetsMeasurementValue;
    Maybe<double> totalServicesMeasurementValue;
    Maybe<double> totalReturnedMeasurementValue;
    std::optional<qint64> versionNumber;
    Maybe<QString> comment;
    // A creation time apart from IsarOrder::createdAt; nothing in these structs keeps the two in
    // step.
    Maybe<QString> createdAt;
    // QList shares its data until it is written to, so copying an order does not copy its lines at
    // once. Non-const access to a shared list detaches it and pays for the copy then, so loops
    // that just read should go through a const list.
    std::optional<QList<OrderItem>> orderItems;
    std::optional<QList<OrderPayment>> orderPayments;
    Maybe<double> withCashback;
    Maybe<double> returnedCashback;
    Maybe<double> loyaltyBalanceIncome;
    Maybe<double> loyaltyBalanceOutcome;
    Maybe<double> loyaltyPayment;
    Maybe<double> notLoyaltyPayment;
    Maybe<double> giftCardPayment;
    std::optional<bool> isAuthorized;
    std::optional<bool> hasCertificate;
    std::optional<bool> hasVoucher;
    std::optional<QList<QString>> promoCodes;
    std::optional<bool> withoutCashback;
    std::optional<bool> userHasAuthRole;
    Maybe<QString> chequeId;
    bool operator==(const OrderDetail&) const = default;
};
TOVIX_LEGACY_VALUE(OrderDetail, id, orderId, customerId, customer, userId, user, cashboxName, cashboxId, cashboxHistoryId,
                   shiftId, shopId, shop, totalPrice, discountValue, discountUnit, hasDiscount, totalProductsMeasurementValue,
                   totalSetsMeasurementValue, totalServicesMeasurementValue, totalReturnedMeasurementValue, versionNumber,
                   comment, createdAt, orderItems, orderPayments, withCashback, returnedCashback, loyaltyBalanceIncome,
                   loyaltyBalanceOutcome, loyaltyPayment, notLoyaltyPayment, giftCardPayment, isAuthorized, hasCertificate,
                   hasVoucher, promoCodes, withoutCashback, userHasAuthRole, chequeId)
// The customer and the cashier of an order are those of many others.
TOVIX_LEGACY_SHARE_REPEATS(OrderDetail, customer)
TOVIX_LEGACY_SHARE_REPEATS(OrderDetail, user)

struct IsarOrder {
    // Has to be in place before isarId() is used, since the object id is computed from it on each
    // call. Orders without an id all hash the empty text and so share one object id, which is why
    // the queries' callers skip them.
    Maybe<QString> id;
    Maybe<QString> parentId;
    // Queries limited to a company compare this text. An order without one is not met by them,
    // just by a query that names no company.
    Maybe<QString> companyId;
    Maybe<QString> orderNumber;
    Maybe<QString> orderStatus;
    // Absent detail means no lines, payments, customer or shop to read, so it is checked before
    // anything beneath it is touched.
    std::optional<OrderDetail> orderDetail;
    Maybe<QString> orderType;
    Maybe<QString> createdAt;
    Maybe<QString> createdAtUtc;
    Maybe<QString> futureTime;
    // Mostly absent: held on the heap, as are the skipped checks and the fiscal data.
    MaybeBoxed<Debt> debt;
    MaybeBoxed<Debt> parentOrderDebt;
    // Separate from deleteStatus: the search for unsent orders looks at that text and pays no heed
    // to this flag.
    std::optional<bool> deleted;
    Maybe<double> webkassaLogQty;
    Maybe<double> eposLogQty;
    Maybe<QString> finishedAt;
    Maybe<QString> displayFinishedAt;
    Maybe<QString> soldAt;
    Maybe<QString> soldAtUtc;
    Maybe<QString> displaySoldAt;
    Maybe<QString> parkStatus;
    std::optional<bool> exchangeDisabled;
    std::optional<bool> isPaid;
    // Creating, editing and deleting have a status each, and one unsent status is enough to make
    // the order unsent. An order whose syncStatus is sent but whose editStatus is not still has
    // something to deliver.
    Maybe<QString> syncStatus;
    Maybe<QString> deleteStatus;
    Maybe<QString> editStatus;
    Maybe<QString> syncError;
    // Absent and empty both stand for no error in the widened search for unsent orders, which
    // excludes the two separately.
    Maybe<QString> errorType;
    std::optional<bool> forceEdit;
    MaybeBoxed<SkipFieldsValidation> skipFields;
    std::optional<QList<IsarDebtPayment>> debtPayments;
    MaybeBoxed<EposInfo> eposInfo;

    // The object id: the hash of the text id, of the empty text when there is none.
    qint64 isarId() const { return fastHash(id.value_or(QString())); }
    bool operator==(const IsarOrder&) const = default;
};
TOVIX_LEGACY_VALUE(IsarOrder, id, parentId, companyId, orderNumber, orderStatus, orderDetail, orderType, createdAt,
                   createdAtUtc, futureTime, debt, parentOrderDebt, deleted, webkassaLogQty, eposLogQty, finishedAt,
                   displayFinishedAt, soldAt, soldAtUtc, displaySoldAt, parkStatus, exchangeDisabled, isPaid, syncStatus,
                   deleteStatus, editStatus, syncError, errorType, forceEdit, skipFields, debtPayments, eposInfo)

// The conditions the migration puts on orders: whole texts, case-sensitive; an absent value
// meets only the is-null condition.
namespace IsarOrderQueryFilter {
// The property is given as text, which the compiler does not check against the member. Rename a
// member and the literal here has to follow it.
inline LegacyFilter companyIdEqualTo(const QString& value) { return LegacyFilter::equalTo("companyId", value); }
inline LegacyFilter syncStatusEqualTo(const QString& value) { return LegacyFilter::equalTo("syncStatus", value); }
inline LegacyFilter editStatusEqualTo(const QString& value) { return LegacyFilter::equalTo("editStatus", value); }
inline LegacyFilter deleteStatusEqualTo(const QString& value) { return LegacyFilter::equalTo("deleteStatus", value); }
// Does not meet an errorType that holds an empty text. Asking for a real error takes the negation
// of this condition and of errorTypeEqualTo with an empty text.
inline LegacyFilter errorTypeIsNull() { return LegacyFilter::isNull("errorType"); }
inline LegacyFilter errorTypeEqualTo(const QString& value) { return LegacyFilter::equalTo("errorType", value); }
}  // namespace IsarOrderQueryFilter

// The open store's order collection.
inline LegacyCollection<IsarOrder> isarOrders(LegacyObjectStore& store) { return LegacyCollection<IsarOrder>(store); }

}  // namespace tovix::legacy

// Stands outside the namespace, hence the full name of the type.
TOVIX_VALUE_EXTERN(tovix::legacy::IsarOrder);
