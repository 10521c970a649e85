/*
 * Turns the status that the process's reader reports for one order into a fixed word that tests
 * can compare as text.
 */
#include "ui_status_probe.h"

#include "core/shared_ui/status/outbound_status.h"

namespace tovix::e2e {

QString shownOrderStatus(const QString& orderId) {
    auto reader = EntityStatusSources::reader();
    if (!reader) return QStringLiteral("none");
    // A reader without a snapshot yet counts as an empty one, so the order comes out as
    // "notQueued"; "none" is left for a missing reader.
    const auto snapshot = reader->current().value_or(EntityStatusSnapshot());
    switch (snapshot.of(orderId, OutboundEntityStatus::notQueued, OutboundEntityKind::order)) {
    case OutboundEntityStatus::notQueued: return QStringLiteral("notQueued");
    case OutboundEntityStatus::synced: return QStringLiteral("synced");
    case OutboundEntityStatus::sending: return QStringLiteral("sending");
    case OutboundEntityStatus::blocked: return QStringLiteral("blocked");
    case OutboundEntityStatus::blockedByConflict: return QStringLiteral("blockedByConflict");
    case OutboundEntityStatus::failed: return QStringLiteral("failed");
    }
    // Reached only by a value outside the listed cases.
    return QStringLiteral("none");
}

}  // namespace tovix::e2e
