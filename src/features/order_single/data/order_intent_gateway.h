#pragma once

// The order side of the outbound intents, run inside the caller's transaction so that the
// order row and its queued operations commit or roll back together.

#include "features/sync_engine/domain/outbound_intent_factory.h"
#include "features/sync_engine/domain/outbound_session_values.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

namespace tovix {
namespace sql {
class Session;
}
}  // namespace tovix

namespace tovix::order_single {

class OrderIntentGateway {
public:
    virtual ~OrderIntentGateway() = default;
    virtual void orderChanged(sql::Session& s, const QString& orderId) = 0;
    virtual void orderEdited(sql::Session& s, const QString& orderId) = 0;
    virtual void orderDeleted(sql::Session& s, const QString& orderId) = 0;
    // Both throw "An order request is still awaiting a server verdict" while one is in doubt.
    virtual void acceptServerOrder(sql::Session& s, const QString& orderId) = 0;
    virtual void cancelOrderDeletion(sql::Session& s, const QString& orderId) = 0;
};

class OutboundOrderIntentGateway final : public OrderIntentGateway {
public:
    OutboundOrderIntentGateway(std::shared_ptr<OutboundIntentFactory> factory, OutboundSessionValues session);
    void orderChanged(sql::Session& s, const QString& orderId) override;
    void orderEdited(sql::Session& s, const QString& orderId) override;
    void orderDeleted(sql::Session& s, const QString& orderId) override;
    void acceptServerOrder(sql::Session& s, const QString& orderId) override;
    void cancelOrderDeletion(sql::Session& s, const QString& orderId) override;

private:
    qint64 nowMs() const;
    std::shared_ptr<OutboundIntentFactory> factory_;
    OutboundSessionValues session_;
};

}  // namespace tovix::order_single
