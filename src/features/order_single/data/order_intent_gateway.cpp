/*
 * Passes each order intent on to OutboundIntentService with the caller's database session, adding
 * the factory, the session values and the time where the service takes them. It opens no
 * transaction of its own, so the caller must already be inside one for the order row and the queue
 * to stay in step.
 */
#include "features/order_single/data/order_intent_gateway.h"

#include "features/sync_engine/data/outbound_intent_service.h"

namespace tovix::order_single {

OutboundOrderIntentGateway::OutboundOrderIntentGateway(std::shared_ptr<OutboundIntentFactory> factory, OutboundSessionValues session)
    : factory_(std::move(factory)), session_(std::move(session)) {}

// Time comes from the factory's clock, so replacing that clock also changes the times passed here.
qint64 OutboundOrderIntentGateway::nowMs() const { return factory_->nowUtc().toMSecsSinceEpoch(); }

void OutboundOrderIntentGateway::orderChanged(sql::Session& s, const QString& orderId) {
    OutboundIntentService::orderChanged(s, *factory_, session_, orderId, nowMs());
}

void OutboundOrderIntentGateway::orderEdited(sql::Session& s, const QString& orderId) {
    OutboundIntentService::enqueueOrderEdit(s, *factory_, session_, session_.company(), orderId);
}

void OutboundOrderIntentGateway::orderDeleted(sql::Session& s, const QString& orderId) {
    OutboundIntentService::enqueueOrderDelete(s, *factory_, session_, session_.company(), orderId, nowMs());
}

void OutboundOrderIntentGateway::acceptServerOrder(sql::Session& s, const QString& orderId) {
    OutboundIntentService::acceptServerOrder(s, orderId, nowMs());
}

void OutboundOrderIntentGateway::cancelOrderDeletion(sql::Session& s, const QString& orderId) {
    OutboundIntentService::cancelOrderDeletion(s, *factory_, session_, orderId, nowMs());
}

}  // namespace tovix::order_single
