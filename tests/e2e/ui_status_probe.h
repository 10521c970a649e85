#pragma once

// What the screens' status parts show for an order, read through their own contract in the
// process's container (this file's source sees only the UI kit's status types).

#include <QString>

namespace tovix::e2e {

// "notQueued", "synced", "sending", "blocked", "blockedByConflict", "failed"; "none" without a reader.
QString shownOrderStatus(const QString& orderId);

}  // namespace tovix::e2e
