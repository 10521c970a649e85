/*
 * Queues a completed order by passing the caller's database session, the shared intent factory and
 * the stored session values to OutboundIntentService, opening no transaction of its own.
 */
#include "app/di/outbound_payment_gateway.h"

#include "features/sync_engine/data/outbound_intent_service.h"

namespace tovix::app {

OutboundPaymentIntentGateway::OutboundPaymentIntentGateway(std::shared_ptr<OutboundIntentFactory> factory, OutboundSessionValues session)
    : factory_(std::move(factory)), session_(std::move(session)) {}

void OutboundPaymentIntentGateway::completeOrder(sql::Session& s, const QString& companyId, const OrderSnapshot& order) {
    OutboundIntentService::completeOrder(s, *factory_, session_, companyId, order);
}

}  // namespace tovix::app
