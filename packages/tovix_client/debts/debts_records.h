/*
 * Declares the data that passes between the debts client and its callers. On the way in, a
 * ClientDebtsResponse holds debts, each debt holds transactions, and each transaction holds
 * payments with their payment types. On the way out, separate request structs carry payments, bulk
 * repayments and edits, so a record that was read has to be copied field by field into a request.
 * An optional member keeps a missing value apart from zero or an empty text, while a plain QList
 * reads as empty when absent. The functions at the end convert whole answers and bodies.
 */
#pragma once

// Records of the client debts area: debts with their transactions and payments, debt
// summaries, the customers who owe, and the payment, repayment and edit bodies.

#include "tovix_client/shared/api_record.h"
#include "tovix_client/shared/skipped_records.h"

namespace tovix::api::debts {

// Used both for a debt and for each of its transactions, so a change here affects both.
struct ClientDebtShopDto {
    std::optional<QString> id;
    std::optional<QString> name;
    TOVIX_API_RECORD(ClientDebtShopDto)
};

// The debts area's short customer (the customers area has a full one of the same name).
struct CustomerDto {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    TOVIX_API_RECORD(CustomerDto)
};

// Has the same fields as CustomerDto but is a type of its own, so the creator and the customer of
// a debt cannot be assigned to each other by mistake.
struct CreatedByDto {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    TOVIX_API_RECORD(CreatedByDto)
};

struct CustomerDetailDto {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> customerType;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    // Optional, unlike the phone lists of the other records here: check for null before looping.
    std::optional<QList<QString>> phoneNumbers;
    TOVIX_API_RECORD(CustomerDetailDto)
};

struct ClientDebtPaymentTypeDto {
    std::optional<QString> id;  // the company payment type
    std::optional<QString> name;
    // A second id beside `id`. The payment structs sent to the server have a companyPaymentTypeId
    // and no counterpart to this field.
    std::optional<QString> paymentTypeId;
    TOVIX_API_RECORD(ClientDebtPaymentTypeDto)
};

struct ClientDebtPaymentDto {
    std::optional<QString> id;
    std::optional<Number> amount;
    std::optional<ClientDebtPaymentTypeDto> paymentType;
    TOVIX_API_RECORD(ClientDebtPaymentDto)
};

// One entry in a debt's history. Its customer is a CustomerDetailDto, which adds a type and phone
// numbers to the short CustomerDto that the debt itself carries.
struct ClientDebtTransactionDto {
    std::optional<QString> id;
    std::optional<QString> externalId;
    std::optional<QString> debtId;
    std::optional<QString> comment;
    std::optional<ClientDebtShopDto> shop;
    std::optional<CreatedByDto> createdBy;
    std::optional<QString> createdAt;
    // Can be looped over without a null check, but an absent list and an empty one look the same.
    QList<ClientDebtPaymentDto> payments;  // empty when absent
    std::optional<Number> amount;
    std::optional<CustomerDetailDto> customer;
    std::optional<QString> sourceType;
    std::optional<QString> sourceId;
    std::optional<QString> cashboxId;
    TOVIX_API_RECORD(ClientDebtTransactionDto)
};

// Serves both as an item of a debts page and as the whole answer for a single debt.
struct ClientDebtItemDto {
    std::optional<QString> id;
    std::optional<QString> orderId;
    std::optional<QString> orderNumber;
    std::optional<QString> externalId;
    std::optional<Number> amount;
    std::optional<QString> comment;
    std::optional<QString> repaymentDate;
    std::optional<CreatedByDto> createdBy;
    std::optional<QString> createdAt;
    std::optional<QString> status;  // "unpaid", "overdue", "fully_paid"; anything else partly paid
    std::optional<CustomerDto> customer;
    // Null means no value was given, which is not the same as 0; arithmetic with amount, such as
    // 500 minus 200 still owed, needs both to be present.
    std::optional<Number> paidAmount;
    std::optional<ClientDebtShopDto> shop;
    std::optional<QString> updatedAt;
    std::optional<QString> deletedAt;  // a text here, unlike the customer records
    // Plain texts, not ClientDebtPaymentDto: payments with amounts and types are found inside
    // transactions.
    QList<QString> payments;           // empty when absent
    std::optional<QString> createdAtTz;
    std::optional<QString> repaymentAtTz;
    QList<QString> contactPhones;                  // empty when absent
    QList<ClientDebtTransactionDto> transactions;  // empty when absent
    TOVIX_API_RECORD(ClientDebtItemDto)
};

struct ClientDebtsResponse {
    QList<ClientDebtItemDto> data;  // empty when absent
    // Stands apart from data.size(): records left out of the page go to skipped, so the size of
    // data alone does not tell how many the server sent.
    std::optional<qint64> count;
    // Records of the page that could not be read and were left out (not part of the JSON).
    QList<SkippedRecord> skipped;
    TOVIX_API_ANSWER(ClientDebtsResponse)
};

// Mixes a whole-number count with amounts of type Number; any of the four may be null on its own.
struct CustomerDebtStatusResponse {
    std::optional<qint64> totalUnpaidDebtsCount;
    std::optional<Number> totalActiveDebtAmount;
    std::optional<Number> lastDebtAmount;
    std::optional<QString> lastRepaymentDate;
    TOVIX_API_ANSWER(CustomerDebtStatusResponse)
};

// Shares its name and fields with the customers area's channel, as RegisteredShopDto does with
// that area's shop. The namespaces keep them separate, so neither converts to the other.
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

// A flat, wide customer that shares no type with the short CustomerDto above. Members of type Json
// accept a value of any shape, so their users must check the shape before reading from them.
struct CustomerWithDebtDto {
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
    std::optional<RegisteredShopDto> registeredShop;
    // Separate from registeredShop->name; either may be present without the other.
    std::optional<QString> registeredShopName;
    std::optional<QString> lastPurchaseDate;
    std::optional<ChannelDto> channel;
    std::optional<bool> smsNotification;
    std::optional<bool> phoneNotification;
    std::optional<bool> socialNetworkNotification;
    std::optional<Number> purchaseAmount;
    std::optional<Number> debtAmount;
    std::optional<bool> emailNotification;
    QList<Json> groups;  // kept undecoded; empty when absent
    std::optional<Json> groupNames;
    std::optional<Json> tagNames;
    QList<Json> cards;  // kept undecoded; empty when absent
    std::optional<QString> createdAt;
    std::optional<QString> loyaltyProgramId;
    std::optional<QString> loyaltyProgramLevelId;
    std::optional<QString> lastUpdateDate;
    std::optional<Number> balance;
    std::optional<QString> companyName;
    std::optional<QString> chatId;
    std::optional<QString> firstPurchaseDate;
    std::optional<Json> sort;
    std::optional<QString> sourceId;
    // A number here, while ClientDebtItemDto holds its deletedAt as a text, so the two cannot
    // share handling.
    std::optional<Number> deletedAt;
    std::optional<Json> addresses;
    std::optional<QString> countryName;
    TOVIX_API_RECORD(CustomerWithDebtDto)
};

// Unlike ClientDebtsResponse it has no skipped list, and its counts are Number rather than qint64.
struct CustomersWithDebtsResponse {
    std::optional<Number> count;
    std::optional<Number> lastWeekCount;
    std::optional<Number> notReturnedCount;
    std::optional<Number> birthdayCount;
    QList<CustomerWithDebtDto> customers;  // empty when absent
    std::optional<QString> pitId;
    TOVIX_API_ANSWER(CustomersWithDebtsResponse)
};

struct DebtPaymentDto {
    std::optional<Number> amount;
    std::optional<QString> companyPaymentTypeId;
    TOVIX_API_REQUEST(DebtPaymentDto)
};

// Sent to the path of one debt, so the debt id is not a member. amount and payments are
// independent fields that the caller fills, for example 500 with parts of 300 and 200.
struct PaymentForDebtRequest {
    std::optional<Number> amount;
    std::optional<QString> shopId;
    // Not optional, so a value is present even when the caller sets nothing; the default is 0.
    qint64 financesActive = 0;  // an integer, not a flag
    QList<DebtPaymentDto> payments;
    TOVIX_API_REQUEST(PaymentForDebtRequest)
};

// Same fields as DebtPaymentDto, yet a distinct type: a list built for one request does not fit
// the other.
struct BulkPaymentDto {
    std::optional<Number> amount;
    std::optional<QString> companyPaymentTypeId;
    TOVIX_API_REQUEST(BulkPaymentDto)
};

// Names a customer and no debts, so the payments apply to the customer as a whole rather than to a
// chosen debt.
struct BulkRepaymentRequest {
    std::optional<QString> customerId;
    QList<BulkPaymentDto> payments;
    TOVIX_API_REQUEST(BulkRepaymentRequest)
};

// Adds an id to the amount and payment type, which the payment structs for new payments lack.
struct UpdatedPaymentDto {
    std::optional<QString> id;
    std::optional<Number> amount;
    std::optional<QString> companyPaymentTypeId;
    TOVIX_API_REQUEST(UpdatedPaymentDto)
};

// The transaction's id is called transactionId here but `id` in ClientDebtTransactionDto; mind
// this when filling an edit from a debt that was read.
struct UpdatedTransactionDto {
    std::optional<QString> transactionId;
    QList<UpdatedPaymentDto> payments;
    TOVIX_API_REQUEST(UpdatedTransactionDto)
};

// The debt's own id goes into the path, not into this body. A default-constructed edit has all of
// its fields null.
struct UpdateClientDebtRequest {
    std::optional<Number> amount;
    std::optional<QString> comment;
    std::optional<QString> customerId;
    std::optional<QString> repaymentDate;                      // "yyyy-MM-dd"
    // Null and an empty list are different values, so choose deliberately between leaving this
    // unset and assigning a list without entries.
    std::optional<QList<UpdatedTransactionDto>> transactions;  // JSON null when null
    TOVIX_API_REQUEST(UpdateClientDebtRequest)
};

// The client passes these readers to fetch by address, so the signature, a const Json& in and the
// record out, has to stay in step with what fetch accepts.
ClientDebtsResponse deserializeClientDebtsResponse(const Json& json);
ClientDebtItemDto deserializeClientDebtItemDto(const Json& json);
CustomerDebtStatusResponse deserializeCustomerDebtStatusResponse(const Json& json);
CustomersWithDebtsResponse deserializeCustomersWithDebtsResponse(const Json& json);
// The writers are likewise passed by address, to encode, which runs before the request is built.
Json serializePaymentForDebtRequest(const PaymentForDebtRequest& request);
Json serializeBulkRepaymentRequest(const BulkRepaymentRequest& request);
Json serializeUpdateClientDebtRequest(const UpdateClientDebtRequest& request);

}  // namespace tovix::api::debts
