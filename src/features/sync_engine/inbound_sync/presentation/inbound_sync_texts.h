#pragma once

// Display texts of a first-load progress record.

#include "features/sync_engine/inbound_sync/domain/sync_types.h"

namespace tovix::sync {

// "SYNC_STAGE_LOADING" with the loading resource's name; "" when nothing loads.
QString getInboundSyncStageText(const InboundSyncProgress& p);
// "SYNC_STAGE_AWAITING_SERVER" while the loading resource waits for the server's cache answer.
QString getInboundSyncAwaitingText(const InboundSyncProgress& p);
// The failure's text, or none when the view shows the offline message itself.
std::optional<QString> getInboundSyncFailureText(const InboundSyncProgress& p);
// The message key of a failure reason (before translation), for the same rule.
std::optional<QString> inboundSyncFailureKey(const InboundSyncProgress& p);

}  // namespace tovix::sync
