#pragma once

// The order side of the outbound engine: the pre-send check, the sends of an order's create,
// edit and fiscal log, the order's shift, and the move of a closed shift's unsent orders. The
// deletion goes straight to the remote data source. Nothing here throws to the engine: every
// outcome is an OrderOfflineResult.

#include "features/sync_engine/domain/models/outbound_operation.h"

#include <QCoroTask>
#include <QStringList>

#include <variant>

namespace tovix {

// One error the server stated for an order.
struct OrderOfflineError {
    int code = 0;  // 0 when absent or not numeric
    QString message;
    QStringList productIds;
    bool operator==(const OrderOfflineError&) const = default;
};

// The server's verdict on the order.
struct OrderOfflineAnswered {
    bool refused = false;
    QList<OrderOfflineError> errors;
    // {"errors": [...]} as JSON text; none without errors.
    std::optional<QString> note;
    bool operator==(const OrderOfflineAnswered&) const = default;

    static OrderOfflineAnswered accepted() { return {}; }
};

// No verdict could be read; the error says why.
struct OrderOfflineUnknown {
    OutboundError error;
    bool operator==(const OrderOfflineUnknown&) const = default;
};

using OrderOfflineResult = std::variant<OrderOfflineAnswered, OrderOfflineUnknown>;

class OrderOutboundRepository {
public:
    virtual ~OrderOutboundRepository() = default;
    // None when the operation may be sent, else a terminal error.
    virtual QCoro::Task<std::optional<OutboundError>> validate(OutboundOperation operation) = 0;
    virtual QCoro::Task<OrderOfflineResult> sendCreate(OutboundOperation operation) = 0;
    virtual QCoro::Task<OrderOfflineResult> sendEdit(OutboundOperation operation) = 0;
    virtual QCoro::Task<OrderOfflineResult> uploadEposLog(OutboundOperation operation) = 0;
    virtual QCoro::Task<std::optional<OutboundOrderShift>> shiftOf(OutboundOperation operation) = 0;
    // The ids of the orders moved onto the new shift; empty on failure.
    virtual QCoro::Task<QStringList> changeHistoryIds(QString cashboxId, QString newHistoryId, std::optional<QString> oldHistoryId) = 0;
};

}  // namespace tovix
