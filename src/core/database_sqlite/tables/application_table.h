#pragma once

// The add-on applications the server lists for the company.

#include "core/database_sqlite/table.h"

namespace tovix {


// A list of texts stored as one JSON array of strings.
struct PhoneNumbersConverter {
    using Stored = QString;
    static QString toSql(const QList<QString>& numbers);
    // Throws for text that is not JSON, not an array, or holds a non-string element.
    static QList<QString> fromSql(const QString& text);
};

struct ApplicationTableData {
    QString id;
    std::optional<QString> sessionId;
    std::optional<QString> language;
    std::optional<QString> name;
    std::optional<QList<QString>> phoneNumbersJson;
    std::optional<QString> email;
    std::optional<QString> site;
    std::optional<QString> shortDescription;
    std::optional<QString> fullDescription;
    std::optional<QString> image;
    std::optional<double> price;
    std::optional<QString> priceInfo;
    std::optional<QString> priceCurrency;
    std::optional<qint64> trialDaysLimit;
    std::optional<QString> createdBy;
    std::optional<QString> category;
    std::optional<QString> footerInstallInfo;
    std::optional<QString> eventActivate;
    std::optional<QString> eventEdit;
    std::optional<QString> eventDeactivate;
    std::optional<qint64> status;
    std::optional<QString> createdAt;
    std::optional<QString> deletedAt;
    std::optional<qint64> appCompanyStatus;
    std::optional<QString> appActivateDate;
    bool operator==(const ApplicationTableData&) const = default;
};
TOVIX_VALUE(ApplicationTableData, id, sessionId, language, name, phoneNumbersJson, email, site, shortDescription, fullDescription, image, price, priceInfo, priceCurrency, trialDaysLimit, createdBy, category, footerInstallInfo, eventActivate, eventEdit, eventDeactivate, status, createdAt, deletedAt, appCompanyStatus, appActivateDate)

struct ApplicationTable : sql::Table<ApplicationTable, ApplicationTableData> {
    static constexpr const char* kName = "applications";
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::id>("id").primaryKey(),
        sql::col<&Row::sessionId>("session_id"),
        sql::col<&Row::language>("language"),
        sql::col<&Row::name>("name"),
        sql::col<&Row::phoneNumbersJson, PhoneNumbersConverter>("phone_numbers_json"),
        sql::col<&Row::email>("email"),
        sql::col<&Row::site>("site"),
        sql::col<&Row::shortDescription>("short_description"),
        sql::col<&Row::fullDescription>("full_description"),
        sql::col<&Row::image>("image"),
        sql::col<&Row::price>("price"),
        sql::col<&Row::priceInfo>("price_info"),
        sql::col<&Row::priceCurrency>("price_currency"),
        sql::col<&Row::trialDaysLimit>("trial_days_limit"),
        sql::col<&Row::createdBy>("created_by"),
        sql::col<&Row::category>("category"),
        sql::col<&Row::footerInstallInfo>("footer_install_info"),
        sql::col<&Row::eventActivate>("event_activate"),
        sql::col<&Row::eventEdit>("event_edit"),
        sql::col<&Row::eventDeactivate>("event_deactivate"),
        sql::col<&Row::status>("status"),
        sql::col<&Row::createdAt>("created_at"),
        sql::col<&Row::deletedAt>("deleted_at"),
        sql::col<&Row::appCompanyStatus>("app_company_status"),
        sql::col<&Row::appActivateDate>("app_activate_date"));
};
TOVIX_TABLE_EXTERN(ApplicationTable);
using ApplicationTableCompanion = sql::Companion<ApplicationTable>;

}  // namespace tovix
