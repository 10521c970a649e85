/*
 * Turns order snapshots into flat table rows and builds snapshots back from such rows. On the way
 * in, latestById picks one snapshot per order, Groups::next cuts the orders into batches, and
 * addOrder spreads one order over the row lists through the other add functions. On the way out,
 * assemble indexes the child rows by text keys and nests them under their order rows again. Both
 * directions must agree on key columns, presence flags and list order. Whether an empty list or
 * record comes back as empty or as absent depends on what was stored to mark it.
 */
#include "core/database_sqlite/daos/order_rows.h"

#include "core/database_sqlite/daos/dao_sql_helpers.h"
#include "core/database_sqlite/query_helpers.h"
#include "core/services/logging/log.h"

#include <QUuid>

namespace tovix {

namespace {

// Lets callers loop over a list that may be absent. The result refers to the optional's own list
// or to one shared empty list per element type, so the optional must outlive it. Absent and empty
// look alike from here on; callers that need the difference store has_value() in a column.
template <class T>
const QList<T>& orEmpty(const std::optional<QList<T>>& list) {
    static const QList<T> empty;
    return list ? *list : empty;
}

// Reads one field through a record that may be absent and gives the field type's default if it is,
// which for an optional field is nullopt. The return type is stripped of reference and const, so
// the caller gets a copy.
template <class R, class M>
auto fieldOf(const std::optional<R>& record, M R::*member) -> std::remove_cvref_t<decltype(std::declval<R>().*member)> {
    if (!record) return {};
    return (*record).*member;
}

// Wraps a plain string as an optional key for the duplicate filter. An empty string still counts
// as a present key at this point.
std::optional<QString> textKey(const QString& v) { return v; }

}  // namespace

// ---------------------------------------------------------------- write side

LatestOrders OrderRows::latestById(const QList<OrderSnapshot>& snapshots) {
    // Keeps one snapshot per order id: the last one given, at the place where the id first
    // appeared. For A1, B, A2 the ids are A, B and byId holds A2 under A.
    LatestOrders out;
    for (const auto& s : snapshots) {
        // Rows are keyed by the order id, so a snapshot with a null or empty id is left out.
        if (!s.id || s.id->isEmpty()) continue;
        auto it = out.byId.find(*s.id);
        if (it == out.byId.end()) {
            out.ids.push_back(*s.id);
            out.byId.insert(*s.id, s);
        } else {
            *it = s;
        }
    }
    return out;
}

// Fills `out` with the next batch of whole orders and moves position_ past them, so one Groups
// object gives a single pass. Call it until it returns false.
bool OrderRows::Groups::next(OrderRows& out) {
    // Drops the rows of the previous call, so a caller can reuse one OrderRows in its loop.
    out = OrderRows{};
    while (position_ < orders_.ids.size()) {
        const QString& id = orders_.ids[position_++];
        out.addOrder(id, orders_.byId.value(id));
        // The check follows a complete order, so an order is not split between groups and a group
        // may exceed the budget. If the budget were 100 and the orders had 60, 70 and 10 rows, the
        // first group would hold 130 rows and the second 10.
        if (out.rowCount() >= kRowBudget) return true;
    }
    // Reached when the orders run out: true for a last group below the budget, false with an empty
    // `out` when there was nothing left to add.
    return !out.orders.isEmpty();
}

// Adds up list sizes without touching a row, so calling it after each order in Groups::next costs
// one step per list, however many rows have gathered.
qsizetype OrderRows::rowCount() const {
    qsizetype n = 0;
    forEachList([&](auto, const auto& list) { n += list.size(); });
    return n;
}

// List equality goes by position, so the same rows in another order count as different. A row list
// added to OrderRows has to be added here as well, or differences in it go unseen.
bool OrderRows::sameRowsAs(const OrderRows& o) const {
    return orders == o.orders && customers == o.customers && customerPhoneNumbers == o.customerPhoneNumbers && users == o.users &&
           debts == o.debts && debtPayments == o.debtPayments && skipFields == o.skipFields && skipFieldValues == o.skipFieldValues &&
           promoCodes == o.promoCodes && items == o.items && itemSellers == o.itemSellers && itemSellerRoles == o.itemSellerRoles &&
           itemMarkingCodes == o.itemMarkingCodes && itemMarkingCodeInfos == o.itemMarkingCodeInfos && itemProducts == o.itemProducts &&
           itemProductShopStocks == o.itemProductShopStocks && itemProductShopPrices == o.itemProductShopPrices &&
           itemProductCurrencyPrices == o.itemProductCurrencyPrices && itemProductPromos == o.itemProductPromos &&
           itemProductPromoShops == o.itemProductPromoShops && itemProductSetProducts == o.itemProductSetProducts &&
           itemProductCustomFields == o.itemProductCustomFields && payments == o.payments &&
           paymentCompanyPaymentTypes == o.paymentCompanyPaymentTypes;
}

// Flattens the order, its epos info and its detail into a single row. The debts, customer, user,
// lines and payments go to lists of their own in addOrder.
OrderTableData OrderRows::orderRowOf(const QString& orderId, const OrderSnapshot& s) {
    OrderTableData r{};
    r.id = orderId;
    r.serverConfirmedAtMs = s.serverConfirmedAtMs;
    r.createdOffline = s.createdOffline;
    r.localRevision = s.localRevision;
    r.parentId = s.parentId;
    r.companyId = s.companyId;
    r.orderNumber = s.orderNumber;
    // Derived on write and not read back by snapshotOf, as are customerNameLower and userNameLower
    // below. Code that changes the number or a name in a stored row must change the lowercase copy
    // with it.
    r.orderNumberLower = lowerOrNone(s.orderNumber);
    r.orderStatus = s.orderStatus;
    r.orderType = s.orderType;
    r.createdAt = s.createdAt;
    r.createdAtUtc = s.createdAtUtc;
    r.futureTime = s.futureTime;
    r.deleted = s.deleted;
    r.webkassaLogQty = s.webkassaLogQty;
    r.eposLogQty = s.eposLogQty;
    r.finishedAt = s.finishedAt;
    r.displayFinishedAt = s.displayFinishedAt;
    r.soldAt = s.soldAt;
    r.soldAtUtc = s.soldAtUtc;
    r.displaySoldAt = s.displaySoldAt;
    r.parkStatus = s.parkStatus;
    r.exchangeDisabled = s.exchangeDisabled;
    r.isPaid = s.isPaid;
    r.syncError = s.syncError;
    r.errorType = s.errorType;
    r.forceEdit = s.forceEdit;
    // Kept apart from the epos columns so that a record whose fields are all null still reads back
    // as present.
    r.hasEposInfo = s.eposInfo.has_value();
    r.eposQrCodeUrl = fieldOf(s.eposInfo, &OrderEposInfoRecord::qrCodeUrl);
    r.eposFiscalSign = fieldOf(s.eposInfo, &OrderEposInfoRecord::fiscalSign);
    r.eposTerminalId = fieldOf(s.eposInfo, &OrderEposInfoRecord::terminalId);
    r.eposReceiptSeq = fieldOf(s.eposInfo, &OrderEposInfoRecord::receiptSeq);
    r.eposDateTime = fieldOf(s.eposInfo, &OrderEposInfoRecord::dateTime);
    // Without a detail the columns below keep the defaults given by r{}. The empty detailOrderId
    // is then what tells snapshotOf that the order had no detail.
    if (const auto& d = s.orderDetail) {
        r.detailId = d->id;
        // Takes the order's key and not the detail's own orderId, so the column is filled for
        // every detail, even one that names no order. Reading back gives this key as the detail's
        // order id.
        r.detailOrderId = orderId;
        r.customerId = d->customerId;
        r.customerNameLower = lowerOrNone(fieldOf(d->customer, &OrderCustomerRecord::name));
        r.userId = d->userId;
        r.userNameLower = lowerOrNone(fieldOf(d->user, &OrderUserRecord::name));
        r.cashboxName = d->cashboxName;
        r.cashboxId = d->cashboxId;
        r.cashboxHistoryId = d->cashboxHistoryId;
        r.shiftId = d->shiftId;
        r.shopId = d->shopId;
        // No flag is stored for the shop, so a shop record with neither id nor name reads back as
        // no shop.
        r.shopRefId = fieldOf(d->shop, &OrderShopRecord::id);
        r.shopRefName = fieldOf(d->shop, &OrderShopRecord::name);
        r.totalPrice = d->totalPrice;
        r.discountValue = d->discountValue;
        r.discountUnit = d->discountUnit;
        r.hasDiscount = d->hasDiscount;
        r.totalProductsMeasurementValue = d->totalProductsMeasurementValue;
        r.totalSetsMeasurementValue = d->totalSetsMeasurementValue;
        r.totalServicesMeasurementValue = d->totalServicesMeasurementValue;
        r.totalReturnedMeasurementValue = d->totalReturnedMeasurementValue;
        r.versionNumber = d->versionNumber;
        r.comment = d->comment;
        r.detailCreatedAt = d->createdAt;
        r.withCashback = d->withCashback;
        r.returnedCashback = d->returnedCashback;
        r.loyaltyBalanceIncome = d->loyaltyBalanceIncome;
        r.loyaltyBalanceOutcome = d->loyaltyBalanceOutcome;
        r.loyaltyPayment = d->loyaltyPayment;
        r.notLoyaltyPayment = d->notLoyaltyPayment;
        r.giftCardPayment = d->giftCardPayment;
        r.isAuthorized = d->isAuthorized;
        r.hasCertificate = d->hasCertificate;
        r.hasVoucher = d->hasVoucher;
        r.withoutCashback = d->withoutCashback;
        r.userHasAuthRole = d->userHasAuthRole;
        r.chequeId = d->chequeId;
    }
    return r;
}

// Gives a line or payment a key that is unique within `used`, and records it there. The record's
// own id wins if it is non-empty and not yet taken; otherwise the key is computed from the seed.
// For ids a, a, none, the first keeps a, while the second and third get computed keys.
QString OrderRows::claimId(const std::optional<QString>& ownId, QSet<QString>& used, const QString& description, const QString& seed) {
    if (ownId && !ownId->isEmpty() && !used.contains(*ownId)) {
        used.insert(*ownId);
        return *ownId;
    }
    // A version 5 UUID is a hash of namespace and seed, so the same seed gives the same key on
    // each run, where a random id would differ each time an order is converted. Changing
    // kIdNamespace changes the computed keys.
    static const QUuid ns(QString::fromLatin1(kIdNamespace));
    QString candidate = QUuid::createUuidV5(ns, seed).toString(QUuid::WithoutBraces);
    // If the computed key is itself taken, the seed is tried with #1, then #2 and so on. The
    // result stays repeatable as long as the records come in the same order.
    for (int counter = 1; used.contains(candidate); ++counter) {
        candidate = QUuid::createUuidV5(ns, seed + QLatin1Char('#') + QString::number(counter)).toString(QUuid::WithoutBraces);
    }
    used.insert(candidate);
    const QString came = ownId && !ownId->isEmpty() ? QStringLiteral("the repeated id ") + *ownId : QStringLiteral("no id");
    Log::w(QStringLiteral("OrderRows: ") + description + QStringLiteral(" came with ") + came + QStringLiteral(", stored as ") + candidate);
    return candidate;
}

// Appends the rows of one order to the lists; call it once per order id, since nothing here checks
// for an order already added. Child rows follow the order of the snapshot's lists, and assemble
// relies on that to restore it.
void OrderRows::addOrder(const QString& orderId, const OrderSnapshot& s) {
    orders.push_back(orderRowOf(orderId, s));
    // Both debts share one list and are told apart by their kind, so an order has at most one row
    // of each kind.
    addDebt(orderId, OrderDebtKind::debt, s.debt);
    addDebt(orderId, OrderDebtKind::parentOrderDebt, s.parentOrderDebt);
    for (const auto& p : keepFirstPerKey(orEmpty(s.debtPayments), [](const OrderDebtPaymentRecord& p) { return p.id; })) {
        debtPayments.push_back(OrderDebtPaymentTableData{orderId, p.id, p.amount});
    }
    addSkipFields(orderId, s.skipFields);
    // What follows hangs off the detail. Debts, debt payments and skip fields belong to the order
    // itself and must be added before this return.
    if (!s.orderDetail) return;
    const auto& d = *s.orderDetail;
    addCustomer(orderId, d.customer);
    // At most one user row per order, which lets the read side find it by order id alone.
    if (d.user) users.push_back(OrderUserTableData{orderId, d.user->id, d.user->name, d.user->firstName, d.user->lastName, d.user->phoneNumber});
    for (const auto& code : keepFirstPerKey(orEmpty(d.promoCodes), textKey)) promoCodes.push_back(OrderPromoCodeTableData{orderId, code});
    // Lines and payments have separate sets of used ids, so a line and a payment of one order may
    // carry the same id.
    QSet<QString> usedItems;
    const auto& lines = orEmpty(d.orderItems);
    for (qsizetype p = 0; p < lines.size(); ++p) {
        // The seed holds the order id, the kind of record and the zero-based position, so two
        // lines without an id get different keys. The second line of order X has the seed
        // X/order_items/1. Moving such a line within the list changes its key.
        const QString key = claimId(lines[p].id, usedItems, QStringLiteral("a line of ") + orderId,
                                    orderId + QStringLiteral("/order_items/") + QString::number(p));
        // The claimed key is passed on beside the record because the line's own id may be missing
        // or repeated. Rows under the line must use `key`, or they would not be found from it.
        addItem(orderId, key, lines[p]);
    }
    QSet<QString> usedPayments;
    const auto& pays = orEmpty(d.orderPayments);
    for (qsizetype p = 0; p < pays.size(); ++p) {
        // The seed differs from that of a line at the same position, so computed line and payment
        // keys come from different seeds too.
        const QString key = claimId(pays[p].id, usedPayments, QStringLiteral("a payment of ") + orderId,
                                    orderId + QStringLiteral("/order_payments/") + QString::number(p));
        addPayment(orderId, key, pays[p]);
    }
}

// Stores one debt under its owning order. The first column is that order's id; the order id named
// inside the debt record is a separate column and may differ from it.
void OrderRows::addDebt(const QString& orderId, OrderDebtKind kind, const std::optional<OrderDebtRecord>& debt) {
    if (!debt) return;
    const auto& d = *debt;
    // Values are matched to columns by position here and in the other row initialisers. A field
    // inserted or moved in a row struct shifts the later values, and the compiler says nothing
    // where the types still fit. The has_value() column keeps a creator record with only null
    // fields apart from no creator.
    debts.push_back(OrderDebtTableData{orderId, kind, d.id, d.orderId, d.orderNumber, d.externalId, d.amount, d.comment, d.repaymentDate,
                                       d.createdAt, d.status, d.paidAmount, d.updatedAt, d.createdAtTz, d.repaymentAtTz,
                                       d.createdBy.has_value(), fieldOf(d.createdBy, &OrderCreatedByRecord::id),
                                       fieldOf(d.createdBy, &OrderCreatedByRecord::name), fieldOf(d.createdBy, &OrderCreatedByRecord::firstName),
                                       fieldOf(d.createdBy, &OrderCreatedByRecord::lastName)});
}

namespace {
// The one place that ties each list kind to its field. addSkipFields reads through it and
// skipFieldsOf writes through the overload below, so both use the same mapping.
const OptTexts& skipListOf(const OrderSkipFieldsRecord& r, OrderSkipFieldList kind) {
    switch (kind) {
    case OrderSkipFieldList::measurementValue: return r.measurementValue;
    case OrderSkipFieldList::price: return r.price;
    case OrderSkipFieldList::archive: return r.archive;
    case OrderSkipFieldList::sellerAccessToShop: return r.sellerAccessToShop;
    case OrderSkipFieldList::deletedUser: return r.deletedUser;
    case OrderSkipFieldList::deletedCompanyPaymentType: return r.deletedCompanyPaymentType;
    }
    // Reached only for a value outside the enumerators above; kSkipLists holds none. A new kind
    // needs its own case, or it would share the measurementValue list.
    return r.measurementValue;
}
// Reuses the switch above instead of repeating it. The cast only takes off the const added in this
// call, since `r` comes in as non-const.
OptTexts& skipListOf(OrderSkipFieldsRecord& r, OrderSkipFieldList kind) {
    return const_cast<OptTexts&>(skipListOf(static_cast<const OrderSkipFieldsRecord&>(r), kind));
}
// The order matters: skipFieldsOf pairs these entries by index with its array of flags, and its
// loop runs over six of them. Adding or moving a kind means changing both places.
constexpr OrderSkipFieldList kSkipLists[] = {OrderSkipFieldList::measurementValue, OrderSkipFieldList::price,
                                             OrderSkipFieldList::archive, OrderSkipFieldList::sellerAccessToShop,
                                             OrderSkipFieldList::deletedUser, OrderSkipFieldList::deletedCompanyPaymentType};
}  // namespace

// Stores which lists were present in one row and their values in rows of another list. A price
// list that is present but empty sets its flag and adds no values, so it reads back as an empty
// list and not as absent.
void OrderRows::addSkipFields(const QString& orderId, const std::optional<OrderSkipFieldsRecord>& record) {
    if (!record) return;
    const auto& r = *record;
    skipFields.push_back(OrderSkipFieldsTableData{orderId, r.deletedCustomer, r.finishedDraft, r.measurementValue.has_value(),
                                                  r.price.has_value(), r.archive.has_value(), r.sellerAccessToShop.has_value(),
                                                  r.deletedUser.has_value(), r.deletedCompanyPaymentType.has_value()});
    for (auto kind : kSkipLists) {
        // A repeated value within one list is stored once, while the same value may occur under
        // several kinds, as the kind is part of the row.
        for (const auto& v : keepFirstPerKey(orEmpty(skipListOf(r, kind)), textKey)) {
            skipFieldValues.push_back(OrderSkipFieldValueTableData{orderId, kind, v});
        }
    }
}

// One customer row per order; its presence is what marks the customer as present, even if its
// columns are all null.
void OrderRows::addCustomer(const QString& orderId, const std::optional<OrderCustomerRecord>& customer) {
    if (!customer) return;
    const auto& c = *customer;
    customers.push_back(OrderCustomerTableData{orderId, c.firstName, c.lastName, c.name, c.customerType, c.balance});
    // The customer row has no flag for the phone list, so a present but empty list reads back as
    // absent.
    for (const auto& phone : keepFirstPerKey(orEmpty(c.phoneNumbers), textKey)) {
        customerPhoneNumbers.push_back(OrderCustomerPhoneNumberTableData{orderId, phone});
    }
}

// Stores one line with its sellers, marking codes and product. `itemId` is the key claimed in
// addOrder, which may differ from i.id, and it goes into each row under the line.
void OrderRows::addItem(const QString& orderId, const QString& itemId, const OrderItemRecord& i) {
    // The last value records whether the marking code list was present, so that itemOf can tell an
    // empty list from none.
    items.push_back(OrderItemTableData{orderId, itemId, i.productId, i.productTypeId, i.productVariantId, i.name, i.sku, i.barcode,
                                       i.retailPrice, i.supplyPrice, i.totalPrice, i.price, i.salePrice, i.roundingPrice, i.discountUnit,
                                       i.discountAmount, i.discountPercent, i.discountValue, i.measurementValue,
                                       i.returnedMeasurementValue, i.measurementType, i.sequenceNumber, i.isReturned,
                                       i.hasManualDiscount, i.promoId, i.usedWholesalePrice, i.returnDaysWithDiscount, i.freePrice,
                                       i.markingCodes.has_value()});
    // One credit per seller id on a line. The roles below are keyed by that id, so a second credit
    // of the same seller would share its roles.
    for (const auto& credit : keepFirstPerKey(orEmpty(i.sellers), [](const OrderSellersRecord& c) { return c.sellerId; })) {
        const auto& seller = credit.seller;
        itemSellers.push_back(OrderItemSellerTableData{orderId, itemId, credit.id, credit.sellerId, fieldOf(seller, &OrderSellerRecord::name),
                                                       fieldOf(seller, &OrderSellerRecord::firstName),
                                                       fieldOf(seller, &OrderSellerRecord::lastName),
                                                       fieldOf(seller, &OrderSellerRecord::phoneNumber)});
        // Roles live inside the nested seller record, so a credit without one adds no role rows.
        if (seller) {
            for (const auto& role : keepFirstPerKey(orEmpty(seller->roles), textKey)) {
                itemSellerRoles.push_back(OrderItemSellerRoleTableData{orderId, itemId, credit.sellerId, role});
            }
        }
    }
    for (const auto& code : keepFirstPerKey(orEmpty(i.markingCodes), textKey)) {
        itemMarkingCodes.push_back(OrderItemMarkingCodeTableData{orderId, itemId, code});
    }
    // Unlike the marking codes, this list has no flag on the line: empty and absent both store
    // nothing and read back as absent.
    for (const auto& info : keepFirstPerKey(orEmpty(i.markingCodeInfos), [](const OrderMarkingCodeInfoRecord& m) { return m.markingCode; })) {
        itemMarkingCodeInfos.push_back(OrderItemMarkingCodeInfoTableData{orderId, itemId, info.markingCode, info.returnedByOrderId});
    }
    if (i.product) addProduct(orderId, itemId, *i.product);
}

// Stores the product as it was recorded on this order line, keyed by order and line. Two lines
// with the same product each get their own product, price and stock rows.
void OrderRows::addProduct(const QString& orderId, const QString& itemId, const OrderProductRecord& p) {
    // The unit is flattened into the product row without a flag, so a unit whose fields are all
    // null reads back as no unit.
    const auto& u = p.measurementUnit;
    itemProducts.push_back(OrderItemProductTableData{
        orderId, itemId, p.id, p.name, p.baseName, p.barcode, p.sku, p.categoryName, p.brandName, p.categoryId, p.brandId, p.mainImageUrl,
        p.mainImage, p.retailPrice, p.supplyPrice, p.productTypeId, p.freePrice, p.amount, p.giftCardId, p.giftCardUseType, p.status,
        p.isMarked, fieldOf(u, &OrderMeasurementUnitRecord::id), fieldOf(u, &OrderMeasurementUnitRecord::name),
        fieldOf(u, &OrderMeasurementUnitRecord::companyId), fieldOf(u, &OrderMeasurementUnitRecord::shortName),
        fieldOf(u, &OrderMeasurementUnitRecord::precision), fieldOf(u, &OrderMeasurementUnitRecord::isDefault)});
    for (const auto& v : keepFirstPerKey(orEmpty(p.shopMeasurementValues), [](const OrderShopMeasurementValueRecord& v) { return v.shopId; })) {
        // The shop id comes third in the record but directly after the keys in the row. productOf
        // puts it back in its place, so the two lists of values differ on purpose.
        itemProductShopStocks.push_back(OrderItemProductShopStockTableData{
            orderId, itemId, v.shopId, v.smallLeftMeasurementValue, v.hasTrigger, v.totalMeasurementValue, v.totalMinSupplyPrice,
            v.totalMaxSupplyPrice, v.totalSupplySum, v.totalActiveMeasurementValue, v.totalActiveMinSupplyPrice, v.totalActiveMaxSupplyPrice,
            v.totalActiveSupplySum, v.totalInactiveMeasurementValue, v.totalInactiveSupplySum, v.totalSoldMeasurementValue,
            v.totalImportedMeasurementValue, v.totalTransferArrivedMeasurementValue, v.totalTransferedMeasurementValue,
            v.totalInTransferMeasurementValue, v.totalInTransferSupplySum, v.totalWrittenOffMeasurementValue,
            v.importStartedMeasurementValue, v.isSmallLeft, v.totalRetailSum, v.totalActiveRetailSum, v.totalInactiveRetailSum});
    }
    // A shop price may lack its shop id, hence the other filter. On the read side a null shop id
    // is a key value of its own, so the rows under such a price still find it.
    for (const auto& price : keepFirstPerKeyOrMissing(orEmpty(p.shopPrices), [](const OrderShopPriceRecord& s) { return s.shopId; })) {
        addShopPrice(orderId, itemId, price);
    }
    for (const auto& sp : keepFirstPerKey(orEmpty(p.setProducts), [](const OrderSetProductRecord& s) { return s.productId; })) {
        itemProductSetProducts.push_back(OrderItemProductSetProductTableData{orderId, itemId, sp.productId, sp.measurementValue, sp.imageUrl});
    }
    for (const auto& cf : keepFirstPerKey(orEmpty(p.customFields), [](const OrderCustomFieldRecord& c) { return c.customFieldId; })) {
        itemProductCustomFields.push_back(OrderItemProductCustomFieldTableData{orderId, itemId, cf.customFieldId, cf.customFieldName,
                                                                               cf.customFieldSystemName, cf.customFieldValue, cf.fromParent});
    }
}

// Stores one shop's price with its currency prices and promos. They carry the order, line and shop
// id of the price, the same three columns shopPriceOf looks them up by.
void OrderRows::addShopPrice(const QString& orderId, const QString& itemId, const OrderShopPriceRecord& p) {
    itemProductShopPrices.push_back(OrderItemProductShopPriceTableData{orderId, itemId, p.shopId, p.retailPrice, p.retailCurrency,
                                                                       p.supplyCurrency, p.minSupplyPrice, p.maxSupplyPrice, p.supplyPrice,
                                                                       p.wholesalePrice, p.minPrice, p.maxPrice, p.fromSupplyPrice,
                                                                       p.promoPrice});
    for (const auto& c : keepFirstPerKey(orEmpty(p.currencyPrices), [](const OrderCurrencyPriceRecord& c) { return c.currency; })) {
        itemProductCurrencyPrices.push_back(OrderItemProductCurrencyPriceTableData{orderId, itemId, p.shopId, c.currency, c.retailPrice,
                                                                                   c.minSupplyPrice, c.maxSupplyPrice, c.supplyPrice,
                                                                                   c.wholesalePrice, c.minPrice, c.maxPrice});
    }
    for (const auto& promo : keepFirstPerKeyOrMissing(orEmpty(p.promos), [](const OrderProductPromoRecord& r) { return r.id; })) {
        itemProductPromos.push_back(OrderItemProductPromoTableData{orderId, itemId, p.shopId, promo.id, promo.externalId, promo.name,
                                                                   promo.discountValue, promo.discountType});
        for (const auto& shop : keepFirstPerKey(orEmpty(promo.shopIds), textKey)) {
            // Two shop ids stand in this row: p.shopId says whose price the promo hangs under,
            // `shop` is one of the shops the promo lists. With a price of shop 1 and a promo
            // listing shops 1 and 2, the rows are (1, 1) and (1, 2).
            itemProductPromoShops.push_back(OrderItemProductPromoShopTableData{orderId, itemId, p.shopId, promo.id, shop});
        }
    }
}

// Stores a payment under its claimed key. The company payment type id stays in the payment row, so
// it is kept even if the nested type record is absent.
void OrderRows::addPayment(const QString& orderId, const QString& paymentId, const OrderPaymentRecord& p) {
    payments.push_back(OrderPaymentTableData{orderId, paymentId, p.companyPaymentTypeId, p.paidAmount, p.returnedAmount, p.giftCardId,
                                             p.isCertificate, p.isVoucher});
    if (!p.companyPaymentType) return;
    const auto& t = *p.companyPaymentType;
    // The general payment type inside the record is reduced to id and name without a flag; with
    // both null it reads back as absent.
    paymentCompanyPaymentTypes.push_back(OrderPaymentCompanyPaymentTypeTableData{
        orderId, paymentId, t.id, t.companyId, t.token, t.name, t.isCashPaymentType, t.sequence, t.dontShowInMakePayment, t.paymentTypeId,
        fieldOf(t.paymentType, &OrderPaymentTypeRecord::id), fieldOf(t.paymentType, &OrderPaymentTypeRecord::name)});
}

// ---------------------------------------------------------------- read side

namespace {

// Keys of several columns; a null part is a value of its own.
inline void keyPart(QString& k, const QString& v) {
    // Text starts with v and ends with the separator 0x1f, so the parts (ab, c) and (a, bc) give
    // different keys.
    k += QLatin1Char('v');
    k += v;
    k += QChar(0x1f);
}
inline void keyPart(QString& k, const std::optional<QString>& v) {
    // Null is written as n where text starts with v, so it cannot be mistaken for an empty string:
    // keyOf(a, null) ends in n and the separator, keyOf(a, empty) in v and the separator.
    if (v) keyPart(k, *v);
    else k += QStringLiteral("n\x1f");
}
inline void keyPart(QString& k, OrderDebtKind v) { k += v == OrderDebtKind::debt ? QStringLiteral("d\x1f") : QStringLiteral("p\x1f"); }
inline void keyPart(QString& k, OrderSkipFieldList v) {
    // One character per list kind, counted up from the digit 0. The key lives only in memory
    // during assemble, so it is not tied to anything stored.
    k += QChar(u'0' + int(v));
    k += QChar(0x1f);
}
// Joins the parts from left to right, so lookups must pass the same columns in the same order as
// the grouping did. The keyPart overloads have to stand above this template, because for QString
// arguments the lookup at instantiation does not search this namespace.
template <class... P>
QString keyOf(const P&... parts) {
    QString k;
    (keyPart(k, parts), ...);
    return k;
}

// Child rows by key, as pointers into the row lists of an OrderRows. Nothing is copied or owned,
// so those lists must stay alive and unchanged while a Grouping or an Index is in use.
template <class Row>
using Grouping = QHash<QString, QList<const Row*>>;
template <class Row>
using Index = QHash<QString, const Row*>;

// Collects the rows that share a key. Rows in a group keep the order of the source list, which is
// how lines, payments and the other lists come back in stored order; the hash itself has no order.
template <class Row, class KeyFn>
Grouping<Row> groupBy(const QList<Row>& rows, KeyFn key) {
    Grouping<Row> out;
    for (const auto& r : rows) out[key(r)].push_back(&r);
    return out;
}
// For tables with one row per key. If a key did occur twice, insert would replace the earlier
// pointer and the last row would win.
template <class Row, class KeyFn>
Index<Row> indexBy(const QList<Row>& rows, KeyFn key) {
    Index<Row> out;
    for (const auto& r : rows) out.insert(key(r), &r);
    return out;
}

// Converts the group under `key` into a list, or gives nullopt if there is none. A list stored
// without a flag therefore comes back absent when it was empty; where that difference counts, the
// caller checks the flag and builds the list itself.
template <class Row, class Conv>
auto listOrNull(const Grouping<Row>& g, const QString& key, Conv conv) -> std::optional<QList<std::invoke_result_t<Conv&, const Row&>>> {
    auto it = g.constFind(key);
    if (it == g.constEnd() || it->isEmpty()) return std::nullopt;
    QList<std::invoke_result_t<Conv&, const Row&>> out;
    out.reserve(it->size());
    for (const Row* r : *it) out.push_back(conv(*r));
    return out;
}

// Holds the child rows of an OrderRows indexed by their parent's key and builds snapshots from
// them. The indexes are made once, in one pass per list, so building many orders takes a lookup
// per parent instead of a scan over all rows.
struct Assembler {
    // Must stay the first member: the initialisers below read it, and members are initialised in
    // the order of declaration.
    const OrderRows& rows;
    Index<OrderCustomerTableData> customerByOrder = indexBy(rows.customers, [](const auto& r) { return keyOf(r.orderId); });
    Grouping<OrderCustomerPhoneNumberTableData> phonesByOrder = groupBy(rows.customerPhoneNumbers, [](const auto& r) { return keyOf(r.orderId); });
    Index<OrderUserTableData> userByOrder = indexBy(rows.users, [](const auto& r) { return keyOf(r.orderId); });
    // Keyed by order and kind, since an order may have two debt rows.
    Index<OrderDebtTableData> debtByKind = indexBy(rows.debts, [](const auto& r) { return keyOf(r.orderId, r.kind); });
    Grouping<OrderDebtPaymentTableData> debtPaymentsByOrder = groupBy(rows.debtPayments, [](const auto& r) { return keyOf(r.orderId); });
    Index<OrderSkipFieldsTableData> skipFieldsByOrder = indexBy(rows.skipFields, [](const auto& r) { return keyOf(r.orderId); });
    Grouping<OrderSkipFieldValueTableData> skipValuesByList = groupBy(rows.skipFieldValues, [](const auto& r) { return keyOf(r.orderId, r.field); });
    Grouping<OrderPromoCodeTableData> promoCodesByOrder = groupBy(rows.promoCodes, [](const auto& r) { return keyOf(r.orderId); });
    Grouping<OrderItemTableData> itemsByOrder = groupBy(rows.items, [](const auto& r) { return keyOf(r.orderId); });
    Grouping<OrderItemSellerTableData> sellersByLine = groupBy(rows.itemSellers, [](const auto& r) { return keyOf(r.orderId, r.itemId); });
    Grouping<OrderItemSellerRoleTableData> rolesByCredit =
        groupBy(rows.itemSellerRoles, [](const auto& r) { return keyOf(r.orderId, r.itemId, r.sellerId); });
    Grouping<OrderItemMarkingCodeTableData> markingCodesByLine = groupBy(rows.itemMarkingCodes, [](const auto& r) { return keyOf(r.orderId, r.itemId); });
    Grouping<OrderItemMarkingCodeInfoTableData> markingInfosByLine =
        groupBy(rows.itemMarkingCodeInfos, [](const auto& r) { return keyOf(r.orderId, r.itemId); });
    Index<OrderItemProductTableData> productByLine = indexBy(rows.itemProducts, [](const auto& r) { return keyOf(r.orderId, r.itemId); });
    Grouping<OrderItemProductShopStockTableData> shopStocksByLine =
        groupBy(rows.itemProductShopStocks, [](const auto& r) { return keyOf(r.orderId, r.itemId); });
    Grouping<OrderItemProductShopPriceTableData> shopPricesByLine =
        groupBy(rows.itemProductShopPrices, [](const auto& r) { return keyOf(r.orderId, r.itemId); });
    // The shop id is part of the key because one line can have prices for several shops, each with
    // its own currency prices. The promos below are grouped the same way.
    Grouping<OrderItemProductCurrencyPriceTableData> currencyPricesByPrice =
        groupBy(rows.itemProductCurrencyPrices, [](const auto& r) { return keyOf(r.orderId, r.itemId, r.shopId); });
    Grouping<OrderItemProductPromoTableData> promosByPrice =
        groupBy(rows.itemProductPromos, [](const auto& r) { return keyOf(r.orderId, r.itemId, r.shopId); });
    // Four parts are needed: the same promo may stand under the prices of several shops, and each
    // keeps its own list of shops.
    Grouping<OrderItemProductPromoShopTableData> promoShopsByPromo =
        groupBy(rows.itemProductPromoShops, [](const auto& r) { return keyOf(r.orderId, r.itemId, r.shopId, r.promoId); });
    Grouping<OrderItemProductSetProductTableData> setProductsByLine =
        groupBy(rows.itemProductSetProducts, [](const auto& r) { return keyOf(r.orderId, r.itemId); });
    Grouping<OrderItemProductCustomFieldTableData> customFieldsByLine =
        groupBy(rows.itemProductCustomFields, [](const auto& r) { return keyOf(r.orderId, r.itemId); });
    Grouping<OrderPaymentTableData> paymentsByOrder = groupBy(rows.payments, [](const auto& r) { return keyOf(r.orderId); });
    Index<OrderPaymentCompanyPaymentTypeTableData> paymentTypeByPayment =
        indexBy(rows.paymentCompanyPaymentTypes, [](const auto& r) { return keyOf(r.orderId, r.paymentId); });

    template <class Row>
    static const Row* find(const Index<Row>& index, const QString& key) {
        return index.value(key, nullptr);
    }

    // Builds one order from its row and pulls in the nested records by key. It is the reverse of
    // orderRowOf and the add functions, so a field added to one side needs its partner here.
    OrderSnapshot snapshotOf(const OrderTableData& r) const {
        OrderSnapshot s;
        // An encoded key, not the plain id. customerOf takes this key, while debtOf and
        // skipFieldsOf take r.id and encode it themselves; passing `oid` to them would encode it
        // twice and find nothing.
        const QString oid = keyOf(r.id);
        s.id = r.id;
        s.serverConfirmedAtMs = r.serverConfirmedAtMs;
        s.createdOffline = r.createdOffline;
        s.localRevision = r.localRevision;
        s.parentId = r.parentId;
        s.companyId = r.companyId;
        s.orderNumber = r.orderNumber;
        s.orderStatus = r.orderStatus;
        // orderRowOf fills this column exactly when there is a detail, so it serves as the
        // presence mark.
        if (r.detailOrderId) s.orderDetail = detailOf(r);
        s.orderType = r.orderType;
        s.createdAt = r.createdAt;
        s.createdAtUtc = r.createdAtUtc;
        s.futureTime = r.futureTime;
        s.debt = debtOf(r.id, OrderDebtKind::debt);
        s.parentOrderDebt = debtOf(r.id, OrderDebtKind::parentOrderDebt);
        s.deleted = r.deleted;
        s.webkassaLogQty = r.webkassaLogQty;
        s.eposLogQty = r.eposLogQty;
        s.finishedAt = r.finishedAt;
        s.displayFinishedAt = r.displayFinishedAt;
        s.soldAt = r.soldAt;
        s.soldAtUtc = r.soldAtUtc;
        s.displaySoldAt = r.displaySoldAt;
        s.parkStatus = r.parkStatus;
        s.exchangeDisabled = r.exchangeDisabled;
        s.isPaid = r.isPaid;
        s.syncError = r.syncError;
        s.errorType = r.errorType;
        s.forceEdit = r.forceEdit;
        s.skipFields = skipFieldsOf(r.id);
        s.debtPayments = listOrNull(debtPaymentsByOrder, oid, [](const OrderDebtPaymentTableData& p) { return OrderDebtPaymentRecord{p.paymentId, p.amount}; });
        // Goes by the flag and not by the columns, which may all be null in a record that was
        // present.
        if (r.hasEposInfo) s.eposInfo = OrderEposInfoRecord{r.eposQrCodeUrl, r.eposFiscalSign, r.eposTerminalId, r.eposReceiptSeq, r.eposDateTime};
        return s;
    }

    // Rebuilds the detail from the columns of the order row and from the child rows. Call it only
    // for a row with a detail, as it makes a record in any case.
    OrderDetailRecord detailOf(const OrderTableData& r) const {
        const QString oid = keyOf(r.id);
        OrderDetailRecord d;
        d.id = r.detailId;
        d.orderId = r.detailOrderId;
        d.customerId = r.customerId;
        d.customer = customerOf(oid);
        d.userId = r.userId;
        if (const auto* u = find(userByOrder, oid)) d.user = OrderUserRecord{u->userId, u->name, u->firstName, u->lastName, u->phoneNumber};
        d.cashboxName = r.cashboxName;
        d.cashboxId = r.cashboxId;
        d.cashboxHistoryId = r.cashboxHistoryId;
        d.shiftId = r.shiftId;
        d.shopId = r.shopId;
        // With no flag stored, the shop counts as present if either of its two columns is set.
        if (r.shopRefId || r.shopRefName) d.shop = OrderShopRecord{r.shopRefId, r.shopRefName};
        d.totalPrice = r.totalPrice;
        d.discountValue = r.discountValue;
        d.discountUnit = r.discountUnit;
        d.hasDiscount = r.hasDiscount;
        d.totalProductsMeasurementValue = r.totalProductsMeasurementValue;
        d.totalSetsMeasurementValue = r.totalSetsMeasurementValue;
        d.totalServicesMeasurementValue = r.totalServicesMeasurementValue;
        d.totalReturnedMeasurementValue = r.totalReturnedMeasurementValue;
        d.versionNumber = r.versionNumber;
        d.comment = r.comment;
        d.createdAt = r.detailCreatedAt;
        // The line list is set even when there are no rows, as is the payment list below. A detail
        // without lines therefore reads back with an empty list, also where the snapshot had none.
        QList<OrderItemRecord> lines;
        for (const auto* line : itemsByOrder.value(oid)) lines.push_back(itemOf(*line));
        d.orderItems = std::move(lines);
        QList<OrderPaymentRecord> pays;
        for (const auto* p : paymentsByOrder.value(oid)) pays.push_back(paymentOf(*p));
        d.orderPayments = std::move(pays);
        d.withCashback = r.withCashback;
        d.returnedCashback = r.returnedCashback;
        d.loyaltyBalanceIncome = r.loyaltyBalanceIncome;
        d.loyaltyBalanceOutcome = r.loyaltyBalanceOutcome;
        d.loyaltyPayment = r.loyaltyPayment;
        d.notLoyaltyPayment = r.notLoyaltyPayment;
        d.giftCardPayment = r.giftCardPayment;
        d.isAuthorized = r.isAuthorized;
        d.hasCertificate = r.hasCertificate;
        d.hasVoucher = r.hasVoucher;
        d.promoCodes = listOrNull(promoCodesByOrder, oid, [](const OrderPromoCodeTableData& p) { return p.promoCode; });
        d.withoutCashback = r.withoutCashback;
        d.userHasAuthRole = r.userHasAuthRole;
        d.chequeId = r.chequeId;
        return d;
    }

    // `oid` is the encoded order key from keyOf; the customer and phone indexes share it.
    std::optional<OrderCustomerRecord> customerOf(const QString& oid) const {
        const auto* c = find(customerByOrder, oid);
        if (!c) return std::nullopt;
        return OrderCustomerRecord{c->firstName, c->lastName, c->name, c->customerType,
                                   listOrNull(phonesByOrder, oid, [](const OrderCustomerPhoneNumberTableData& p) { return p.phoneNumber; }),
                                   c->balance};
    }

    // Takes the plain order id and adds the kind to the key. A missing row means the order has no
    // debt of that kind.
    std::optional<OrderDebtRecord> debtOf(const QString& orderId, OrderDebtKind kind) const {
        const auto* d = find(debtByKind, keyOf(orderId, kind));
        if (!d) return std::nullopt;
        std::optional<OrderCreatedByRecord> by;
        if (d->hasCreatedBy) by = OrderCreatedByRecord{d->createdById, d->createdByName, d->createdByFirstName, d->createdByLastName};
        return OrderDebtRecord{d->debtId, d->debtOrderId, d->orderNumber, d->externalId, d->amount, d->comment, d->repaymentDate, by,
                               d->createdAt, d->status, d->paidAmount, d->updatedAt, d->createdAtTz, d->repaymentAtTz};
    }

    // Without the row the whole record is absent; with it, each list comes back according to its
    // own flag.
    std::optional<OrderSkipFieldsRecord> skipFieldsOf(const QString& orderId) const {
        const auto* r = find(skipFieldsByOrder, keyOf(orderId));
        if (!r) return std::nullopt;
        OrderSkipFieldsRecord out;
        out.deletedCustomer = r->deletedCustomer;
        out.finishedDraft = r->finishedDraft;
        // Must follow the order of kSkipLists, as the loop pairs the two by index. A swap here
        // would fill one list under the flag of another without an error.
        const bool flags[] = {r->hasMeasurementValue, r->hasPrice, r->hasArchive, r->hasSellerAccessToShop, r->hasDeletedUser,
                              r->hasDeletedCompanyPaymentType};
        for (int i = 0; i < 6; ++i) {
            if (!flags[i]) continue;
            QList<QString> values;
            for (const auto* v : skipValuesByList.value(keyOf(orderId, kSkipLists[i]))) values.push_back(v->value);
            // Assigns through the non-const overload. The list is set even if no values were
            // found, so a raised flag with no value rows gives an empty list and a lowered one
            // leaves it absent.
            skipListOf(out, kSkipLists[i]) = std::move(values);
        }
        return out;
    }

    // Builds a payment and, if a type row exists under the same order and payment key, its nested
    // company payment type.
    OrderPaymentRecord paymentOf(const OrderPaymentTableData& p) const {
        std::optional<OrderCompanyPaymentTypeRecord> type;
        if (const auto* t = find(paymentTypeByPayment, keyOf(p.orderId, p.paymentId))) {
            std::optional<OrderPaymentTypeRecord> general;
            // The general type has no flag of its own; either column being set makes it present.
            if (t->paymentTypeRefId || t->paymentTypeRefName) general = OrderPaymentTypeRecord{t->paymentTypeRefId, t->paymentTypeRefName};
            type = OrderCompanyPaymentTypeRecord{t->companyPaymentTypeId, t->companyId, general, t->token, t->name, t->isCashPaymentType,
                                                 t->sequence, t->dontShowInMakePayment, t->paymentTypeId};
        }
        return OrderPaymentRecord{p.paymentId, p.companyPaymentTypeId, type, p.paidAmount, p.returnedAmount, p.giftCardId, p.isCertificate,
                                  p.isVoucher};
    }

    // Builds one line with its nested records, found by the pair of order and line key.
    OrderItemRecord itemOf(const OrderItemTableData& r) const {
        const QString line = keyOf(r.orderId, r.itemId);
        OrderItemRecord i;
        // This is the claimed key, so a line that came without an id, or with a repeated one,
        // reads back with its computed id. Writing the snapshot again then keeps that id.
        i.id = r.itemId;
        i.sellers = listOrNull(sellersByLine, line, [this](const OrderItemSellerTableData& s) { return creditOf(s); });
        i.product = productOf(line);
        i.productId = r.productId;
        i.productTypeId = r.productTypeId;
        i.productVariantId = r.productVariantId;
        i.name = r.name;
        i.sku = r.sku;
        i.barcode = r.barcode;
        i.retailPrice = r.retailPrice;
        i.supplyPrice = r.supplyPrice;
        i.totalPrice = r.totalPrice;
        i.price = r.price;
        i.salePrice = r.salePrice;
        i.roundingPrice = r.roundingPrice;
        i.discountUnit = r.discountUnit;
        i.discountAmount = r.discountAmount;
        i.discountPercent = r.discountPercent;
        i.discountValue = r.discountValue;
        i.measurementValue = r.measurementValue;
        i.returnedMeasurementValue = r.returnedMeasurementValue;
        i.measurementType = r.measurementType;
        i.sequenceNumber = r.sequenceNumber;
        i.isReturned = r.isReturned;
        i.hasManualDiscount = r.hasManualDiscount;
        i.promoId = r.promoId;
        i.usedWholesalePrice = r.usedWholesalePrice;
        i.returnDaysWithDiscount = r.returnDaysWithDiscount;
        i.freePrice = r.freePrice;
        // Built by hand and not with listOrNull, because the flag can say that an empty list was
        // present.
        if (r.hasMarkingCodes) {
            QList<QString> codes;
            for (const auto* c : markingCodesByLine.value(line)) codes.push_back(c->markingCode);
            i.markingCodes = std::move(codes);
        }
        i.markingCodeInfos = listOrNull(markingInfosByLine, line, [](const OrderItemMarkingCodeInfoTableData& m) {
            return OrderMarkingCodeInfoRecord{m.markingCode, m.returnedByOrderId};
        });
        return i;
    }

    // Rebuilds one seller credit, with the seller and the roles nested in it.
    OrderSellersRecord creditOf(const OrderItemSellerTableData& s) const {
        OrderSellersRecord out{s.sellerRowId, s.sellerId, std::nullopt};
        // The seller record is made whenever the credit has a seller id, even if its name columns
        // are all null, so a credit stored with an id but no seller record comes back with an
        // empty one.
        if (s.sellerId) {
            out.seller = OrderSellerRecord{s.sellerName, s.sellerFirstName, s.sellerLastName, s.sellerPhoneNumber,
                                           listOrNull(rolesByCredit, keyOf(s.orderId, s.itemId, s.sellerId),
                                                      [](const OrderItemSellerRoleTableData& r) { return r.role; })};
        }
        return out;
    }

    // `line` is the encoded key of order and line, not the line id. A line without a product row
    // has no product.
    std::optional<OrderProductRecord> productOf(const QString& line) const {
        const auto* r = find(productByLine, line);
        if (!r) return std::nullopt;
        OrderProductRecord p;
        p.id = r->productId;
        p.name = r->name;
        p.baseName = r->baseName;
        p.barcode = r->barcode;
        p.sku = r->sku;
        p.categoryName = r->categoryName;
        p.brandName = r->brandName;
        p.categoryId = r->categoryId;
        p.brandId = r->brandId;
        p.mainImageUrl = r->mainImageUrl;
        p.mainImage = r->mainImage;
        p.retailPrice = r->retailPrice;
        p.supplyPrice = r->supplyPrice;
        // Any single column set makes the unit present. Testing only the id would lose a unit that
        // was stored with just a name.
        if (r->measurementUnitId || r->measurementUnitName || r->measurementUnitCompanyId || r->measurementUnitShortName ||
            r->measurementUnitPrecision || r->measurementUnitIsDefault) {
            p.measurementUnit = OrderMeasurementUnitRecord{r->measurementUnitId, r->measurementUnitName, r->measurementUnitCompanyId,
                                                           r->measurementUnitShortName, r->measurementUnitPrecision,
                                                           r->measurementUnitIsDefault};
        }
        p.productTypeId = r->productTypeId;
        p.shopMeasurementValues = listOrNull(shopStocksByLine, line, [](const OrderItemProductShopStockTableData& v) {
            return OrderShopMeasurementValueRecord{
                v.smallLeftMeasurementValue, v.hasTrigger, v.shopId, v.totalMeasurementValue, v.totalMinSupplyPrice, v.totalMaxSupplyPrice,
                v.totalSupplySum, v.totalActiveMeasurementValue, v.totalActiveMinSupplyPrice, v.totalActiveMaxSupplyPrice,
                v.totalActiveSupplySum, v.totalInactiveMeasurementValue, v.totalInactiveSupplySum, v.totalSoldMeasurementValue,
                v.totalImportedMeasurementValue, v.totalTransferArrivedMeasurementValue, v.totalTransferedMeasurementValue,
                v.totalInTransferMeasurementValue, v.totalInTransferSupplySum, v.totalWrittenOffMeasurementValue,
                v.importStartedMeasurementValue, v.isSmallLeft, v.totalRetailSum, v.totalActiveRetailSum, v.totalInactiveRetailSum};
        });
        p.shopPrices = listOrNull(shopPricesByLine, line, [this](const OrderItemProductShopPriceTableData& s) { return shopPriceOf(s); });
        p.freePrice = r->freePrice;
        p.amount = r->amount;
        p.giftCardId = r->giftCardId;
        p.giftCardUseType = r->giftCardUseType;
        p.status = r->status;
        p.setProducts = listOrNull(setProductsByLine, line, [](const OrderItemProductSetProductTableData& s) {
            return OrderSetProductRecord{s.productId, s.measurementValue, s.imageUrl};
        });
        p.customFields = listOrNull(customFieldsByLine, line, [](const OrderItemProductCustomFieldTableData& c) {
            return OrderCustomFieldRecord{c.customFieldName, c.customFieldSystemName, c.customFieldId, c.customFieldValue, c.fromParent};
        });
        p.isMarked = r->isMarked;
        return p;
    }

    // Rebuilds one shop price with its currency prices and promos. The values follow the record's
    // field order, which puts the currency prices before promoPrice and the promos last.
    OrderShopPriceRecord shopPriceOf(const OrderItemProductShopPriceTableData& s) const {
        // Null shop ids take part as well: a price without a shop finds the rows stored with a
        // null shop id and not those of another shop.
        const QString key = keyOf(s.orderId, s.itemId, s.shopId);
        return OrderShopPriceRecord{
            s.shopId, s.retailPrice, s.retailCurrency, s.supplyCurrency, s.minSupplyPrice, s.maxSupplyPrice, s.supplyPrice,
            s.wholesalePrice, s.minPrice, s.maxPrice, s.fromSupplyPrice,
            listOrNull(currencyPricesByPrice, key,
                       [](const OrderItemProductCurrencyPriceTableData& c) {
                           return OrderCurrencyPriceRecord{c.currency, c.retailPrice, c.minSupplyPrice, c.maxSupplyPrice, c.supplyPrice,
                                                           c.wholesalePrice, c.minPrice, c.maxPrice};
                       }),
            s.promoPrice,
            listOrNull(promosByPrice, key, [this](const OrderItemProductPromoTableData& p) {
                // The shops need the longer key with the promo id; with the three-part `key` the
                // lookup would find nothing.
                return OrderProductPromoRecord{p.promoId, p.externalId, p.name, p.discountValue, p.discountType,
                                               listOrNull(promoShopsByPromo, keyOf(p.orderId, p.itemId, p.shopId, p.promoId),
                                                          [](const OrderItemProductPromoShopTableData& r) { return r.promoShopId; })};
            })};
    }
};

}  // namespace

// Turns the loaded rows back into snapshots, one per order row and in the same order. Child rows
// without a matching order row are passed over without an error.
QList<OrderSnapshot> OrderRows::assemble() const {
    QList<OrderSnapshot> out;
    // Without order rows there is nothing to attach children to, so building the indexes is
    // spared.
    if (orders.isEmpty()) return out;
    // The indexes point into this object's lists and end with the function. The snapshots hold
    // values of their own and can outlive both.
    const Assembler a{*this};
    out.reserve(orders.size());
    for (const auto& row : orders) out.push_back(a.snapshotOf(row));
    return out;
}

}  // namespace tovix
