#pragma once

// The order in which the three lanes send: product batches per company and shop, entities by
// age, order transactions by the birth of their history.

#include "features/sync_engine/domain/models/outbound_operation.h"
#include "features/sync_engine/domain/repositories/product_outbound_repository.h"

#include <QHash>

#include <vector>

namespace tovix {

struct OutboundProductBatchPlan {
    QList<QList<OutboundProductLine>> batches;
    // Lines sharing a SKU and barcode with another line of the plan.
    QList<OutboundProductLine> heldOut;
};

class OutboundScheduler {
public:
    explicit OutboundScheduler(int productBatchSize = 100) : productBatchSize_(productBatchSize) {}

    // Groups keyed by company id + " " + shop id, in order of first appearance.
    std::vector<std::pair<QString, OutboundProductBatchPlan>> planProductBatches(const QList<OutboundProductLine>& lines) const;
    QList<OutboundOperation> orderEntities(const QList<OutboundOperation>& operations) const;
    QList<OutboundOperation> orderTransactions(const QList<OutboundOperation>& operations, const QHash<QString, QDateTime>& births) const;

private:
    int productBatchSize_;
};

}  // namespace tovix
