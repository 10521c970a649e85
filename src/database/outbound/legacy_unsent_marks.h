#pragma once

// The unsent marks of legacy orders and customers: "PROCESS" and "FAIL" are unsent, settling
// turns them into "SUCCESS" and leaves every other value alone. The marks run inside the
// caller's legacy write transaction; an object whose own id is not one asked for (a hash that
// hit another object) is left alone.

#include "database/legacy_object_store.h"

#include <QSet>
#include <QString>

#include <optional>

namespace tovix::legacy {

bool isLegacyUnsent(const std::optional<QString>& status);
std::optional<QString> settledLegacyStatus(const std::optional<QString>& status);

void markLegacyOrdersQueuedInTxn(LegacyObjectStore& store, const QSet<QString>& orderIds);
void markLegacyCustomersQueuedInTxn(LegacyObjectStore& store, const QSet<QString>& customerIds);

}  // namespace tovix::legacy
