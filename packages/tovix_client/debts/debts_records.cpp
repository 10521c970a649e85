/*
 * Binds the debts area's structs to JSON and provides the free functions that the debts client
 * hands to its fetch and encode steps. The macro lines come in two passes: the first names each
 * struct's fields and special handling, the second defines the conversions by role, as record,
 * answer or request. Nested records are converted as part of the one that holds them, so a debt
 * brings its transactions and their payments along. The functions at the end are thin entry points
 * over fromJson and toJson, except that a page of debts is read through readPageAnswer.
 */
#include "tovix_client/debts/debts_records.h"

#include "tovix_client/shared/record_support.h"

namespace tovix::api::debts {

// A member added to a struct in the header has to be added to its list here too, or these
// descriptions do not cover it. ClientDebtsResponse leaves out `skipped`, which is not JSON, and
// names data as the list whose items may be skipped. The API_TRUNC lines name the qint64 fields of
// the answers; the counts of CustomersWithDebtsResponse are Number and have no such line.
API_DESCRIBE(ClientDebtShopDto, id, name)
API_DESCRIBE(CustomerDto, id, name, firstName, lastName)
API_DESCRIBE(CreatedByDto, id, name, firstName, lastName)
API_DESCRIBE(CustomerDetailDto, id, name, customerType, firstName, lastName, phoneNumbers)
API_DESCRIBE(ClientDebtPaymentTypeDto, id, name, paymentTypeId)
API_DESCRIBE(ClientDebtPaymentDto, id, amount, paymentType)
API_DESCRIBE(ClientDebtTransactionDto, id, externalId, debtId, comment, shop, createdBy, createdAt, payments, amount, customer,
             sourceType, sourceId, cashboxId)
API_DESCRIBE(ClientDebtItemDto, id, orderId, orderNumber, externalId, amount, comment, repaymentDate, createdBy, createdAt, status,
             customer, paidAmount, shop, updatedAt, deletedAt, payments, createdAtTz, repaymentAtTz, contactPhones, transactions)
API_DESCRIBE(ClientDebtsResponse, data, count)
API_SKIPPING_ITEMS(ClientDebtsResponse, data, ClientDebtItemDto)
API_TRUNC(ClientDebtsResponse, count)
API_DESCRIBE(CustomerDebtStatusResponse, totalUnpaidDebtsCount, totalActiveDebtAmount, lastDebtAmount, lastRepaymentDate)
API_TRUNC(CustomerDebtStatusResponse, totalUnpaidDebtsCount)
API_DESCRIBE(ChannelDto, id, companyId, name)
API_DESCRIBE(RegisteredShopDto, id, name)
API_DESCRIBE(CustomerWithDebtDto, id, externalId, companyId, firstName, lastName, middleName, language, dateOfBirth, gender,
             phoneNumbers, maritalStatus, registeredShop, registeredShopName, lastPurchaseDate, channel, smsNotification,
             phoneNotification, socialNetworkNotification, purchaseAmount, debtAmount, emailNotification, groups, groupNames,
             tagNames, cards, createdAt, loyaltyProgramId, loyaltyProgramLevelId, lastUpdateDate, balance, companyName, chatId,
             firstPurchaseDate, sort, sourceId, deletedAt, addresses, countryName)
API_DESCRIBE(CustomersWithDebtsResponse, count, lastWeekCount, notReturnedCount, birthdayCount, customers, pitId)
API_DESCRIBE(DebtPaymentDto, amount, companyPaymentTypeId)
API_DESCRIBE(PaymentForDebtRequest, amount, shopId, financesActive, payments)
API_DESCRIBE(BulkPaymentDto, amount, companyPaymentTypeId)
API_DESCRIBE(BulkRepaymentRequest, customerId, payments)
API_DESCRIBE(UpdatedPaymentDto, id, amount, companyPaymentTypeId)
API_DESCRIBE(UpdatedTransactionDto, transactionId, payments)
API_DESCRIBE(UpdateClientDebtRequest, amount, comment, customerId, repaymentDate, transactions)

API_DEFINE_RECORD(ClientDebtShopDto)
API_DEFINE_RECORD(CustomerDto)
API_DEFINE_RECORD(CreatedByDto)
API_DEFINE_RECORD(CustomerDetailDto)
API_DEFINE_RECORD(ClientDebtPaymentTypeDto)
API_DEFINE_RECORD(ClientDebtPaymentDto)
API_DEFINE_RECORD(ClientDebtTransactionDto)
API_DEFINE_RECORD(ClientDebtItemDto)
API_DEFINE_ANSWER(ClientDebtsResponse)
API_DEFINE_ANSWER(CustomerDebtStatusResponse)
API_DEFINE_RECORD(ChannelDto)
API_DEFINE_RECORD(RegisteredShopDto)
API_DEFINE_RECORD(CustomerWithDebtDto)
API_DEFINE_ANSWER(CustomersWithDebtsResponse)
API_DEFINE_REQUEST(DebtPaymentDto)
API_DEFINE_REQUEST(PaymentForDebtRequest)
API_DEFINE_REQUEST(BulkPaymentDto)
API_DEFINE_REQUEST(BulkRepaymentRequest)
API_DEFINE_REQUEST(UpdatedPaymentDto)
API_DEFINE_REQUEST(UpdatedTransactionDto)
API_DEFINE_REQUEST(UpdateClientDebtRequest)

ClientDebtsResponse deserializeClientDebtsResponse(const Json& json) { return records::readPageAnswer<ClientDebtsResponse>(json, "client debts"); }
// Reads one debt directly, using the same record type as the items of a debts page, but with no
// list of skipped records to report into.
ClientDebtItemDto deserializeClientDebtItemDto(const Json& json) { return ClientDebtItemDto::fromJson(json); }
CustomerDebtStatusResponse deserializeCustomerDebtStatusResponse(const Json& json) { return CustomerDebtStatusResponse::fromJson(json); }
// Uses plain fromJson although the answer holds a list: CustomersWithDebtsResponse has no
// `skipped` member in which left-out customers could be reported.
CustomersWithDebtsResponse deserializeCustomersWithDebtsResponse(const Json& json) { return CustomersWithDebtsResponse::fromJson(json); }
// Writes the nested DebtPaymentDto entries along with the payment itself.
Json serializePaymentForDebtRequest(const PaymentForDebtRequest& request) { return request.toJson(); }
Json serializeBulkRepaymentRequest(const BulkRepaymentRequest& request) { return request.toJson(); }
// A null transactions list is written as JSON null, so the key is still present in the body.
Json serializeUpdateClientDebtRequest(const UpdateClientDebtRequest& request) { return request.toJson(); }

}  // namespace tovix::api::debts
