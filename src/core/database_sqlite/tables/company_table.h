/*
 * Maps the company table, one wide row per company id, by tying each member of a plain struct to
 * its SQL column. Only the id is required in the struct; everything else is optional, so a value
 * that was not given stays NULL and is not mistaken for an empty text, a zero or a false. The
 * table type hands itself and the struct to sql::Table, which gives it the Row name used in
 * kColumns.
 */
#pragma once

// The signed-in company's record as the server last sent it.

#include "core/database_sqlite/table.h"

namespace tovix {

struct CompanyTableData {
    QString id;
    std::optional<QString> countryId;
    std::optional<QString> timeZoneId;
    std::optional<QString> name;
    std::optional<QString> email;
    std::optional<QString> legalName;
    std::optional<QString> address;
    std::optional<QString> legalCountryId;
    std::optional<QString> postcode;
    std::optional<QString> inn;
    std::optional<QString> mfo;
    std::optional<QString> subdomen;
    // Has three states: NULL, false and true. Writing if (row.isActive) asks whether a value is
    // present and is true for a stored false as well; use value_or or compare with true. The same
    // holds for the other optional flags.
    std::optional<bool> isActive;
    // Kept as text, so SQLite compares and sorts it letter by letter; that follows time only while
    // all values share one format with the year first.
    std::optional<QString> createdAt;
    std::optional<qint64> shopsCount;
    std::optional<QString> lastPurchaseDate;
    std::optional<QString> segmentId;
    std::optional<QString> segmentName;
    std::optional<bool> isBlocked;
    std::optional<QString> timeZoneName;
    std::optional<QString> timeZoneGmt;
    std::optional<bool> isPaid;
    std::optional<bool> isTest;
    std::optional<bool> loginFromWeb;
    std::optional<bool> financesEnabled;
    std::optional<QString> salesManager;
    std::optional<QString> serviceManager;
    std::optional<QString> linkToAmocrm;
    std::optional<QString> chargebeeClientId;
    bool operator==(const CompanyTableData&) const = default;
};
// Repeats the members by hand in struct order. A new field has to be added to the struct, to this
// list and to kColumns.
TOVIX_VALUE(CompanyTableData, id, countryId, timeZoneId, name, email, legalName, address, legalCountryId, postcode, inn, mfo, subdomen, isActive, createdAt, shopsCount, lastPurchaseDate, segmentId, segmentName, isBlocked, timeZoneName, timeZoneGmt, isPaid, isTest, loginFromWeb, financesEnabled, salesManager, serviceManager, linkToAmocrm, chargebeeClientId)

struct CompanyTable : sql::Table<CompanyTable, CompanyTableData> {
    // The currency tables reference company_currencies, not this table, so deleting a company here
    // does not cascade to them.
    static constexpr const char* kName = "company";
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::id>("id").primaryKey(),
        sql::col<&Row::countryId>("country_id"),
        sql::col<&Row::timeZoneId>("time_zone_id"),
        sql::col<&Row::name>("name"),
        sql::col<&Row::email>("email"),
        sql::col<&Row::legalName>("legal_name"),
        sql::col<&Row::address>("address"),
        sql::col<&Row::legalCountryId>("legal_country_id"),
        sql::col<&Row::postcode>("postcode"),
        sql::col<&Row::inn>("inn"),
        sql::col<&Row::mfo>("mfo"),
        sql::col<&Row::subdomen>("subdomen"),
        sql::col<&Row::isActive>("is_active"),
        sql::col<&Row::createdAt>("created_at"),
        sql::col<&Row::shopsCount>("shops_count"),
        sql::col<&Row::lastPurchaseDate>("last_purchase_date"),
        sql::col<&Row::segmentId>("segment_id"),
        sql::col<&Row::segmentName>("segment_name"),
        sql::col<&Row::isBlocked>("is_blocked"),
        sql::col<&Row::timeZoneName>("time_zone_name"),
        sql::col<&Row::timeZoneGmt>("time_zone_gmt"),
        sql::col<&Row::isPaid>("is_paid"),
        sql::col<&Row::isTest>("is_test"),
        sql::col<&Row::loginFromWeb>("login_from_web"),
        sql::col<&Row::financesEnabled>("finances_enabled"),
        sql::col<&Row::salesManager>("sales_manager"),
        sql::col<&Row::serviceManager>("service_manager"),
        sql::col<&Row::linkToAmocrm>("link_to_amocrm"),
        sql::col<&Row::chargebeeClientId>("chargebee_client_id"));
};
TOVIX_TABLE_EXTERN(CompanyTable);

}  // namespace tovix
