/*
 * Sends a customer made offline to the backend, sorts the answer into success, refusal or unknown
 * outcome, and settles conflicts over a phone number. A refusal for a phone number already in use
 * is stored on the operation as code "1002" with the holders as JSON. Later conflictOffer reads
 * that code and JSON back to find the backend's customer, and resolveConflict applies the chosen
 * way out. The code string and the JSON shape are therefore a contract between the sending half
 * and the resolving half.
 */
#include "features/sync_engine/data/repositories/customer_outbound_repository_impl.h"

#include "core/database_sqlite/daos/customer_dao.h"
#include "core/services/logging/log.h"
#include "features/sync_engine/data/datasources/order_outbound_remote_data_source.h"
#include "features/sync_engine/data/datasources/outbound_transport_error.h"
#include "features/sync_engine/data/mappers/outbound_record_mapping.h"
#include "tovix_client/customers/customers_api_client.h"

#include <algorithm>

namespace tovix {

using namespace api::customers;
using C = OutboundFailureClass;

// ---- phone identity ----

QString CustomerPhoneIdentity::normalize(const QString& phone) {
    // Keeps only the ASCII digits, so "+1 (202) 555-0143" becomes "12025550143". Digits of other
    // scripts are dropped, and a text without digits gives an empty string, which the callers
    // below discard.
    QString out;
    for (const QChar c : phone) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) out.push_back(c);
    }
    return out;
}

QSet<QString> CustomerPhoneIdentity::normalizeAll(const std::optional<QList<QString>>& phones) {
    QSet<QString> out;
    for (const auto& p : phones.value_or(QList<QString>{})) {
        const QString n = normalize(p);
        // An empty form must not get into the set, or two unrelated entries without digits would
        // look like the same number.
        if (!n.isEmpty()) out.insert(n);
    }
    return out;
}

QStringList CustomerPhoneIdentity::patternsOf(const std::optional<QList<QString>>& phones) {
    QStringList out;
    for (const auto& p : phones.value_or(QList<QString>{})) {
        const QString n = normalize(p);
        if (n.isEmpty()) continue;
        // Puts a star before, between and after the digits, so 123 becomes "*1*2*3*". Read as a
        // wildcard this finds "1-23" whatever the separators, but it also finds "1923", so a hit
        // is a candidate and not proof of the same number.
        QString pattern = QStringLiteral("*");
        for (const QChar c : n) {
            pattern.push_back(c);
            pattern.push_back(QLatin1Char('*'));
        }
        if (!out.contains(pattern)) out.push_back(pattern);
    }
    return out;
}

// Either sign is enough: the code, or one of the two phrases in the message, whatever its letter
// case. An absent code never equals 1002, so the message decides then.
bool CustomerPhoneConflict::matches(std::optional<qint64> errorCode, const QString& message) {
    if (errorCode == 1002) return true;
    const QString lower = message.toLower();
    return lower.contains(QStringLiteral("phone dup")) || lower.contains(QStringLiteral("customer with this phone"));
}

// Accepts a list under "data", a single object under "data", or a bare object, and returns the
// first usable id. For {"data":[{"id":null},{"id":" c7 "}]} the result is c7.
std::optional<QString> CustomerPhoneConflict::serverCustomerIdOf(const std::optional<QString>& errorData) {
    if (!errorData || errorData->isEmpty()) return std::nullopt;
    Json decoded;
    try {
        decoded = Json::parse(errorData->toStdString());
    } catch (...) {
        return std::nullopt;
    }
    if (!decoded.is_object()) return std::nullopt;
    Json list = Json::array();
    const auto data = decoded.find("data");
    if (data != decoded.end() && data->is_array()) {
        list = *data;
    } else if (data != decoded.end() && data->is_object()) {
        list.push_back(*data);
    } else {
        // Also the path for "data": null, as refusalOf writes when no holders were named. The
        // outer object then has no "id", and the result is none.
        list.push_back(decoded);
    }
    for (const auto& element : list) {
        if (!element.is_object()) continue;
        const auto id = element.find("id");
        if (id == element.end() || !id->is_string()) continue;
        const QString text = QString::fromStdString(id->get<std::string>()).trimmed();
        if (!text.isEmpty()) return text;
    }
    return std::nullopt;
}

// ---- sender ----

namespace {

OutboundError danglingCustomer(const QString& id) {
    return OutboundError::invariantViolation(QStringLiteral("dangling_source"),
                                             QStringLiteral("the customer ") + id + QStringLiteral(" no longer exists locally"));
}

// Absent values are written as explicit nulls, so every key is there in each holder. An absent
// phone list becomes null and an empty one [], which keeps the two apart.
Json holderJson(const OfflineCustomerHolderDto& h) {
    auto text = [](const std::optional<QString>& v) { return v ? Json(v->toStdString()) : Json(nullptr); };
    Json out = Json::object();
    out["id"] = text(h.id);
    out["external_id"] = text(h.externalId);
    out["first_name"] = text(h.firstName);
    out["last_name"] = text(h.lastName);
    out["middle_name"] = text(h.middleName);
    if (h.phoneList) {
        Json phones = Json::array();
        for (const auto& p : *h.phoneList) phones.push_back(p.toStdString());
        out["phone_list"] = phones;
    } else {
        out["phone_list"] = nullptr;
    }
    return out;
}

// Turns a refused result into a terminal error. Its data holds the message and, under "data", the
// holders the backend named, which is the shape serverCustomerIdOf takes apart later.
OutboundError refusalOf(const OfflineCustomerResultDto& result, const QString& customerId) {
    const auto& error = result.error;
    QString message = error && error->message ? *error->message : QString();
    if (message.isEmpty()) message = QStringLiteral("the customer was refused without a stated reason");
    Json data = Json::object();
    data["message"] = message.toStdString();
    if (error && error->data && !error->data->isEmpty()) {
        Json holders = Json::array();
        for (const auto& h : *error->data) holders.push_back(holderJson(h));
        data["data"] = holders;
    } else {
        data["data"] = nullptr;
    }
    const std::optional<qint64> code = error ? error->errorCode : std::nullopt;
    if (CustomerPhoneConflict::matches(code, message)) {
        Log::w(QStringLiteral("CustomerOutboundRepository: the backend already holds this phone number [customerId=") + customerId +
               QStringLiteral(", message=") + sanitizedErrorText(message) + QStringLiteral("]"));
        // The code is set to "1002" whatever the backend sent, because conflictOffer compares with
        // exactly this string. A refusal with no code and the message "Phone dup" thus still leads
        // to an offer.
        return sanitized({C::terminal, QStringLiteral("1002"), message, data});
    }
    const QString codeText = code ? QString::number(*code) : QStringLiteral("unknown_response");
    Log::w(QStringLiteral("CustomerOutboundRepository: the backend refused the customer [customerId=") + customerId + QStringLiteral(", code=") +
           (code ? QString::number(*code) : QStringLiteral("null")) + QStringLiteral("]"));
    return sanitized({C::terminal, codeText, message, data});
}

}  // namespace

CustomerOutboundRepositoryImpl::CustomerOutboundRepositoryImpl(CustomerDao& customers, std::shared_ptr<CustomersApiClient> api,
                                                               std::shared_ptr<CustomerOutboundLocalDataSource> local, OutboundClock clock)
    : customers_(customers), api_(std::move(api)), local_(std::move(local)), clock_(std::move(clock)) {}

// Builds a batch of one customer. The shop object is always set, with its fields left at their
// defaults if the customer has no registered shop, and shopId repeats the id inside it.
CreateOfflineCustomersRequest CustomerOutboundRepositoryImpl::requestOf(const CustomerSnapshot& c) {
    CreateCustomerRequest r;
    r.id = c.id;
    r.dateOfBirth = c.dateOfBirth;
    r.firstName = c.firstName;
    r.gender = c.gender;
    r.lastName = c.lastName;
    r.middleName = c.middleName;
    r.phoneNumbers = c.phoneNumbers;
    RegisteredShopDto shop;
    if (c.registeredShop) {
        shop.id = c.registeredShop->id;
        shop.name = c.registeredShop->name;
    }
    r.shopId = shop.id;
    r.registeredShop = shop;
    CreateOfflineCustomersRequest request;
    request.customers.push_back(std::move(r));
    return request;
}

// Checks only that the customer still exists locally. sendCreate checks again, since the row can
// go away between the two calls.
QCoro::Task<std::optional<OutboundError>> CustomerOutboundRepositoryImpl::validate(OutboundOperation operation) {
    auto reading = customers_.get(operation.entityId);
    const auto customer = co_await std::move(reading);
    if (!customer) co_return danglingCustomer(operation.entityId);
    co_return std::nullopt;
}

QCoro::Task<OutboundResult> CustomerOutboundRepositoryImpl::sendCreate(OutboundOperation operation) {
    const QString id = operation.entityId;
    auto reading = customers_.get(id);
    const auto customer = co_await std::move(reading);
    if (!customer) co_return OutboundResult::failed(danglingCustomer(id));

    // Both live outside the try block, as the verdict is needed again after it to keep the
    // external id.
    std::optional<OutboundResult> result;
    std::optional<OfflineCustomerResultDto> verdict;
    try {
        auto sending = api_->createOfflineCustomers(QStringLiteral("HTTP"), requestOf(*customer));
        const CreateOfflineCustomersResponse response = co_await std::move(sending);
        verdict = response.verdictFor(id);
        const auto status = verdict ? verdict->status : std::nullopt;
        // Skipped counts as success just like created. If the backend reports the skipped customer
        // as deleted, that is only logged and the operation still succeeds.
        if (status == OfflineCustomerStatus::created || status == OfflineCustomerStatus::skipped) {
            if (status == OfflineCustomerStatus::skipped && verdict->deleted == true) {
                Log::w(QStringLiteral("CustomerOutboundRepository: the backend holds this customer as deleted [customerId=") + id + QStringLiteral("]"));
            }
            result = OutboundResult::succeeded();
        } else if (status == OfflineCustomerStatus::failed) {
            result = OutboundResult::failed(refusalOf(*verdict, id));
        } else {
            Log::w(QStringLiteral("CustomerOutboundRepository: customer-offline answered without a verdict on the customer [customerId=") + id +
                   QStringLiteral(", statusCode=") + (response.statusCode ? QString::number(*response.statusCode) : QStringLiteral("null")) +
                   QStringLiteral(", answered=") + (verdict ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral("]"));
            // With no verdict, or one with another status, nothing shows whether the customer was
            // stored, so the outcome is unknown rather than refused.
            result = OutboundResult::failed({C::unknownOutcome, QStringLiteral("unknown_response"),
                                             QStringLiteral("customer-offline answered without a verdict on customer ") + id});
        }
    } catch (const net::HttpError& e) {
        Log::e(QStringLiteral("CustomerOutboundRepository: create failed [customerId=") + id + QStringLiteral("]"), e);
        result = OutboundResult::failed(OrderOutboundRemoteDataSource::fromDio(e));
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("CustomerOutboundRepository: create failed [customerId=") + id + QStringLiteral("]"), e);
        result = OutboundResult::failed({C::unknownOutcome, QStringLiteral("transport"), sanitizedErrorText(QString::fromUtf8(e.what()))});
    }
    // Runs only after a success that came with an external id, and in its own try block so that a
    // local write error can't turn a customer the backend accepted into a failed send.
    if (result->isSuccess() && verdict && verdict->externalId) {
        // The customer number is a nicety: failing to keep it does not undo the success.
        try {
            auto keeping = customers_.putExternalId(id, verdict->externalId);
            co_await std::move(keeping);
        } catch (const std::exception& e) {
            Log::e(QStringLiteral("CustomerOutboundRepository: keeping the number failed [customerId=") + id + QStringLiteral("]"), e);
        }
    }
    co_return *result;
}

// Returns none unless the operation failed with the phone conflict code. Otherwise there is always
// an offer, though its server id may be empty, in which case accepting the backend customer will
// not work.
QCoro::Task<std::optional<CustomerConflictOffer>> CustomerOutboundRepositoryImpl::conflictOffer(OutboundOperation operation) {
    if (operation.lastErrorCode != QStringLiteral("1002")) co_return std::nullopt;
    const QString localId = operation.entityId;
    std::optional<QString> serverId = CustomerPhoneConflict::serverCustomerIdOf(operation.lastErrorData);
    // An id equal to the local one names no other customer to switch to, so it is treated like a
    // missing one and the search by phone takes over.
    if (!serverId || *serverId == localId) {
        auto reading = local_->get(localId);
        const auto local = co_await std::move(reading);
        auto searching = local_->serverCustomerByPhone(localId, local ? local->phoneNumbers : std::nullopt);
        const auto found = co_await std::move(searching);
        serverId = found ? found->id : std::nullopt;
    }
    CustomerConflictOffer offer;
    offer.operationId = operation.operationId;
    offer.customerId = localId;
    offer.serverCustomerId = serverId;
    if (serverId) {
        auto reading = local_->get(*serverId);
        // Tells whether the backend's customer is already stored on this device.
        offer.serverCustomerKnown = (co_await std::move(reading)).has_value();
    }
    auto unsent = local_->unsentOrdersOf(localId);
    const auto orders = co_await std::move(unsent);
    // One unsent order with a debt is enough to rule out detaching. With no unsent orders none_of
    // is true, so detaching is allowed.
    offer.canDetach = std::none_of(orders.begin(), orders.end(), [](const OrderSnapshot& o) { return o.debt.has_value(); });
    co_return offer;
}

// The result is the operation after the decision. Only the branch that accepts the backend
// customer passes the changed record on for storing; the other branches just return a changed
// copy. An operation returned unchanged means that the choice could not be carried out.
QCoro::Task<OutboundOperation> CustomerOutboundRepositoryImpl::resolveConflict(OutboundOperation operation, CustomerConflictResolution resolution) {
    const QDateTime now = clock_ ? clock_().toUTC() : QDateTime::currentDateTimeUtc();
    switch (resolution) {
    case CustomerConflictResolution::retryUnchanged: {
        OutboundOperationChanges c;
        c.status = OutboundOperationStatus::pending;
        c.updatedAtUtc = now;
        // Clearing the backoff count, the next attempt time and the lease together makes the
        // operation ready at once, as if it had not failed before.
        c.backoffAttempt = 0;
        c.clearError = true;
        c.clearLease = true;
        c.clearNextAttempt = true;
        co_return operation.copyWith(c);
    }
    case CustomerConflictResolution::acceptServerCustomer: {
        // The offer is worked out again here rather than taken from the caller, so the decision
        // rests on the data as it is now.
        auto offering = conflictOffer(operation);
        const auto offer = co_await std::move(offering);
        if (!offer || !offer->serverCustomerId) {
            Log::e(QStringLiteral("CustomerOutboundRepository: no backend customer to accept [operationId=") + operation.operationId +
                   QStringLiteral(", customerId=") + operation.entityId + QStringLiteral("]"));
            co_return operation;
        }
        const QString serverId = *offer->serverCustomerId;
        OutboundOperationChanges c;
        c.status = OutboundOperationStatus::succeeded;
        c.entityId = serverId;
        c.updatedAtUtc = now;
        c.completedAtUtc = now;
        // The operation counts as succeeded although its own create was refused; this code in the
        // error field records how it came to that.
        c.lastErrorCode = QStringLiteral("duplicate_accepted_by_user");
        c.lastErrorMessage = QStringLiteral("the user accepted the backend customer ") + serverId;
        c.clearLease = true;
        c.clearNextAttempt = true;
        OutboundOperation accepted = operation.copyWith(c);
        // copyWith left `operation` untouched, so its entityId is still the local id. The store
        // gets both sides of the switch: the local customer and the backend one that takes its
        // place.
        auto storing = local_->acceptServerCustomer(outbound_mapping::toRecord(accepted), operation.entityId, serverId);
        co_await std::move(storing);
        co_return accepted;
    }
    case CustomerConflictResolution::detachFromTransactions: {
        auto offering = conflictOffer(operation);
        const auto offer = co_await std::move(offering);
        if (offer && !offer->canDetach) {
            Log::w(QStringLiteral("CustomerOutboundRepository: refusing to detach ") + operation.entityId +
                   QStringLiteral(" — a sale of this customer was paid on credit"));
            co_return operation;
        }
        // The orders are detached before the cancelled copy is made, so if detaching throws, the
        // caller gets no cancelled operation.
        auto detaching = local_->detachFromOrders(operation.entityId);
        co_await std::move(detaching);
        OutboundOperationChanges c;
        c.status = OutboundOperationStatus::cancelled;
        c.updatedAtUtc = now;
        c.completedAtUtc = now;
        c.clearLease = true;
        c.clearNextAttempt = true;
        co_return operation.copyWith(c);
    }
    }
    co_return operation;
}

}  // namespace tovix
