#pragma once

// The payment's way into the outbound queue: the paid order is saved with its order-create
// operation (and the fiscal-log upload of a fiscalised order) inside the paid-order write's own
// transaction, so a sale is never paid locally without being queued for the server.

#include "features/payment/domain/payment_repositories.h"
#include "features/sync_engine/domain/outbound_intent_factory.h"

#include <memory>

namespace tovix::app {

class OutboundPaymentIntentGateway final : public payment::PaymentIntentGateway {
public:
    OutboundPaymentIntentGateway(std::shared_ptr<OutboundIntentFactory> factory, OutboundSessionValues session);
    void completeOrder(sql::Session& s, const QString& companyId, const OrderSnapshot& order) override;

private:
    std::shared_ptr<OutboundIntentFactory> factory_;
    OutboundSessionValues session_;
};

}  // namespace tovix::app
