#pragma once

// Settling the unsent marks of legacy orders and customers (core/value/legacy_sync_status.h).
// The marks run inside the caller's legacy write transaction; an object whose own id is not one asked for (a hash that
// hit another object) is left alone.

#include "core/value/legacy_sync_status.h"
#include "database/legacy_object_store.h"

#include <QSet>
#include <QString>

#include <optional>

namespace tovix::legacy {

void markLegacyOrdersQueuedInTxn(LegacyObjectStore& store, const QSet<QString>& orderIds);
void markLegacyCustomersQueuedInTxn(LegacyObjectStore& store, const QSet<QString>& customerIds);

}  // namespace tovix::legacy
