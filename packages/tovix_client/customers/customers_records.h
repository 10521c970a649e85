#pragma once

// Records of the customers area: the full customer, the change pages, the cache bootstrap and
// the upload of customers created offline with its per-customer verdicts.

#include "tovix_client/shared/api_record.h"
#include "tovix_client/shared/skipped_records.h"

namespace tovix::api::customers {

struct CardDto {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> code;
    std::optional<bool> isActive;
    TOVIX_API_RECORD(CardDto)
};

struct ChannelDto {
    std::optional<QString> id;
    std::optional<QString> companyId;
    std::optional<QString> name;
    TOVIX_API_RECORD(ChannelDto)
};

struct RegisteredShopDto {
    std::optional<QString> id;
    std::optional<QString> name;
    TOVIX_API_RECORD(RegisteredShopDto)
};

struct GroupsDto {
    std::optional<QString> id;
    std::optional<QString> companyId;
    std::optional<QString> name;
    std::optional<QString> sessionId;
    std::optional<QString> loyaltyLevelId;
    std::optional<QString> groupType;
    std::optional<bool> active;
    std::optional<bool> isAuto;
    std::optional<QString> description;
    std::optional<QString> externalId;
    std::optional<QString> createdAt;
    std::optional<Number> discountPercent;
    std::optional<QString> customerGroupId;
    std::optional<Json> segmentConditions;  // any JSON value
    std::optional<Number> customerQty;
    std::optional<bool> worksOnRetailPrice;
    std::optional<bool> worksOnFreePrice;
    std::optional<bool> worksOnWholesalePrice;
    TOVIX_API_RECORD(GroupsDto)
};

// The customers area's full customer (the debts area has a short one of the same name).
struct CustomerDto {
    std::optional<QString> id;
    std::optional<QString> externalId;
    std::optional<QString> companyId;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> middleName;
    std::optional<QString> language;
    std::optional<QString> dateOfBirth;
    std::optional<QString> gender;
    QList<QString> phoneNumbers;  // empty when absent
    std::optional<QString> maritalStatus;
    std::optional<RegisteredShopDto> registeredShop;  // left out when null
    std::optional<QString> lastPurchaseDate;
    std::optional<ChannelDto> channel;  // left out when null
    std::optional<bool> smsNotification;
    std::optional<bool> phoneNotification;
    std::optional<bool> socialNetworkNotification;
    std::optional<Number> purchaseAmount;
    std::optional<Number> debtAmount;
    std::optional<bool> emailNotification;
    std::optional<QList<GroupsDto>> groups;  // left out when null
    std::optional<QString> createdAt;
    std::optional<QString> loyaltyProgramId;
    std::optional<QString> loyaltyProgramLevelId;
    std::optional<QString> lastUpdateDate;
    std::optional<Number> balance;
    std::optional<QString> companyName;
    std::optional<QString> chatId;
    std::optional<QString> firstPurchaseDate;
    std::optional<QString> sourceId;
    std::optional<Number> deletedAt;      // greater than 0: deleted
    std::optional<QList<CardDto>> cards;  // left out when null
    TOVIX_API_RECORD(CustomerDto)
};

struct CustomersResponse {
    std::optional<qint64> count;
    QList<CustomerDto> customers;  // empty when absent
    // Records of the page that could not be read and were left out (not part of the JSON).
    QList<SkippedRecord> skipped;
    TOVIX_API_ANSWER(CustomersResponse)
};

struct CustomerCacheDto {
    std::optional<QString> companyId;
    std::optional<QString> createdAt;
    std::optional<Number> currentRecords;
    std::optional<Number> id;
    std::optional<QString> method;
    std::optional<Number> totalRecords;
    std::optional<QString> unionId;
    std::optional<QString> updatedAt;
    std::optional<QString> url;
    TOVIX_API_RECORD(CustomerCacheDto)
};

// The data of the websocket answer that completes the cache bootstrap.
struct CustomerCacheResponse {
    std::optional<Number> currentRecords;
    std::optional<QList<CustomerCacheDto>> customerCache;
    std::optional<Number> totalRecords;
    std::optional<QString> unionId;
    TOVIX_API_ANSWER(CustomerCacheResponse)
};

struct CreateCustomerRequest {
    std::optional<QString> id;
    std::optional<QString> dateOfBirth;
    std::optional<bool> emailNotification;
    std::optional<QString> firstName;
    std::optional<QString> gender;
    std::optional<QString> lastName;
    std::optional<QString> middleName;
    std::optional<bool> phoneNotification;
    std::optional<QList<QString>> phoneNumbers;
    std::optional<bool> smsNotification;
    std::optional<bool> socialNetworkNotification;
    std::optional<QString> shopId;
    std::optional<RegisteredShopDto> registeredShop;  // left out when null
    TOVIX_API_REQUEST(CreateCustomerRequest)
};

struct CreateOfflineCustomersRequest {
    QList<CreateCustomerRequest> customers;
    TOVIX_API_REQUEST(CreateOfflineCustomersRequest)
};

enum class OfflineCustomerStatus { created,
                                   skipped,
                                   failed };
QString toString(OfflineCustomerStatus status);  // "OfflineCustomerStatus.created"

struct OfflineCustomerHolderDto {
    std::optional<QString> id;
    std::optional<QString> externalId;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> middleName;
    std::optional<QList<QString>> phoneList;
    TOVIX_API_RECORD(OfflineCustomerHolderDto)
};

struct OfflineCustomerErrorDto {
    std::optional<qint64> errorCode;  // 2004: the phone number belongs to another customer
    std::optional<QString> message;
    // Read leniently: a non-list gives null, elements that are not objects are skipped.
    std::optional<QList<OfflineCustomerHolderDto>> data;
    TOVIX_API_ANSWER(OfflineCustomerErrorDto)
};

struct OfflineCustomerResultDto {
    std::optional<QString> id;
    std::optional<OfflineCustomerStatus> status;  // null for a text outside the enumeration; never fails
    std::optional<bool> deleted;
    std::optional<OfflineCustomerErrorDto> error;
    // "external_id" inside "customer": a number as its decimal text, a non-empty text as it is,
    // anything else null; never fails.
    std::optional<QString> externalId;
    TOVIX_API_ANSWER(OfflineCustomerResultDto)
};

struct CreateOfflineCustomersDataDto {
    std::optional<QList<OfflineCustomerResultDto>> customers;
    TOVIX_API_ANSWER(CreateOfflineCustomersDataDto)
};

struct CreateOfflineCustomersResponse {
    std::optional<qint64> statusCode;
    std::optional<CreateOfflineCustomersDataDto> data;
    TOVIX_API_ANSWER(CreateOfflineCustomersResponse)

    // The first verdict for the customer with this id; none without data or a matching entry.
    std::optional<OfflineCustomerResultDto> verdictFor(const QString& customerId) const;
};

CustomersResponse deserializeCustomersResponse(const Json& json);
CreateOfflineCustomersResponse deserializeCreateOfflineCustomersResponse(const Json& json);
Json serializeCreateOfflineCustomersRequest(const CreateOfflineCustomersRequest& request);

}  // namespace tovix::api::customers
