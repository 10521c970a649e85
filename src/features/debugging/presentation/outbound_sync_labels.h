#pragma once

// The words of the diagnostics queue screens: translated labels of the queue's kinds, statuses,
// failure classes, dependencies and block reasons, the derived row flags, the age format and
// the plain-text form of one operation that "copy all" puts on the clipboard.

#include "features/sync_engine/presentation/outbound_sync_bloc.h"

#include <QColor>
#include <QString>

#include <optional>

namespace tovix {

QString outboundKindLabel(OutboundOperationKind kind);
QString outboundStatusLabel(OutboundOperationStatus status);
QString outboundFailureClassLabel(OutboundFailureClass failureClass);
// None for a variant the screens do not describe.
std::optional<QString> outboundDependencyLabel(const OutboundDependency& dependency);
QString outboundBlockText(const OutboundBlockReason& reason);
// The stored error message in the program's language: the engine's own fixed texts ("server
// error", "request timeout", ...) by their keys, a server's message as it came.
QString outboundErrorMessageText(const QString& stored);
// The kind's title key with the item's title as its argument.
QString outboundRowTitle(OutboundOperationKind kind, const QString& title);
// The status chip's colour.
QColor outboundStatusColor(OutboundOperationStatus status);
// Whole seconds as seconds, minutes, hours or days (divisions truncate).
QString outboundAgeText(qint64 seconds);

// An order edit or deletion nothing waits for.
bool isCancellable(const OutboundQueueItem& item);
// The server may already hold the operation's effect.
bool mayBeHeldByBackend(const OutboundQueueItem& item);
bool isProductConflict(const OutboundQueueItem& item);
std::optional<ProductConflictServerCard> serverCard(const OutboundQueueItem& item);

// 34 lines "name: value", absent values as "null", times in ISO 8601 UTC.
QString outboundPlainText(const OutboundQueueItem& item);
// A time as local date and time, then the stored UTC time of day: "2025-03-01 14:03:07 (UTC 09:03:07)".
QString outboundTimeText(const std::optional<QDateTime>& utc);
// The text as two-space indented JSON, unchanged when it is not JSON.
QString outboundPrettyJson(const QString& text);

inline const QColor kOutboundAlertColor{0xEB, 0x57, 0x57};
inline const QColor kOutboundMutedColor{0x71, 0x71, 0x7A};

}  // namespace tovix
