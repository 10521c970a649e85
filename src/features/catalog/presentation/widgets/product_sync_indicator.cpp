/*
 * Settles a product's outbound status from its origin and a snapshot, then turns such a value into
 * tooltip words or a painted icon, keeping no state between calls.
 */
#include "features/catalog/presentation/widgets/product_sync_indicator.h"

#include "core/localization/translator.h"
#include "core/shared_ui/parts/loaders.h"
#include "shared/domain/models/outbound_entity_status.h"

#include <QPainter>

namespace tovix::catalog {

QString ProductSyncIndicator::statusText(OutboundEntityStatus status) {
    const auto group = syncGroupOf(status);
    // A status that belongs to no group has no words, so its cell gets an empty tooltip.
    if (!group) return {};
    switch (*group) {
    case OutboundSyncGroup::synced: return tovix::tr(QStringLiteral("FILTER_SYNC_STATUS_SYNCED"));
    case OutboundSyncGroup::notSynced: return tovix::tr(QStringLiteral("FILTER_SYNC_STATUS_NOT_SYNCED"));
    case OutboundSyncGroup::syncError: return tovix::tr(QStringLiteral("FILTER_SYNC_STATUS_ERROR"));
    }
    return {};
}

OutboundEntityStatus ProductSyncIndicator::statusOf(const QString& productId, bool createdOffline, std::optional<qint64> serverConfirmedAtMs,
                                                    const std::optional<EntityStatusSnapshot>& snapshot) {
    // The origin serves twice: as the whole answer without a snapshot, and as the fallback handed
    // to the snapshot.
    const OutboundEntityStatus origin = outboundStatusFromOrderOrigin(createdOffline, serverConfirmedAtMs);
    return snapshot ? snapshot->of(productId, origin, OutboundEntityKind::product) : origin;
}

int ProductSyncIndicator::paint(QPainter& painter, const QRect& cell, OutboundEntityStatus status, PaintedSpinners* spinners) {
    if (status == OutboundEntityStatus::notQueued) return 0;
    const QRect box(cell.left(), cell.center().y() - kBox / 2, kBox, kBox);
    // Without spinners a spinning status is drawn still, at turn 0; a turn of 0.25 becomes 90
    // degrees.
    const double turn = OutboundStatusIcon::spins(status) && spinners ? spinners->turnFor(box) : 0.0;
    OutboundStatusIcon::draw(painter, box, status, turn * 360);
    return kBox + kGap;
}

}  // namespace tovix::catalog
