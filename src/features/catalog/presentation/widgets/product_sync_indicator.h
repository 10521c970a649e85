#pragma once

// The sync status in front of a name in a table: nothing while the entity was never queued,
// otherwise the outbound status icon in a 20 by 20 box, then a gap of 8, with the status's words
// as the cell's tooltip. The rows are painted, so the indicator is too; the table follows the
// status snapshots and repaints its rows on each.

#include "core/shared_ui/status/outbound_status.h"

#include <QRect>
#include <QString>

#include <optional>

class QPainter;

namespace tovix {
class PaintedSpinners;
}

namespace tovix::catalog {

class ProductSyncIndicator {
public:
    static constexpr int kBox = 20;
    static constexpr int kGap = 8;

    // The tooltip: empty while not queued.
    static QString statusText(OutboundEntityStatus status);
    // The status of a product in `snapshot`, from its origin where the snapshot does not know it.
    static OutboundEntityStatus statusOf(const QString& productId, bool createdOffline, std::optional<qint64> serverConfirmedAtMs,
                                         const std::optional<EntityStatusSnapshot>& snapshot);
    // Draws the icon at the left of `cell`, vertically centred, turning through `spinners`;
    // the width it took with its gap, 0 while not queued.
    static int paint(QPainter& painter, const QRect& cell, OutboundEntityStatus status, PaintedSpinners* spinners);
};

}  // namespace tovix::catalog
