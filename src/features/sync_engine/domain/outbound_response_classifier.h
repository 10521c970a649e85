#pragma once

// Turns the senders' answers into one result per operation, with the facts the engine reacts to.

#include "features/sync_engine/domain/models/outbound_operation.h"
#include "features/sync_engine/domain/repositories/order_outbound_repository.h"
#include "features/sync_engine/domain/repositories/product_outbound_repository.h"

#include <chrono>

namespace tovix {

struct OrderClassification {
    OutboundResult result;
    bool unknownCustomer = false;
    bool historyClosed = false;
    std::optional<QString> rawErrorJson;
};

struct ProductLineOutcome {
    QString operationId;
    ProductSyncVerdict verdict = ProductSyncVerdict::requeue;
    std::optional<OutboundError> error;
};

struct ProductBatchClassification {
    QList<ProductLineOutcome> outcomes;
};

class OutboundResponseClassifier {
public:
    // Online failure time of 30 minutes or more turns a 20042 refusal terminal.
    static constexpr std::chrono::milliseconds kTemporaryRefusalLimit{30 * 60 * 1000};

    OrderClassification classifyOrder(const OrderOfflineResult& answer, std::chrono::milliseconds failingFor = std::chrono::milliseconds(0)) const;
    OrderClassification classifyOrderAnswer(const OrderOfflineAnswered& answer, std::chrono::milliseconds failingFor) const;
    ProductBatchClassification classifyProductBatch(const ProductImportResult& answer, const QList<OutboundProductLine>& lines) const;
};

}  // namespace tovix
