/*
 * Maps the customers table, the parent of the card, group and phone number tables. One plain
 * struct carries the whole row, and kColumns ties each member to its SQL column, with defaults for
 * the flags, the revision and the two lowered texts. Phones and cards live in child tables, while
 * the registered shop and the channel are spread over columns of this row. A reader therefore
 * needs the has_ flags as well as the data, and a writer must store the customer before its child
 * rows.
 */
#pragma once

// The local copy of the company's customers. The four has_ flags keep an absent list or record
// apart from an empty one; dates stay the texts the server or the form gave.

#include "core/database_sqlite/table.h"

namespace tovix {

// The plain integer and bool members have no initializer. Create the struct with braces, as in
// CustomerTableData row{}, so that they start at zero and false.
struct CustomerTableData {
    QString id;
    std::optional<qint64> serverConfirmedAtMs;
    qint64 localRevision;
    std::optional<QString> externalId;
    std::optional<QString> companyId;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> middleName;
    // Holds text lowered before it is stored, since SQLite's built-in lower() folds only ASCII
    // letters and would leave a Cyrillic capital as it is. The column has a default but no rule
    // that derives it, so code that changes the source text has to write this too.
    QString searchTextLower;
    std::optional<QString> language;
    std::optional<QString> dateOfBirth;
    std::optional<QString> gender;
    // With no rows in customer_phone_numbers, 0 means the list was absent and 1 means it was given
    // but empty. Deleting the last number therefore does not by itself call for clearing the flag.
    // hasCards works the same way for customer_cards.
    bool hasPhoneNumbers;
    std::optional<QString> maritalStatus;
    bool hasRegisteredShop;
    std::optional<QString> registeredShopId;
    std::optional<QString> registeredShopName;
    std::optional<QString> lastPurchaseDate;
    // Set to 1 with every channel column NULL, it still says that a channel record is present, so
    // do not infer it from channelId. hasRegisteredShop does the same for the shop columns.
    bool hasChannel;
    std::optional<QString> channelId;
    std::optional<QString> channelCompanyId;
    std::optional<QString> channelName;
    std::optional<bool> smsNotification;
    std::optional<bool> phoneNotification;
    std::optional<bool> socialNetworkNotification;
    std::optional<double> purchaseAmount;
    std::optional<double> debtAmount;
    std::optional<bool> emailNotification;
    std::optional<QString> createdAt;
    std::optional<QString> loyaltyProgramId;
    std::optional<QString> loyaltyProgramLevelId;
    std::optional<QString> lastUpdateDate;
    std::optional<double> balance;
    std::optional<QString> companyName;
    std::optional<QString> chatId;
    std::optional<QString> firstPurchaseDate;
    std::optional<QString> sourceId;
    // Setting this is an update, so the row stays, no cascade runs and the cards, groups and
    // phones remain. Queries that want only customers not marked deleted must test it for NULL.
    std::optional<qint64> deletedAt;
    bool hasCards;
    QString nameLower;
    bool createdOffline;
    bool operator==(const CustomerTableData&) const = default;
};
TOVIX_VALUE(CustomerTableData, id, serverConfirmedAtMs, localRevision, externalId, companyId, firstName, lastName, middleName, searchTextLower, language, dateOfBirth, gender, hasPhoneNumbers, maritalStatus, hasRegisteredShop, registeredShopId, registeredShopName, lastPurchaseDate, hasChannel, channelId, channelCompanyId, channelName, smsNotification, phoneNotification, socialNetworkNotification, purchaseAmount, debtAmount, emailNotification, createdAt, loyaltyProgramId, loyaltyProgramLevelId, lastUpdateDate, balance, companyName, chatId, firstPurchaseDate, sourceId, deletedAt, hasCards, nameLower, createdOffline)

struct CustomerTable : sql::Table<CustomerTable, CustomerTableData> {
    // The card, group and phone number tables repeat this name in their references() text; rename
    // them together.
    static constexpr const char* kName = "customers";
    // Default texts are SQL literals, hence the quotes inside the quotes for an empty text. A
    // default applies only when an insert leaves the column out; an explicit NULL is not replaced
    // by it.
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::id>("id").primaryKey(),
        sql::col<&Row::serverConfirmedAtMs>("server_confirmed_at_ms"),
        sql::col<&Row::localRevision>("local_revision").withDefault("0"),
        sql::col<&Row::externalId>("external_id"),
        sql::col<&Row::companyId>("company_id"),
        sql::col<&Row::firstName>("first_name"),
        sql::col<&Row::lastName>("last_name"),
        sql::col<&Row::middleName>("middle_name"),
        sql::col<&Row::searchTextLower>("search_text_lower").withDefault("''"),
        sql::col<&Row::language>("language"),
        sql::col<&Row::dateOfBirth>("date_of_birth"),
        sql::col<&Row::gender>("gender"),
        sql::col<&Row::hasPhoneNumbers>("has_phone_numbers").withDefault("0"),
        sql::col<&Row::maritalStatus>("marital_status"),
        sql::col<&Row::hasRegisteredShop>("has_registered_shop").withDefault("0"),
        sql::col<&Row::registeredShopId>("registered_shop_id"),
        sql::col<&Row::registeredShopName>("registered_shop_name"),
        sql::col<&Row::lastPurchaseDate>("last_purchase_date"),
        sql::col<&Row::hasChannel>("has_channel").withDefault("0"),
        sql::col<&Row::channelId>("channel_id"),
        sql::col<&Row::channelCompanyId>("channel_company_id"),
        sql::col<&Row::channelName>("channel_name"),
        sql::col<&Row::smsNotification>("sms_notification"),
        sql::col<&Row::phoneNotification>("phone_notification"),
        sql::col<&Row::socialNetworkNotification>("social_network_notification"),
        sql::col<&Row::purchaseAmount>("purchase_amount"),
        sql::col<&Row::debtAmount>("debt_amount"),
        sql::col<&Row::emailNotification>("email_notification"),
        sql::col<&Row::createdAt>("created_at"),
        sql::col<&Row::loyaltyProgramId>("loyalty_program_id"),
        sql::col<&Row::loyaltyProgramLevelId>("loyalty_program_level_id"),
        sql::col<&Row::lastUpdateDate>("last_update_date"),
        sql::col<&Row::balance>("balance"),
        sql::col<&Row::companyName>("company_name"),
        sql::col<&Row::chatId>("chat_id"),
        sql::col<&Row::firstPurchaseDate>("first_purchase_date"),
        sql::col<&Row::sourceId>("source_id"),
        sql::col<&Row::deletedAt>("deleted_at"),
        sql::col<&Row::hasCards>("has_cards").withDefault("0"),
        sql::col<&Row::nameLower>("name_lower").withDefault("''"),
        sql::col<&Row::createdOffline>("created_offline").withDefault("0"));
};
TOVIX_TABLE_EXTERN(CustomerTable);
using CustomerTableCompanion = sql::Companion<CustomerTable>;

}  // namespace tovix
