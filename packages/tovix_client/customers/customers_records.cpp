/*
 * Turns the customers area's records into and out of JSON. The macro lines first name the fields
 * of the structs and then define their readers and writers, while three small converters step in
 * where an answer may hold unexpected values: a verdict's status, a customer's external id and the
 * holders listed in an error. A page of customers comes in through deserializeCustomersResponse.
 * An offline upload goes out through serializeCreateOfflineCustomersRequest, and its answer comes
 * back as a CreateOfflineCustomersResponse, which verdictFor searches by customer id. No state is
 * kept between calls.
 */
#include "tovix_client/customers/customers_records.h"

#include "tovix_client/shared/record_support.h"

namespace tovix::api::customers {

namespace {

// Never fails: anything but a known text gives null.
struct LenientStatus {
    // The match is exact and case-sensitive: "failed" gives the enumerator, "Failed" gives null. A
    // new enumerator needs its own line here as well, or its text keeps reading as null.
    static std::optional<OfflineCustomerStatus> fromJson(const Json& j) {
        if (!j.is_string()) return std::nullopt;
        // Must stay below the is_string check, since get_ref throws on a value of another type.
        // The reference avoids a copy and lives as long as j.
        const auto& text = j.get_ref<const std::string&>();
        if (text == "created") return OfflineCustomerStatus::created;
        if (text == "skipped") return OfflineCustomerStatus::skipped;
        if (text == "failed") return OfflineCustomerStatus::failed;
        return std::nullopt;
    }
};

// The entry's "customer" object, its "external_id"; never fails.
struct CustomerExternalId {
    // Receives the whole value stored under "customer", because externalId is renamed to that key
    // further down, and picks the id out of it.
    static std::optional<QString> fromJson(const Json& j) {
        if (!j.is_object()) return std::nullopt;
        const auto it = j.find("external_id");
        if (it == j.end()) return std::nullopt;
        // dump writes an integer's own digits, so 9007199254740993 stays exact; going through a
        // double would round it to 9007199254740992.
        if (it->is_number_integer() || it->is_number_unsigned()) return QString::fromStdString(it->dump());
        if (it->is_number_float()) return value_detail::doubleText(it->get<double>());
        // An empty text drops through to the final null, as do true, null, arrays and objects, so
        // a value returned from a text is never empty.
        if (it->is_string() && !it->get_ref<const std::string&>().empty()) return QString::fromStdString(it->get<std::string>());
        return std::nullopt;
    }
};

// Declared early and defined in the second unnamed namespace below. Both blocks are the same
// namespace within one source file, so the two declarations name one type.
struct LenientHolders;

}  // namespace

// The names listed must be members of the structs in the header. `skipped` is left out of the
// CustomersResponse list because it is not part of the JSON.
API_DESCRIBE(CardDto, id, name, code, isActive)
API_DESCRIBE(ChannelDto, id, companyId, name)
API_DESCRIBE(RegisteredShopDto, id, name)
API_DESCRIBE(GroupsDto, id, companyId, name, sessionId, loyaltyLevelId, groupType, active, isAuto, description, externalId,
             createdAt, discountPercent, customerGroupId, segmentConditions, customerQty, worksOnRetailPrice, worksOnFreePrice,
             worksOnWholesalePrice)
API_DESCRIBE(CustomerDto, id, externalId, companyId, firstName, lastName, middleName, language, dateOfBirth, gender, phoneNumbers,
             maritalStatus, registeredShop, lastPurchaseDate, channel, smsNotification, phoneNotification,
             socialNetworkNotification, purchaseAmount, debtAmount, emailNotification, groups, createdAt, loyaltyProgramId,
             loyaltyProgramLevelId, lastUpdateDate, balance, companyName, chatId, firstPurchaseDate, sourceId, deletedAt, cards)
API_DESCRIBE(CustomersResponse, count, customers)
API_SKIPPING_ITEMS(CustomersResponse, customers, CustomerDto)
API_TRUNC(CustomersResponse, count)
API_DESCRIBE(CustomerCacheDto, companyId, createdAt, currentRecords, id, method, totalRecords, unionId, updatedAt, url)
API_DESCRIBE(CustomerCacheResponse, currentRecords, customerCache, totalRecords, unionId)
API_DESCRIBE(CreateCustomerRequest, id, dateOfBirth, emailNotification, firstName, gender, lastName, middleName, phoneNotification,
             phoneNumbers, smsNotification, socialNetworkNotification, shopId, registeredShop)
API_DESCRIBE(CreateOfflineCustomersRequest, customers)
API_VIA_ITEMS(CreateOfflineCustomersRequest, customers, CreateCustomerRequest)
TOVIX_ENUM(OfflineCustomerStatus, created, skipped, failed)
API_DESCRIBE(OfflineCustomerHolderDto, id, externalId, firstName, lastName, middleName, phoneList)
API_DESCRIBE(OfflineCustomerErrorDto, errorCode, message, data)
API_TRUNC(OfflineCustomerErrorDto, errorCode)
API_DESCRIBE(OfflineCustomerResultDto, id, status, deleted, error, externalId)
TOVIX_JSON_RENAME(OfflineCustomerResultDto, {"externalId", "customer"})
TOVIX_JSON_CONVERTER(OfflineCustomerResultDto, status, LenientStatus)
TOVIX_JSON_CONVERTER(OfflineCustomerResultDto, externalId, CustomerExternalId)
API_DESCRIBE(CreateOfflineCustomersDataDto, customers)
API_DESCRIBE(CreateOfflineCustomersResponse, statusCode, data)
API_TRUNC(CreateOfflineCustomersResponse, statusCode)

namespace {
// A list keeps its object elements and skips the others; a non-list gives null. The holders
// themselves are read strictly.
struct LenientHolders {
    // Keeps the order of the input: [{...}, 5, {...}] gives two holders. An exception from a
    // holder's own fromJson is not caught here and passes to the caller.
    static std::optional<QList<OfflineCustomerHolderDto>> fromJson(const Json& j) {
        if (!j.is_array()) return std::nullopt;
        QList<OfflineCustomerHolderDto> out;
        for (const auto& e : j) {
            if (e.is_object()) out.push_back(OfflineCustomerHolderDto::fromJson(e));
        }
        // An array without objects, such as [] or [1], gives an empty list rather than null, so it
        // stays distinct from a value that was no list.
        return out;
    }
};
}  // namespace
TOVIX_JSON_CONVERTER(OfflineCustomerErrorDto, data, LenientHolders)

API_DEFINE_RECORD(CardDto)
API_DEFINE_RECORD(ChannelDto)
API_DEFINE_RECORD(RegisteredShopDto)
API_DEFINE_RECORD(GroupsDto)
API_DEFINE_READER(CustomerDto)
API_DEFINE_WRITER_OMITTING_NULLS(CustomerDto, "registered_shop", "channel", "groups", "cards")
API_DEFINE_VALUE(CustomerDto)
API_DEFINE_ANSWER(CustomersResponse)
API_DEFINE_RECORD(CustomerCacheDto)
API_DEFINE_ANSWER(CustomerCacheResponse)
API_DEFINE_WRITER_OMITTING_NULLS(CreateCustomerRequest, "registered_shop")
API_DEFINE_VALUE(CreateCustomerRequest)
API_DEFINE_REQUEST(CreateOfflineCustomersRequest)
API_DEFINE_RECORD(OfflineCustomerHolderDto)
API_DEFINE_ANSWER(OfflineCustomerErrorDto)
API_DEFINE_ANSWER(OfflineCustomerResultDto)
API_DEFINE_ANSWER(CreateOfflineCustomersDataDto)
API_DEFINE_ANSWER(CreateOfflineCustomersResponse)

QString toString(OfflineCustomerStatus status) { return ::tovix::toText(status); }

// Scans from the front, so when an id occurs twice the earlier entry wins. The result is a copy
// and stays valid after the response is gone.
std::optional<OfflineCustomerResultDto> CreateOfflineCustomersResponse::verdictFor(const QString& customerId) const {
    // The order matters: data has to be known to hold a value before its customers can be looked
    // at.
    if (!data || !data->customers) return std::nullopt;
    for (const auto& entry : *data->customers) {
        // An entry whose id is null equals no text, not even an empty customerId, so it can never
        // be returned.
        if (entry.id == customerId) return entry;
    }
    return std::nullopt;
}

// The page goes through readPageAnswer with a label for the list, whereas the upload answer below
// is read directly with fromJson.
CustomersResponse deserializeCustomersResponse(const Json& json) { return records::readPageAnswer<CustomersResponse>(json, "customers list"); }
CreateOfflineCustomersResponse deserializeCreateOfflineCustomersResponse(const Json& json) {
    return CreateOfflineCustomersResponse::fromJson(json);
}
Json serializeCreateOfflineCustomersRequest(const CreateOfflineCustomersRequest& request) { return request.toJson(); }

}  // namespace tovix::api::customers
