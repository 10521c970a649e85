/*
 * Sends order creates, edits, deletions and fiscal logs to the backend and sorts the outcomes into
 * accepted, refused or unknown. A send builds its body, awaits the HTTP call and turns a failure
 * into a result for the caller. For edits and deletions a failure classed as terminal becomes an
 * answered refusal, while other classes stay unknown and keep their class. Those two also take the
 * correlation id from the message field of the HTTP response and pass it to awaitWsAnswer. A
 * create instead searches the body of a failed HTTP response for a verdict before it reports the
 * outcome as unknown.
 */
#include "features/sync_engine/data/datasources/order_outbound_remote_data_source.h"

#include "core/network/websocket/ws_rpc_client.h"
#include "core/services/logging/log.h"
#include "features/sync_engine/data/datasources/outbound_transport_error.h"
#include "features/sync_engine/data/mappers/offline_order_request.h"
#include "tovix_client/logs/logs_api_client.h"
#include "tovix_client/orders/orders_api_client.h"

namespace tovix {

using namespace api::orders;
using C = OutboundFailureClass;

namespace {

const QString kHttp = QStringLiteral("HTTP");

QString idText(const std::optional<QString>& id) { return id.value_or(QString()); }

// Reads what it can and skips the rest, so one malformed element does not lose the others. For
// example [{"product_id":"a"},{"product_id":7},"x"] gives just "a", and data that is not an array
// gives an empty list.
QStringList productIdsOf(const Json& data) {
    QStringList out;
    if (!data.is_array()) return out;
    for (const auto& element : data) {
        if (!element.is_object()) continue;
        const auto it = element.find("product_id");
        if (it == element.end() || !it->is_string()) continue;
        const QString id = QString::fromStdString(it->get<std::string>());
        if (!id.isEmpty()) out.push_back(id);
    }
    return out;
}

// Reads the first order of the response and ignores further ones. Missing data, a missing list and
// an empty list all give an unknown outcome rather than a refusal, because the backend has then
// said nothing about the order.
OrderOfflineResult fromOfflineResponse(const CreateOfflineOrdersResponse& response) {
    const CreateOfflineOrderDto* first = nullptr;
    if (response.data && response.data->orders && !response.data->orders->isEmpty()) first = &response.data->orders->front();
    if (!first) return OrderOfflineUnknown{{C::unknownOutcome, QStringLiteral("unknown_response"), QStringLiteral("order-offline answered without an order")}};

    OrderOfflineAnswered answer;
    // The type alone decides a refusal. An order with errors but another type counts as accepted
    // and still carries those errors, and a failed one without errors is refused with an empty
    // error list.
    answer.refused = first->type == CreateOfflineOrderType::fail;
    Json entries = Json::array();
    // Each error is kept in two forms: typed for code to act on, and as JSON for the note. A
    // missing code becomes 0 in the typed form but null in the note, so the note still shows that
    // none was given.
    for (const auto& e : first->errors.value_or(QList<ValidateErrorDto>{})) {
        OrderOfflineError error;
        error.code = int(e.errorCode.value_or(0));
        error.message = sanitizedErrorText(e.message.value_or(QString()));
        error.productIds = productIdsOf(e.data);
        answer.errors.push_back(std::move(error));
        Json entry = Json::object();
        entry["error_code"] = e.errorCode ? Json(*e.errorCode) : Json(nullptr);
        entry["message"] = e.message ? Json(e.message->toStdString()) : Json(nullptr);
        entry["data"] = e.data;
        entries.push_back(std::move(entry));
    }
    if (!answer.errors.isEmpty()) {
        Json note = Json::object();
        // The note is sanitized as one array, because the entries above hold the message and data
        // as received.
        note["errors"] = sanitizedErrorData(entries);
        answer.note = QString::fromStdString(note.dump());
    }
    return answer;
}

// Turns a single terminal error into the same answer shape that fromOfflineResponse builds, with
// the note holding an errors array of one entry. A code that is not a number becomes 0: "409"
// gives 409, while "unknown_response" gives 0.
OrderOfflineAnswered refusedBy(const OutboundError& error) {
    OrderOfflineAnswered answer;
    answer.refused = true;
    bool ok = false;
    const int code = error.code.toInt(&ok);
    answer.errors.push_back({ok ? code : 0, error.message, {}});
    Json entry = error.data ? *error.data : Json::object({{"message", error.message.toStdString()}});
    Json note = Json::object();
    note["errors"] = Json::array({std::move(entry)});
    answer.note = QString::fromStdString(note.dump());
    return answer;
}

// Only a failure classed as terminal proves that the backend turned the request down. Other
// classes are passed on whole, so the caller can still tell them apart.
OrderOfflineResult answeredOrUnknown(const net::HttpError& failure) {
    const OutboundError error = OrderOutboundRemoteDataSource::fromDio(failure);
    if (error.failureClass == C::terminal) return refusedBy(error);
    return OrderOfflineUnknown{error};
}

// An empty optional is the success value of awaitWsAnswer, so no error here means the backend
// accepted the request.
OrderOfflineResult fromWsAnswer(const std::optional<OutboundError>& error) {
    if (!error) return OrderOfflineAnswered::accepted();
    if (error->failureClass == C::terminal) return refusedBy(*error);
    return OrderOfflineUnknown{*error};
}

// Tries a plain string first, then a non-empty "message" inside an object, and last the raw JSON.
// For example {"message":"","code":5} falls through to the dump, so the code is not lost.
QString describe(const std::optional<Json>& error) {
    if (!error || error->is_null()) return QStringLiteral("the backend refused without a stated reason");
    if (error->is_string()) return QString::fromStdString(error->get<std::string>());
    if (error->is_object()) {
        const auto it = error->find("message");
        if (it != error->end() && it->is_string() && !it->get<std::string>().empty()) return QString::fromStdString(it->get<std::string>());
    }
    return QString::fromStdString(error->dump());
}

// The exception does not tell whether the request reached the backend, so the outcome is unknown
// and not a refusal.
OrderOfflineUnknown transportFailure(const std::exception& e) {
    return {{C::unknownOutcome, QStringLiteral("transport"), sanitizedErrorText(QString::fromUtf8(e.what()))}};
}

}  // namespace

// The arguments are taken by value because the coroutine frame must own them while it is
// suspended. An empty result means success. An error classed as terminal means the backend
// answered with a refusal, and unknownOutcome means no usable answer was obtained.
QCoro::Task<std::optional<OutboundError>> awaitWsAnswer(std::shared_ptr<net::WsRpcClient> client, QString correlationId, QString slug,
                                                        QString phrase, std::chrono::milliseconds timeout) {
    // Without an id there is nothing to match an answer against. The request was already accepted
    // over HTTP, so this is reported as unknown and not as refused.
    if (correlationId.isEmpty()) {
        co_return OutboundError{C::unknownOutcome, QStringLiteral("unknown_response"), phrase + QStringLiteral(" was accepted without a correlation id")};
    }
    std::optional<OutboundError> failure;
    try {
        // Thrown inside the try so that a null client ends in the general handler below and comes
        // back as an unknown outcome.
        if (!client) throw std::runtime_error("the websocket client is gone");
        auto waiting = client->awaitResponse(correlationId, slug, timeout);
        const net::WsRpcResponse answer = co_await std::move(waiting);
        if (answer.isSuccess()) co_return std::nullopt;
        const QString message = sanitizedErrorText(describe(answer.data.error));
        Json data = Json::object();
        data["message"] = message.toStdString();
        data["data"] = answer.data.data ? sanitizedErrorData(*answer.data.data) : Json(nullptr);
        // An unsuccessful answer is still an answer, hence terminal. fromWsAnswer then turns it
        // into a refusal, and because the code is not numeric the error code becomes 0.
        failure = OutboundError{C::terminal, QStringLiteral("unknown_response"), message, std::move(data)};
    } catch (const net::WsRpcTimeoutException&) {
        Log::e(QStringLiteral("awaitWsAnswer: no answer for ") + phrase + QStringLiteral(" [correlationId=") + correlationId +
               QStringLiteral(", slug=") + slug + QStringLiteral("]"));
        // The duration is cut down to whole seconds for the text: 60000 ms reads "60s" and 1500 ms
        // reads "1s".
        failure = OutboundError{C::unknownOutcome, QStringLiteral("timeout"),
                                QStringLiteral("no answer for ") + phrase + QStringLiteral(" in ") +
                                    QString::number(std::chrono::duration_cast<std::chrono::seconds>(timeout).count()) + QStringLiteral("s")};
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("awaitWsAnswer: the answer for ") + phrase + QStringLiteral(" could not be read"), e);
        failure = OutboundError{C::unknownOutcome, QStringLiteral("unknown_response"), sanitizedErrorText(QString::fromUtf8(e.what()))};
    }
    co_return failure;
}

// The API clients are used without a null check, so orders and logs must be set for the sends that
// use them. A null rpc is tolerated and makes edits and deletions come back as held.
OrderOutboundRemoteDataSource::OrderOutboundRemoteDataSource(std::shared_ptr<OrdersApiClient> orders,
                                                             std::shared_ptr<api::logs::LogsApiClient> logs,
                                                             std::shared_ptr<net::WsRpcClient> rpc, OutboundSessionValues session,
                                                             OutboundIdGenerator ids, std::chrono::milliseconds answerTimeout)
    : orders_(std::move(orders)), logs_(std::move(logs)), rpc_(std::move(rpc)), session_(std::move(session)), ids_(std::move(ids)),
      answerTimeout_(answerTimeout) {}

OutboundError OrderOutboundRemoteDataSource::fromDio(const net::HttpError& error) { return outboundErrorFromHttp(error); }

std::optional<OrderOfflineAnswered> OrderOutboundRemoteDataSource::offlineAnswerInBody(const net::HttpError& error,
                                                                                       const std::optional<QString>& orderId) {
    // The order id is needed to pick the verdict out of the body, and a failure without a response
    // has no body to read.
    if (!orderId || orderId->isEmpty() || !error.response) return std::nullopt;
    const auto verdict = offlineOrderVerdictFromErrorBody(error.response->body, *orderId);
    if (!verdict) return std::nullopt;
    const auto result = fromOfflineResponse(*verdict);
    // A verdict that fromOfflineResponse can't interpret is reported as none, so the caller falls
    // back to treating the HTTP failure itself as the outcome.
    if (const auto* answered = std::get_if<OrderOfflineAnswered>(&result)) return *answered;
    return std::nullopt;
}

EditOrderRequest OrderOutboundRemoteDataSource::editRequestOf(const OrderSnapshot& order, const QString& lastDateTimeOnline,
                                                              const OutboundIdGenerator& ids) {
    EditOrderRequest body;
    body.createdAt = order.createdAt;
    QString seller;
    if (const auto& detail = order.orderDetail) {
        body.cashboxId = detail->cashboxId;
        body.comment = detail->comment;
        body.customerId = detail->customerId;
        body.userId = detail->userId;
        body.withCashback = detail->withCashback;
        // The first seller of the first item stands for the whole order; sellers on later items
        // are not read.
        if (detail->orderItems && !detail->orderItems->isEmpty()) {
            const auto& sellers = detail->orderItems->front().sellers;
            if (sellers && !sellers->isEmpty()) seller = sellers->front().sellerId.value_or(QString());
        }
        for (const auto& p : detail->orderPayments.value_or(QList<OrderPaymentRecord>{})) {
            EditOrderPaymentsDto payment;
            payment.companyPaymentTypeId = p.companyPaymentTypeId;
            payment.id = ids();
            payment.isGiftCard = false;
            payment.paidAmount = p.paidAmount;
            payment.returnedAmount = p.returnedAmount;
            payment.name = p.companyPaymentType ? p.companyPaymentType->name : std::nullopt;
            payment.companyPaymentType.name = payment.name;
            body.orderPayments.push_back(std::move(payment));
        }
    }
    // The list has exactly one entry, which is an empty string when no seller was found.
    body.sellers = QList<QString>{seller};
    // A forced edit leaves lastUpdate unset. Anything other than true counts as not forced and
    // sends the time passed in.
    if (order.forceEdit != true) body.lastUpdate = lastDateTimeOnline;
    return body;
}

// Order detail and fiscal info are copied independently, so when one is missing its fields stay
// unset and the other half is still sent. The shift comes from cashboxHistoryId, and createdAt is
// the time in the fiscal info, not that of the order.
api::logs::EposLogRequest OrderOutboundRemoteDataSource::eposLogRequestOf(const OrderSnapshot& order) {
    api::logs::EposLogRequest body;
    body.orderId = order.id;
    if (const auto& detail = order.orderDetail) {
        body.shopId = detail->shopId;
        body.chequeId = detail->chequeId;
        body.shiftId = detail->cashboxHistoryId;
        body.userId = detail->userId;
    }
    if (const auto& epos = order.eposInfo) {
        body.terminalId = epos->terminalId;
        body.receiptSeq = epos->receiptSeq;
        body.qrCode = epos->qrCodeUrl;
        body.fiscalSign = epos->fiscalSign;
        body.createdAt = epos->dateTime;
    }
    return body;
}

QCoro::Task<OrderOfflineResult> OrderOutboundRemoteDataSource::createOffline(OrderSnapshot order, bool skipOfd) {
    const QString orderId = idText(order.id);
    OfflineOrderRequest request;
    // The request is built before anything is sent, so a debt without a customer is settled
    // locally as an invariant violation and never reaches the network.
    try {
        request = offlineOrderRequest(order, skipOfd, session_.device());
    } catch (const net::OrderDebtWithoutCustomer& e) {
        Log::e(QStringLiteral("OrderOutboundRemoteDataSource: order ") + orderId + QStringLiteral(" carries a debt with no customer"));
        co_return OrderOfflineUnknown{OutboundError::invariantViolation(QStringLiteral("local_validation"), QString::fromUtf8(e.what()))};
    }
    std::optional<OrderOfflineResult> result;
    try {
        auto sending = orders_->orderOffline(kHttp, std::move(request));
        const CreateOfflineOrdersResponse response = co_await std::move(sending);
        result = fromOfflineResponse(response);
    } catch (const net::HttpError& e) {
        // A verdict in the body outranks the HTTP status: an error status whose body states that
        // this order was accepted gives an accepted result.
        if (auto verdict = offlineAnswerInBody(e, order.id)) {
            Log::w(QStringLiteral("OrderOutboundRemoteDataSource: order-offline stated its verdict under HTTP ") +
                   QString::number(e.response ? e.response->statusCode : 0) + QStringLiteral(" [orderId=") + orderId +
                   QStringLiteral("] — read from the body, not the status"));
            result = *verdict;
        } else {
            // A status code of 0 is treated like a missing response. This text goes to the log
            // only; the returned error comes from fromDio.
            const QString note = (!e.response || e.response->statusCode == 0)
                                     ? QStringLiteral("no answer came back, the request may still have been committed — the backend may already hold this order")
                                     : QStringLiteral("the backend answered ") + QString::number(e.response->statusCode) +
                                           QStringLiteral(" without stating a verdict on the order");
            Log::e(QStringLiteral("OrderOutboundRemoteDataSource: order-offline failed [orderId=") + orderId + QStringLiteral("] — ") + note);
            // Unlike edit and deleteOrder, this stays unknown even when fromDio classes the
            // failure as terminal, because no verdict on the order was stated.
            result = OrderOfflineUnknown{fromDio(e)};
        }
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("OrderOutboundRemoteDataSource: order-offline failed [orderId=") + orderId + QStringLiteral("]"), e);
        result = transportFailure(e);
    }
    // The try block and both handlers each set the result, so it holds a value here.
    co_return *result;
}

// An empty return means the caller may send. Otherwise the caller must return the held result at
// once.
QCoro::Task<std::optional<OrderOfflineResult>> OrderOutboundRemoteDataSource::heldUntilSocketIsUp(QString phrase) {
    bool up = false;
    // A null client leaves the flag false and so counts as a socket that is down.
    if (rpc_) {
        auto waiting = rpc_->awaitTransport();
        up = co_await std::move(waiting);
    }
    if (up) co_return std::nullopt;
    Log::w(QStringLiteral("OrderOutboundRemoteDataSource: the websocket is down, holding ") + phrase +
           QStringLiteral(" until it can carry the answer"));
    // Classed as offline rather than unknownOutcome because nothing has been sent yet.
    co_return OrderOfflineResult{OrderOfflineUnknown{{C::offline, QStringLiteral("no_network"), QStringLiteral("no network")}}};
}

QCoro::Task<OrderOfflineResult> OrderOutboundRemoteDataSource::edit(OrderSnapshot order) {
    const QString orderId = idText(order.id);
    const QString phrase = QStringLiteral("the edit of order ") + orderId;
    auto holding = heldUntilSocketIsUp(phrase);
    if (auto held = co_await std::move(holding)) co_return *held;
    std::optional<OrderOfflineResult> result;
    QString correlationId;
    try {
        // The last online time is read after the wait for the socket, so the body carries the
        // value current at sending time.
        const EditOrderRequest body = editRequestOf(order, session_.lastOnline(), ids_);
        auto sending = orders_->editOrder(orderId, body.toJson());
        const api::BaseResponse response = co_await std::move(sending);
        correlationId = response.message.value_or(QString());
    } catch (const net::HttpError& e) {
        Log::e(QStringLiteral("OrderOutboundRemoteDataSource: order edit failed [orderId=") + orderId + QStringLiteral("]"), e);
        result = answeredOrUnknown(e);
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("OrderOutboundRemoteDataSource: order edit failed [orderId=") + orderId + QStringLiteral("]"), e);
        result = transportFailure(e);
    }
    // A failed HTTP call ends here, since no websocket answer can be matched to it. An empty
    // correlation id is not caught here but handled by awaitWsAnswer.
    if (result) co_return *result;
    auto answering = awaitWsAnswer(rpc_, correlationId, QStringLiteral("editOrder"), phrase, answerTimeout_);
    const auto answer = co_await std::move(answering);
    co_return fromWsAnswer(answer);
}

// Takes the same path as edit, with just the id to send and a different slug for the answer. The
// socket check has to stay ahead of the HTTP call, or a deletion could be accepted with no way to
// hear its outcome.
QCoro::Task<OrderOfflineResult> OrderOutboundRemoteDataSource::deleteOrder(QString orderId) {
    const QString phrase = QStringLiteral("the deletion of order ") + orderId;
    auto holding = heldUntilSocketIsUp(phrase);
    if (auto held = co_await std::move(holding)) co_return *held;
    std::optional<OrderOfflineResult> result;
    QString correlationId;
    try {
        auto sending = orders_->deleteOrder(orderId);
        const api::BaseResponse response = co_await std::move(sending);
        correlationId = response.message.value_or(QString());
    } catch (const net::HttpError& e) {
        Log::e(QStringLiteral("OrderOutboundRemoteDataSource: order delete failed [orderId=") + orderId + QStringLiteral("]"), e);
        result = answeredOrUnknown(e);
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("OrderOutboundRemoteDataSource: order delete failed [orderId=") + orderId + QStringLiteral("]"), e);
        result = transportFailure(e);
    }
    if (result) co_return *result;
    auto answering = awaitWsAnswer(rpc_, correlationId, QStringLiteral("delete/order"), phrase, answerTimeout_);
    const auto answer = co_await std::move(answering);
    co_return fromWsAnswer(answer);
}

QCoro::Task<OrderOfflineResult> OrderOutboundRemoteDataSource::uploadEposLog(OrderSnapshot order) {
    const QString orderId = idText(order.id);
    std::optional<OrderOfflineResult> result;
    try {
        auto sending = logs_->addEposLog(kHttp, eposLogRequestOf(order));
        co_await std::move(sending);
        // A call that returns without throwing is the whole confirmation. The response is not
        // inspected, and no websocket answer is awaited, so there is no socket check either.
        result = OrderOfflineAnswered::accepted();
    } catch (const net::HttpError& e) {
        Log::e(QStringLiteral("OrderOutboundRemoteDataSource: epos log failed [orderId=") + orderId + QStringLiteral("]"), e);
        result = answeredOrUnknown(e);
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("OrderOutboundRemoteDataSource: epos log failed [orderId=") + orderId + QStringLiteral("]"), e);
        result = transportFailure(e);
    }
    co_return *result;
}

}  // namespace tovix
