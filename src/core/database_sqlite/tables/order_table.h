/*
 * Maps an order to one wide row of 70 columns, split over two structs: 35 members in the base and
 * 35 in the struct derived from it. The table type lists them all in one tuple, base members
 * first, and readers and writers work with the derived struct. No column here is a foreign key, so
 * the ids of parents, customers, users and shops may name rows that are not stored. The child
 * tables point the other way, at id, which makes this row the one to write first. A new field
 * needs a member, an entry in the value macro and a column.
 */
#pragma once

// One row per order this device knows: the head as the server has it, the detail laid out flat,
// the fiscal receipt data behind has_epos_info, and the bookkeeping of offline work. Lists and
// nested people live in the child tables that reference orders (id).

#include "core/database_sqlite/table.h"

namespace tovix {

// The first 35 columns; the row describes the rest on top.
struct OrderTableDataHead {
    // Child rows reference this with a cascade. In SQLite, INSERT OR REPLACE deletes the
    // conflicting row before inserting, so with foreign keys enforced, replacing an order that way
    // also removes its children; they have to be written again, or the order changed with an
    // update or upsert.
    QString id;
    // An integer, while the created, finished and sold times below are text. SQLite sorts an
    // integer before a date text whatever the moments are, so convert before comparing the two
    // kinds in SQL.
    std::optional<qint64> serverConfirmedAtMs;
    // This flag, localRevision and hasEposInfo are plain values without initialisers. Build the
    // row with braces, or set them, before reading or storing it.
    bool createdOffline;
    qint64 localRevision;
    // Not declared as a foreign key: deleting the parent order leaves this row and its parentId in
    // place, so a lookup of the parent may find nothing.
    std::optional<QString> parentId;
    std::optional<QString> companyId;
    std::optional<QString> orderNumber;
    // A separate column that the schema does not derive from order_number. Code that changes the
    // number has to write both, or a search on one and a display of the other disagree. The same
    // goes for the customer and user name columns ending in _lower.
    std::optional<QString> orderNumberLower;
    std::optional<QString> orderStatus;
    std::optional<QString> orderType;
    std::optional<QString> createdAt;
    std::optional<QString> createdAtUtc;
    std::optional<QString> futureTime;
    // A mark on the row, not its removal, and it may be null. `deleted = 0` skips rows holding
    // null, while `deleted IS NOT 1` keeps both null and 0.
    std::optional<bool> deleted;
    std::optional<double> webkassaLogQty;
    std::optional<double> eposLogQty;
    std::optional<QString> finishedAt;
    std::optional<QString> displayFinishedAt;
    std::optional<QString> soldAt;
    std::optional<QString> soldAtUtc;
    std::optional<QString> displaySoldAt;
    std::optional<QString> parkStatus;
    std::optional<bool> exchangeDisabled;
    std::optional<bool> isPaid;
    std::optional<QString> syncError;
    std::optional<QString> errorType;
    std::optional<bool> forceEdit;
    // Lets a reader tell an order with receipt data whose five epos fields are all null from an
    // order with no receipt data, since the fields alone look the same in both cases.
    bool hasEposInfo;
    std::optional<QString> eposQrCodeUrl;
    std::optional<QString> eposFiscalSign;
    std::optional<QString> eposTerminalId;
    std::optional<QString> eposReceiptSeq;
    std::optional<QString> eposDateTime;
    // The detail is flattened into this row, so its own id and order id get prefixed names that do
    // not clash with id above. detailCreatedAt is kept apart from createdAt in the same way.
    std::optional<QString> detailId;
    std::optional<QString> detailOrderId;
    // Compares all 35 members in order of declaration. The derived struct's comparison starts with
    // this one, so a difference in either half makes two rows unequal.
    bool operator==(const OrderTableDataHead&) const = default;
};
TOVIX_VALUE(OrderTableDataHead, id, serverConfirmedAtMs, createdOffline, localRevision, parentId, companyId, orderNumber, orderNumberLower, orderStatus, orderType, createdAt, createdAtUtc, futureTime, deleted, webkassaLogQty, eposLogQty, finishedAt, displayFinishedAt, soldAt, soldAtUtc, displaySoldAt, parkStatus, exchangeDisabled, isPaid, syncError, errorType, forceEdit, hasEposInfo, eposQrCodeUrl, eposFiscalSign, eposTerminalId, eposReceiptSeq, eposDateTime, detailId, detailOrderId)

struct OrderTableData : OrderTableDataHead {
    // Members from here on belong to the derived struct. Designated initialisers cannot reach
    // members of a base, so `OrderTableData{.id = ...}` does not compile; create the row first and
    // then assign to its members.
    std::optional<QString> customerId;
    std::optional<QString> customerNameLower;
    std::optional<QString> userId;
    std::optional<QString> userNameLower;
    std::optional<QString> cashboxName;
    std::optional<QString> cashboxId;
    std::optional<QString> cashboxHistoryId;
    std::optional<qint64> shiftId;
    std::optional<QString> shopId;
    std::optional<QString> shopRefId;
    std::optional<QString> shopRefName;
    std::optional<double> totalPrice;
    std::optional<double> discountValue;
    std::optional<QString> discountUnit;
    std::optional<bool> hasDiscount;
    // The four totals are independently nullable, and in SQL a null spreads through addition: 3 +
    // NULL is NULL, not 3. Wrap each in coalesce before adding them up.
    std::optional<double> totalProductsMeasurementValue;
    std::optional<double> totalSetsMeasurementValue;
    std::optional<double> totalServicesMeasurementValue;
    std::optional<double> totalReturnedMeasurementValue;
    std::optional<qint64> versionNumber;
    std::optional<QString> comment;
    std::optional<QString> detailCreatedAt;
    std::optional<double> withCashback;
    std::optional<double> returnedCashback;
    std::optional<double> loyaltyBalanceIncome;
    std::optional<double> loyaltyBalanceOutcome;
    std::optional<double> loyaltyPayment;
    std::optional<double> notLoyaltyPayment;
    std::optional<double> giftCardPayment;
    std::optional<bool> isAuthorized;
    std::optional<bool> hasCertificate;
    std::optional<bool> hasVoucher;
    std::optional<bool> withoutCashback;
    std::optional<bool> userHasAuthRole;
    std::optional<QString> chequeId;
    // Doubles are compared exactly, without a tolerance: a total computed as 0.1 + 0.2 differs
    // from a stored 0.3, and the rows then count as changed.
    bool operator==(const OrderTableData&) const = default;
};
TOVIX_VALUE_EXTENDS(OrderTableData, OrderTableDataHead, customerId, customerNameLower, userId, userNameLower, cashboxName, cashboxId, cashboxHistoryId, shiftId, shopId, shopRefId, shopRefName, totalPrice, discountValue, discountUnit, hasDiscount, totalProductsMeasurementValue, totalSetsMeasurementValue, totalServicesMeasurementValue, totalReturnedMeasurementValue, versionNumber, comment, detailCreatedAt, withCashback, returnedCashback, loyaltyBalanceIncome, loyaltyBalanceOutcome, loyaltyPayment, notLoyaltyPayment, giftCardPayment, isAuthorized, hasCertificate, hasVoucher, withoutCashback, userHasAuthRole, chequeId)

struct OrderTable : sql::Table<OrderTable, OrderTableData> {
    static constexpr const char* kName = "orders";
    // For the first 35 entries `&Row::x` has the type of a pointer to a member of
    // OrderTableDataHead, because C++ gives an inherited member the class that declares it. Code
    // that works over this tuple must therefore accept base members as well as those of Row.
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::id>("id").primaryKey(),
        sql::col<&Row::serverConfirmedAtMs>("server_confirmed_at_ms"),
        sql::col<&Row::createdOffline>("created_offline").withDefault("0"),
        sql::col<&Row::localRevision>("local_revision").withDefault("0"),
        sql::col<&Row::parentId>("parent_id"),
        sql::col<&Row::companyId>("company_id"),
        sql::col<&Row::orderNumber>("order_number"),
        sql::col<&Row::orderNumberLower>("order_number_lower"),
        sql::col<&Row::orderStatus>("order_status"),
        sql::col<&Row::orderType>("order_type"),
        sql::col<&Row::createdAt>("created_at"),
        sql::col<&Row::createdAtUtc>("created_at_utc"),
        sql::col<&Row::futureTime>("future_time"),
        sql::col<&Row::deleted>("deleted"),
        sql::col<&Row::webkassaLogQty>("webkassa_log_qty"),
        sql::col<&Row::eposLogQty>("epos_log_qty"),
        sql::col<&Row::finishedAt>("finished_at"),
        sql::col<&Row::displayFinishedAt>("display_finished_at"),
        sql::col<&Row::soldAt>("sold_at"),
        sql::col<&Row::soldAtUtc>("sold_at_utc"),
        sql::col<&Row::displaySoldAt>("display_sold_at"),
        sql::col<&Row::parkStatus>("park_status"),
        sql::col<&Row::exchangeDisabled>("exchange_disabled"),
        sql::col<&Row::isPaid>("is_paid"),
        sql::col<&Row::syncError>("sync_error"),
        sql::col<&Row::errorType>("error_type"),
        sql::col<&Row::forceEdit>("force_edit"),
        sql::col<&Row::hasEposInfo>("has_epos_info").withDefault("0"),
        sql::col<&Row::eposQrCodeUrl>("epos_qr_code_url"),
        sql::col<&Row::eposFiscalSign>("epos_fiscal_sign"),
        sql::col<&Row::eposTerminalId>("epos_terminal_id"),
        sql::col<&Row::eposReceiptSeq>("epos_receipt_seq"),
        sql::col<&Row::eposDateTime>("epos_date_time"),
        sql::col<&Row::detailId>("detail_id"),
        sql::col<&Row::detailOrderId>("detail_order_id"),
        sql::col<&Row::customerId>("customer_id"),
        sql::col<&Row::customerNameLower>("customer_name_lower"),
        sql::col<&Row::userId>("user_id"),
        sql::col<&Row::userNameLower>("user_name_lower"),
        sql::col<&Row::cashboxName>("cashbox_name"),
        sql::col<&Row::cashboxId>("cashbox_id"),
        sql::col<&Row::cashboxHistoryId>("cashbox_history_id"),
        sql::col<&Row::shiftId>("shift_id"),
        sql::col<&Row::shopId>("shop_id"),
        sql::col<&Row::shopRefId>("shop_ref_id"),
        sql::col<&Row::shopRefName>("shop_ref_name"),
        sql::col<&Row::totalPrice>("total_price"),
        sql::col<&Row::discountValue>("discount_value"),
        sql::col<&Row::discountUnit>("discount_unit"),
        sql::col<&Row::hasDiscount>("has_discount"),
        sql::col<&Row::totalProductsMeasurementValue>("total_products_measurement_value"),
        sql::col<&Row::totalSetsMeasurementValue>("total_sets_measurement_value"),
        sql::col<&Row::totalServicesMeasurementValue>("total_services_measurement_value"),
        sql::col<&Row::totalReturnedMeasurementValue>("total_returned_measurement_value"),
        sql::col<&Row::versionNumber>("version_number"),
        sql::col<&Row::comment>("comment"),
        sql::col<&Row::detailCreatedAt>("detail_created_at"),
        sql::col<&Row::withCashback>("with_cashback"),
        sql::col<&Row::returnedCashback>("returned_cashback"),
        sql::col<&Row::loyaltyBalanceIncome>("loyalty_balance_income"),
        sql::col<&Row::loyaltyBalanceOutcome>("loyalty_balance_outcome"),
        sql::col<&Row::loyaltyPayment>("loyalty_payment"),
        sql::col<&Row::notLoyaltyPayment>("not_loyalty_payment"),
        sql::col<&Row::giftCardPayment>("gift_card_payment"),
        sql::col<&Row::isAuthorized>("is_authorized"),
        sql::col<&Row::hasCertificate>("has_certificate"),
        sql::col<&Row::hasVoucher>("has_voucher"),
        sql::col<&Row::withoutCashback>("without_cashback"),
        sql::col<&Row::userHasAuthRole>("user_has_auth_role"),
        sql::col<&Row::chequeId>("cheque_id"));
};
// Pairs with the TOVIX_TABLE_INSTANTIATE line for OrderTable in order_tables.cpp, so a rename has
// to reach both.
TOVIX_TABLE_EXTERN(OrderTable);
using OrderTableCompanion = sql::Companion<OrderTable>;

}  // namespace tovix
