#pragma once

#include "app/route/arguments/argument.h"
#include "core/shared_ui/status/outbound_entity_status.h"
#include "core/value/value.h"

namespace tovix::app {

using CatalogSyncStatus = OutboundSyncGroup;

// "/catalog": the catalogue's initial sync-status filter, compared element by element in order.
struct CatalogPageArgument : Argument {
    QList<CatalogSyncStatus> syncStatuses;
    bool operator==(const CatalogPageArgument&) const = default;
};
TOVIX_VALUE(CatalogPageArgument, syncStatuses)

}  // namespace tovix::app
