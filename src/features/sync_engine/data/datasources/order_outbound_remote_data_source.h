#pragma once

// The HTTP and websocket side of the order sender. The create and the fiscal log are answered
// in the HTTP body; an edit or deletion is accepted over HTTP with a correlation id and
// answered on the websocket, so neither goes out while the websocket is down. Every outcome,
// transport failures included, comes back as an OrderOfflineResult.

#include "core/database_sqlite/models/order_snapshot.h"
#include "core/network/http/http_types.h"
#include "features/sync_engine/domain/outbound_session_values.h"
#include "features/sync_engine/domain/repositories/order_outbound_repository.h"
#include "tovix_client/logs/logs_records.h"
#include "tovix_client/orders/order_edit_records.h"

#include <chrono>
#include <memory>

namespace tovix {

namespace api::orders {
class OrdersApiClient;
}
namespace api::logs {
class LogsApiClient;
}
namespace net {
class WsRpcClient;
}

inline constexpr std::chrono::milliseconds kOrderWsAnswerTimeout{60000};

// Waits for the websocket answer of a request the server accepted over HTTP. None on success,
// else the error; never throws.
QCoro::Task<std::optional<OutboundError>> awaitWsAnswer(std::shared_ptr<net::WsRpcClient> client, QString correlationId, QString slug,
                                                        QString phrase, std::chrono::milliseconds timeout = kOrderWsAnswerTimeout);

class OrderOutboundRemoteDataSource {
public:
    OrderOutboundRemoteDataSource(std::shared_ptr<api::orders::OrdersApiClient> orders, std::shared_ptr<api::logs::LogsApiClient> logs,
                                  std::shared_ptr<net::WsRpcClient> rpc, OutboundSessionValues session,
                                  OutboundIdGenerator ids = &newOutboundOperationId,
                                  std::chrono::milliseconds answerTimeout = kOrderWsAnswerTimeout);
    virtual ~OrderOutboundRemoteDataSource() = default;

    virtual QCoro::Task<OrderOfflineResult> createOffline(OrderSnapshot order, bool skipOfd);
    virtual QCoro::Task<OrderOfflineResult> edit(OrderSnapshot order);
    virtual QCoro::Task<OrderOfflineResult> deleteOrder(QString orderId);
    virtual QCoro::Task<OrderOfflineResult> uploadEposLog(OrderSnapshot order);

    // The verdict on this order found in a failed answer's body, or none.
    static std::optional<OrderOfflineAnswered> offlineAnswerInBody(const net::HttpError& error, const std::optional<QString>& orderId);
    static OutboundError fromDio(const net::HttpError& error);

    // The edit body; every payment gets a fresh id from `ids`.
    static api::orders::EditOrderRequest editRequestOf(const OrderSnapshot& order, const QString& lastDateTimeOnline,
                                                       const OutboundIdGenerator& ids);
    static api::logs::EposLogRequest eposLogRequestOf(const OrderSnapshot& order);

private:
    QCoro::Task<std::optional<OrderOfflineResult>> heldUntilSocketIsUp(QString phrase);

    std::shared_ptr<api::orders::OrdersApiClient> orders_;
    std::shared_ptr<api::logs::LogsApiClient> logs_;
    std::shared_ptr<net::WsRpcClient> rpc_;
    OutboundSessionValues session_;
    OutboundIdGenerator ids_;
    std::chrono::milliseconds answerTimeout_;
};

}  // namespace tovix
