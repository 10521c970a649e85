#pragma once

// The queue's primary keys: one builder per operation kind, the entity id appended unchanged
// (no trimming, no escaping), so an entity has at most one queued operation of each kind.

#include <QString>

namespace tovix::OutboundDeduplicationKeys {

inline QString orderCreate(const QString& orderId) { return QStringLiteral("order:create:") + orderId; }
inline QString orderEdit(const QString& orderId) { return QStringLiteral("order:edit:") + orderId; }
inline QString orderDelete(const QString& orderId) { return QStringLiteral("order:delete:") + orderId; }
inline QString eposLogUpload(const QString& orderId) { return QStringLiteral("epos:log:") + orderId; }
inline QString customerCreate(const QString& customerId) { return QStringLiteral("customer:create:") + customerId; }
inline QString productCreate(const QString& productId) { return QStringLiteral("product:create:") + productId; }
inline QString productImportAccept(const QString& documentId) { return QStringLiteral("product-import:accept:") + documentId; }

}  // namespace tovix::OutboundDeduplicationKeys
