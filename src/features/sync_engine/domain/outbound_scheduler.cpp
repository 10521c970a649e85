/*
 * Turns flat lists of queued operations into sending plans, without touching the queue itself.
 * Product creates are split into company and shop groups, sorted by age, cleared of lines that
 * share an identity and cut into batches. The other two methods filter one lane out of a mixed
 * list and sort it. The methods are const and keep no state between calls, so the caller must pass
 * a fresh list each time.
 */
#include "features/sync_engine/domain/outbound_scheduler.h"

#include <QSet>

#include <algorithm>

namespace tovix {

namespace {

// The operation id breaks ties, so operations created in the same instant come out in the same
// order on each run.
bool byAge(const OutboundOperation& a, const OutboundOperation& b) {
    if (a.createdAtUtc != b.createdAtUtc) return a.createdAtUtc < b.createdAtUtc;
    return a.operationId < b.operationId;
}

}  // namespace

std::vector<std::pair<QString, OutboundProductBatchPlan>> OutboundScheduler::planProductBatches(const QList<OutboundProductLine>& lines) const {
    std::vector<std::pair<QString, QList<OutboundProductLine>>> groups;
    QHash<QString, std::size_t> groupIndex;
    for (const auto& line : lines) {
        if (line.operation.kind != OutboundOperationKind::productCreate) continue;
        const QString key = line.operation.companyId + QLatin1Char(' ') + line.operation.shopId.value_or(QString());
        // The hash stores an index, not a pointer, because push_back may move the groups in
        // memory.
        auto it = groupIndex.constFind(key);
        if (it == groupIndex.cend()) {
            it = groupIndex.insert(key, groups.size());
            groups.push_back({key, {}});
        }
        groups[*it].second.push_back(line);
    }
    std::vector<std::pair<QString, OutboundProductBatchPlan>> out;
    for (auto& [key, group] : groups) {
        std::stable_sort(group.begin(), group.end(), [](const auto& a, const auto& b) { return byAge(a.operation, b.operation); });
        QHash<QString, int> firstOfKey;
        QSet<int> held;
        QList<int> heldOrder;
        auto hold = [&](int i) {
            if (!held.contains(i)) {
                held.insert(i);
                heldOrder.push_back(i);
            }
        };
        for (int i = 0; i < group.size(); ++i) {
            // The zero character keeps the two parts apart: SKU "ab" with barcode "c" must not
            // equal SKU "a" with barcode "bc".
            const QString k = group[i].identity.sku + QChar(0) + group[i].identity.barcode;
            auto f = firstOfKey.constFind(k);
            if (f == firstOfKey.cend()) {
                firstOfKey.insert(k, i);
            } else {
                hold(*f);
                hold(i);
            }
        }
        OutboundProductBatchPlan plan;
        for (int i : heldOrder) plan.heldOut.push_back(group[i]);
        QList<OutboundProductLine> batch;
        for (int i = 0; i < group.size(); ++i) {
            if (held.contains(i)) continue;
            batch.push_back(group[i]);
            // With 250 free lines and a size of 100 this cuts batches of 100 and 100, and the
            // remaining 50 are added after the loop.
            if (batch.size() == productBatchSize_) {
                plan.batches.push_back(batch);
                batch.clear();
            }
        }
        if (!batch.isEmpty()) plan.batches.push_back(batch);
        out.push_back({key, plan});
    }
    return out;
}

QList<OutboundOperation> OutboundScheduler::orderEntities(const QList<OutboundOperation>& operations) const {
    QList<OutboundOperation> out;
    for (const auto& op : operations)
        if (op.lane() == OutboundLane::entities) out.push_back(op);
    std::stable_sort(out.begin(), out.end(), byAge);
    return out;
}

QList<OutboundOperation> OutboundScheduler::orderTransactions(const QList<OutboundOperation>& operations,
                                                              const QHash<QString, QDateTime>& births) const {
    QList<OutboundOperation> out;
    for (const auto& op : operations)
        if (op.lane() == OutboundLane::transactions) out.push_back(op);
    // An operation without a history root, or whose root has no known birth, sorts by its own
    // creation time.
    auto birthOf = [&](const OutboundOperation& op) {
        if (op.historyRootId) {
            auto it = births.constFind(*op.historyRootId);
            if (it != births.cend()) return *it;
        }
        return op.createdAtUtc;
    };
    std::stable_sort(out.begin(), out.end(), [&](const OutboundOperation& a, const OutboundOperation& b) {
        const QDateTime ba = birthOf(a), bb = birthOf(b);
        if (ba != bb) return ba < bb;
        if (a.sequence != b.sequence) return a.sequence < b.sequence;
        return byAge(a, b);
    });
    return out;
}

}  // namespace tovix
