#pragma once

#include "app/route/arguments/argument.h"
#include "core/value/value.h"

namespace tovix::app {

enum class CatalogSyncStatus { synced,
                               notSynced,
                               syncError };
TOVIX_ENUM(CatalogSyncStatus, synced, notSynced, syncError)

// "/catalog": the catalogue's initial sync-status filter, compared element by element in order.
struct CatalogPageArgument : Argument {
    QList<CatalogSyncStatus> syncStatuses;
    bool operator==(const CatalogPageArgument&) const = default;
};
TOVIX_VALUE(CatalogPageArgument, syncStatuses)

}  // namespace tovix::app
