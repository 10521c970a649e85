/*
 * Declares four row structs and the table descriptions that map their fields to SQLite columns.
 * Each kColumns tuple ties a member pointer to a column name, so the mapping is checked when the
 * code compiles, while the column names and foreign key targets are plain texts. Deletes travel
 * downwards: removing a company removes its shops, and each removed shop takes its phone numbers,
 * working hours and cash boxes with it. Rows go in the other way round, the parent before its
 * children.
 */
#pragma once

// The company's shops with their phone numbers, working hours and cash-box entries. The
// children reference shops (id), which the unique index shop_id makes a parent key.

#include "core/database_sqlite/table.h"

namespace tovix {

// Only id and companyId must hold a value. In the other fields an empty optional stands for NULL,
// which the defaulted comparison keeps apart from a stored empty text, zero or false.
struct ShopTableData {
    QString id;
    QString companyId;
    std::optional<QString> name;
    std::optional<QString> chequeId;
    // Compared as a plain double: a row holding NaN here is unequal even to its own copy.
    std::optional<double> quadrature;
    std::optional<QString> facebook;
    std::optional<QString> instagram;
    std::optional<QString> telegram;
    std::optional<QString> website;
    std::optional<bool> hasUniqueDetails;
    std::optional<QString> legalName;
    std::optional<QString> address;
    std::optional<QString> legalCountryId;
    std::optional<QString> postcode;
    // A figure stored with the shop; no constraint here ties it to the number of rows in
    // shop_cash_boxes.
    std::optional<qint64> cashBoxesCount;
    std::optional<QString> color;
    std::optional<QString> nds;
    std::optional<QString> inn;
    std::optional<QString> companyInn;
    bool operator==(const ShopTableData&) const = default;
};
TOVIX_VALUE(ShopTableData, id, companyId, name, chequeId, quadrature, facebook, instagram, telegram, website, hasUniqueDetails, legalName, address, legalCountryId, postcode, cashBoxesCount, color, nds, inn, companyInn)

struct ShopTable : sql::Table<ShopTable, ShopTableData> {
    static constexpr const char* kName = "shops";
    // The key is the pair of id and company_id, so id alone is not unique by the key. SQLite
    // accepts a foreign key only to columns that are the primary key or carry a unique index,
    // hence the children's need for the index on id; with it, one shop id cannot occur under two
    // companies.
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::id>("id").primaryKey(),
        sql::col<&Row::companyId>("company_id").primaryKey().references("company", "id", sql::FkAction::Cascade),
        sql::col<&Row::name>("name"),
        sql::col<&Row::chequeId>("cheque_id"),
        sql::col<&Row::quadrature>("quadrature"),
        sql::col<&Row::facebook>("facebook"),
        sql::col<&Row::instagram>("instagram"),
        sql::col<&Row::telegram>("telegram"),
        sql::col<&Row::website>("website"),
        sql::col<&Row::hasUniqueDetails>("has_unique_details"),
        sql::col<&Row::legalName>("legal_name"),
        sql::col<&Row::address>("address"),
        sql::col<&Row::legalCountryId>("legal_country_id"),
        sql::col<&Row::postcode>("postcode"),
        sql::col<&Row::cashBoxesCount>("cash_boxes_count"),
        sql::col<&Row::color>("color"),
        sql::col<&Row::nds>("nds"),
        sql::col<&Row::inn>("inn"),
        sql::col<&Row::companyInn>("company_inn"));
};
TOVIX_TABLE_EXTERN(ShopTable);

struct ShopPhoneNumberTableData {
    QString shopId;
    QString phoneNumber;
    bool operator==(const ShopPhoneNumberTableData&) const = default;
};
TOVIX_VALUE(ShopPhoneNumberTableData, shopId, phoneNumber)

struct ShopPhoneNumberTable : sql::Table<ShopPhoneNumberTable, ShopPhoneNumberTableData> {
    static constexpr const char* kName = "shop_phone_numbers";
    // Both columns form the key: a shop may have several numbers and two shops may share one, but
    // the same number twice for one shop is a conflict.
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::shopId>("shop_id").primaryKey().references("shops", "id", sql::FkAction::Cascade),
        sql::col<&Row::phoneNumber>("phone_number").primaryKey());
};
TOVIX_TABLE_EXTERN(ShopPhoneNumberTable);

struct ShopWorkingHourTableData {
    QString shopId;
    std::optional<QString> id;
    // A plain integer; neither the type nor the column sets a range or says which day the count
    // starts on.
    std::optional<qint64> weekDay;
    std::optional<QString> startTime;
    std::optional<QString> endTime;
    std::optional<bool> isActive;
    bool operator==(const ShopWorkingHourTableData&) const = default;
};
TOVIX_VALUE(ShopWorkingHourTableData, shopId, id, weekDay, startTime, endTime, isActive)

struct ShopWorkingHourTable : sql::Table<ShopWorkingHourTable, ShopWorkingHourTableData> {
    static constexpr const char* kName = "shop_working_hours";
    // Keyed by shop and entry together, so the week day is not part of the key and one shop may
    // have two entries for the same day.
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::shopId>("shop_id").primaryKey().references("shops", "id", sql::FkAction::Cascade),
        sql::col<&Row::id>("id").primaryKey(),
        sql::col<&Row::weekDay>("week_day"),
        sql::col<&Row::startTime>("start_time"),
        sql::col<&Row::endTime>("end_time"),
        sql::col<&Row::isActive>("is_active"));
};
TOVIX_TABLE_EXTERN(ShopWorkingHourTable);

struct ShopCashBoxTableData {
    QString shopId;
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<bool> isActive;
    // An integer like webKassa below, not a flag like isActive: values other than 0 and 1 survive
    // the round trip.
    std::optional<qint64> ePos;
    std::optional<qint64> webKassa;
    bool operator==(const ShopCashBoxTableData&) const = default;
};
TOVIX_VALUE(ShopCashBoxTableData, shopId, id, name, isActive, ePos, webKassa)

struct ShopCashBoxTable : sql::Table<ShopCashBoxTable, ShopCashBoxTableData> {
    static constexpr const char* kName = "shop_cash_boxes";
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::shopId>("shop_id").primaryKey().references("shops", "id", sql::FkAction::Cascade),
        sql::col<&Row::id>("id").primaryKey(),
        sql::col<&Row::name>("name"),
        sql::col<&Row::isActive>("is_active"),
        sql::col<&Row::ePos>("e_pos"),
        sql::col<&Row::webKassa>("web_kassa"));
};
TOVIX_TABLE_EXTERN(ShopCashBoxTable);

}  // namespace tovix
