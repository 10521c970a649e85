/*
 * Gives the inbound sync types their behaviour: names and lookup for resources, permission gates,
 * result construction, exception texts and progress figures. The resource name table is the common
 * base, since display keys, result texts and most exception messages are derived from it. Gates
 * are shared function objects that test a permission snapshot, and results are built through one
 * factory per kind. Exceptions compose their full text when constructed, and errorText later reads
 * it back from a stored exception.
 */
#include "features/sync_engine/inbound_sync/domain/sync_types.h"

#include <algorithm>

namespace tovix::sync {

namespace {

// Indexed by the numeric value of SyncResource, so the order here must match the enum exactly.
// Renaming an entry also changes what resourceByName accepts and the key that displayNameKeyOf
// builds.
const char* const kResourceNames[kSyncResourceCount] = {
    "serverUtcTime",
    "configurations",
    "deviceId",
    "userSelf",
    "userPermissions",
    "users",
    "company",
    "companyCurrencies",
    "shops",
    "companyPaymentTypes",
    "cheques",
    "cashBoxes",
    "orderPrefix",
    "applications",
    "productSettings",
    "categories",
    "brands",
    "suppliers",
    "productCharacteristics",
    "measurementUnits",
    "priceTags",
    "loyaltyProgram",
    "productsBootstrap",
    "ordersBootstrap",
    "customersBootstrap",
    "productsDelta",
    "ordersDelta",
    "customersDelta",
    "clientDebts",
    "deletedProductsReconcile",
};

}  // namespace

QString resourceName(SyncResource r) { return QString::fromLatin1(kResourceNames[int(r)]); }

// The match is exact and case-sensitive; an unknown name gives nullopt.
std::optional<SyncResource> resourceByName(const QString& name) {
    for (int i = 0; i < kSyncResourceCount; ++i) {
        if (name == QLatin1String(kResourceNames[i])) return SyncResource(i);
    }
    return std::nullopt;
}

// Built on the first call and kept for the life of the program, so callers may hold the reference.
const QList<SyncResource>& allResources() {
    static const QList<SyncResource> all = [] {
        QList<SyncResource> out;
        for (int i = 0; i < kSyncResourceCount; ++i) out.push_back(SyncResource(i));
        return out;
    }();
    return all;
}

// Puts an underscore before each character that equals its own upper case: "serverUtcTime" becomes
// "SYNC_OP_SERVER_UTC_TIME". A digit equals its upper case too, so a name with digits would get an
// underscore before each one.
QString displayNameKeyOf(SyncResource r) {
    QString out = QStringLiteral("SYNC_OP_");
    for (const QChar c : resourceName(r)) {
        if (c == c.toUpper()) out += QLatin1Char('_');
        out += c.toUpper();
    }
    return out;
}

QString skipReasonName(SyncSkipReason r) {
    switch (r) {
    case SyncSkipReason::noPermission: return QStringLiteral("noPermission");
    case SyncSkipReason::prerequisiteMissing: return QStringLiteral("prerequisiteMissing");
    case SyncSkipReason::alreadySatisfied: return QStringLiteral("alreadySatisfied");
    }
    return {};
}

// The inverse of skipReasonName. A new reason must be added to this list as well as to the switch,
// or its name will not be found again.
std::optional<SyncSkipReason> skipReasonByName(const QString& name) {
    for (auto r : {SyncSkipReason::noPermission, SyncSkipReason::prerequisiteMissing, SyncSkipReason::alreadySatisfied}) {
        if (skipReasonName(r) == name) return r;
    }
    return std::nullopt;
}

namespace SyncGate {

// The returned gate owns its slugs, so it can outlive the caller's list. Admins pass before any
// slug is looked at; with an empty list nobody else does. It does not ask whether the snapshot is
// loaded, which isGatedOut tests first.
SyncGateFn anyOf(QStringList slugs) {
    return [slugs = std::move(slugs)](const SyncPermissionSnapshot& s) {
        if (s.admin) return true;
        return std::any_of(slugs.begin(), slugs.end(), [&](const QString& x) { return s.hasSlug(x); });
    };
}
SyncGateFn slug(QString one) { return anyOf({std::move(one)}); }
// Equal to slug, because anyOf already lets admins through; the name only makes that visible where
// the gate is chosen.
SyncGateFn adminOr(QString one) { return slug(std::move(one)); }

// The static inside the function is built on first use, so the gate does not depend on the order
// in which files initialise their globals.
const SyncGateFn& products() {
    static const SyncGateFn g = anyOf({QStringLiteral("catalog-operations"), QStringLiteral("product-list"), QStringLiteral("order-new")});
    return g;
}
const SyncGateFn& orders() {
    static const SyncGateFn g = anyOf({QStringLiteral("all-sales"), QStringLiteral("orders"), QStringLiteral("order-return")});
    return g;
}
const SyncGateFn& debts() {
    static const SyncGateFn g = slug(QStringLiteral("order-debt"));
    return g;
}
const SyncGateFn& catalog() {
    static const SyncGateFn g = slug(QStringLiteral("catalog-operations"));
    return g;
}
// Shares the products gate, so a slug added there opens categories too.
const SyncGateFn& categories() { return products(); }
const SyncGateFn& cashboxes() {
    static const SyncGateFn g = adminOr(QStringLiteral("cashbox-shifts"));
    return g;
}

}  // namespace SyncGate

QString SyncLimits::toString() const {
    return QStringLiteral("SyncLimits(products: %1, orders: %2, customers: %3, categories: %4, debts: %5)")
        .arg(products)
        .arg(orders)
        .arg(customers)
        .arg(categories)
        .arg(debts);
}

// Clamps in 64 bits before narrowing to int, so a huge value cannot wrap: 0 gives 1 and 9000 gives
// 5000.
int clampPageSize(qint64 value) { return int(std::clamp<qint64>(value, 1, 5000)); }

// The watermark may be absent. The result is still a success, but findBlocker does not accept it
// as this pass's proof that a prerequisite is met.
InboundSyncResult InboundSyncResult::success(SyncResource r, std::optional<QDateTime> watermark, qint64 fetched, qint64 persisted) {
    InboundSyncResult out;
    out.kind = InboundSyncResultKind::success;
    out.resource = r;
    out.watermark = std::move(watermark);
    out.fetched = fetched;
    out.persisted = persisted;
    return out;
}

InboundSyncResult InboundSyncResult::failure(SyncResource r, QString message, int attempts, std::exception_ptr error, QString stack) {
    InboundSyncResult out;
    out.kind = InboundSyncResultKind::failure;
    out.resource = r;
    // Only the text is cut, to 1000 UTF-16 units; the exception stored beside it stays whole and
    // can be rethrown to learn its type.
    out.message = message.left(1000);
    out.attempts = attempts;
    out.error = std::move(error);
    out.stackTrace = std::move(stack);
    return out;
}

// Only the reason is set besides kind and resource; the counts, message and error keep their
// defaults and say nothing about a skip.
InboundSyncResult InboundSyncResult::skipped(SyncResource r, SyncSkipReason reason) {
    InboundSyncResult out;
    out.kind = InboundSyncResultKind::skipped;
    out.resource = r;
    out.reason = reason;
    return out;
}

// Names one blocking resource, even when several prerequisites are unmet.
InboundSyncResult InboundSyncResult::blocked(SyncResource r, SyncResource by) {
    InboundSyncResult out;
    out.kind = InboundSyncResultKind::blocked;
    out.resource = r;
    out.blockedBy = by;
    return out;
}

QString InboundSyncResult::toString() const {
    const QString name = resourceName(resource);
    switch (kind) {
    case InboundSyncResultKind::success:
        return QStringLiteral("InboundSyncSuccess(%1, fetched: %2, persisted: %3)").arg(name).arg(fetched).arg(persisted);
    case InboundSyncResultKind::failure:
        // The message goes in last, so a percent sign followed by a digit inside it is not taken
        // for a placeholder.
        return QStringLiteral("InboundSyncFailure(%1, attempts: %2, %3)").arg(name).arg(attempts).arg(message);
    case InboundSyncResultKind::skipped:
        return QStringLiteral("InboundSyncSkipped(%1, SyncSkipReason.%2)").arg(name, skipReasonName(reason));
    case InboundSyncResultKind::blocked:
        return QStringLiteral("InboundSyncBlocked(%1, by: %2)").arg(name, resourceName(blockedBy));
    }
    return {};
}

QString failureKindName(InboundSyncFailureKind k) {
    // Indexed by enum value, so a new failure kind needs its name at the same position.
    static const char* const names[] = {"offline", "noResponse", "timeout", "unauthorized", "forbidden",
                                        "rateLimited", "badData", "localWrite", "stillRunning", "internal"};
    return QString::fromLatin1(names[int(k)]);
}

QString InboundSyncFailureReason::toString() const {
    // The type decides which field counts: kindValue for kind, statusCode for serverError and
    // rejected, key for blocked and stale.
    switch (type) {
    case Type::kind:
        return QStringLiteral("InboundSyncFailureReasonEntity.kind(kind: InboundSyncFailureKind.%1)").arg(failureKindName(kindValue));
    case Type::serverError: return QStringLiteral("InboundSyncFailureReasonEntity.serverError(statusCode: %1)").arg(statusCode);
    case Type::rejected: return QStringLiteral("InboundSyncFailureReasonEntity.rejected(statusCode: %1)").arg(statusCode);
    case Type::blocked: return QStringLiteral("InboundSyncFailureReasonEntity.blocked(blockedByKey: %1)").arg(key);
    case Type::stale: return QStringLiteral("InboundSyncFailureReasonEntity.stale(staleKey: %1)").arg(key);
    }
    return {};
}

QString transportFailureName(InboundSyncTransportFailure f) {
    // Follows the order of InboundSyncTransportFailure, which differs from the order of the
    // failure kinds above; the two tables cannot be swapped.
    static const char* const names[] = {"noResponse", "timeout", "unauthorized", "forbidden", "rateLimited", "badData",
                                        "cancelled", "certificate", "unexpectedStatus", "rejected", "server"};
    return QString::fromLatin1(names[int(f)]);
}

namespace {
// The status is added only when an answer carried one: a server failure with 503 reads
// "InboundSyncTransportException: server (HTTP 503)", a timeout without a status just
// "InboundSyncTransportException: timeout".
std::string transportText(InboundSyncTransportFailure f, std::optional<int> status) {
    QString t = QStringLiteral("InboundSyncTransportException: ") + transportFailureName(f);
    if (status) t += QStringLiteral(" (HTTP %1)").arg(*status);
    return t.toStdString();
}
// An absent URL and an empty one read the same in the message.
QString urlOrNone(const std::optional<QString>& url) { return url && !url->isEmpty() ? *url : QStringLiteral("no url"); }
}  // namespace

InboundSyncTransportException::InboundSyncTransportException(InboundSyncTransportFailure f, std::optional<int> status)
    : InboundSyncException(transportText(f, status)), failure(f), statusCode(status) {}

// The base class is initialised before the members, so the full text is built from m before m is
// moved into message.
InboundSyncPreconditionException::InboundSyncPreconditionException(SyncResource r, QString m)
    : InboundSyncException((QStringLiteral("InboundSyncPreconditionException: ") + resourceName(r) + QStringLiteral(" — ") + m).toStdString()),
      resource(r),
      message(std::move(m)) {}

InboundSyncCacheTimeoutException::InboundSyncCacheTimeoutException(SyncResource r)
    : InboundSyncCacheUnavailableException(r, QStringLiteral("InboundSyncCacheTimeoutException: no cache answer for ") + resourceName(r)) {}

InboundSyncCacheEmptyException::InboundSyncCacheEmptyException(SyncResource r)
    : InboundSyncCacheUnavailableException(
          r, QStringLiteral("InboundSyncCacheEmptyException: the cache snapshot for ") + resourceName(r) + QStringLiteral(" names no chunks")) {}

// Passes u as a copy: the text argument reads it too, and the order in which arguments are
// evaluated is not fixed, so a move could empty it first.
InboundSyncCacheChunkException::InboundSyncCacheChunkException(SyncResource r, std::optional<QString> u, std::optional<int> status)
    : InboundSyncCacheChunkException(QStringLiteral("InboundSyncCacheChunkException: a cache chunk of ") + resourceName(r) +
                                         QStringLiteral(" could not be downloaded (") +
                                         (status ? QStringLiteral("HTTP %1, ").arg(*status) : QString()) + urlOrNone(u) + QStringLiteral(")"),
                                     r, u, status) {}

// Takes the finished text, so that each derived exception starts its message with its own name.
// Handlers for the base type still get the resource, URL and status.
InboundSyncCacheChunkException::InboundSyncCacheChunkException(const QString& text, SyncResource r, std::optional<QString> u,
                                                               std::optional<int> status)
    : InboundSyncException(text.toStdString()), resource(r), url(std::move(u)), statusCode(status) {}

InboundSyncCacheChunkGoneException::InboundSyncCacheChunkGoneException(SyncResource r, std::optional<QString> u, int status)
    : InboundSyncCacheChunkException(QStringLiteral("InboundSyncCacheChunkGoneException: a cache chunk of ") + resourceName(r) +
                                         QStringLiteral(" is gone from storage — HTTP %1 (").arg(status) + urlOrNone(u) + QStringLiteral(")"),
                                     r, u, status) {}

// Carries no HTTP status, because the complaint is about the content of the chunk and not about an
// answer code.
InboundSyncCacheChunkFormatException::InboundSyncCacheChunkFormatException(SyncResource r, std::optional<QString> u)
    : InboundSyncCacheChunkException(QStringLiteral("InboundSyncCacheChunkFormatException: a cache chunk of ") + resourceName(r) +
                                         QStringLiteral(" is not in the expected shape (") + urlOrNone(u) + QStringLiteral(")"),
                                     r, u, std::nullopt) {}

// The detail m survives only inside the composed text; the resource is the one part kept as a
// field.
InboundSyncBadAnswerException::InboundSyncBadAnswerException(SyncResource r, QString m)
    : InboundSyncException((QStringLiteral("InboundSyncBadAnswerException: ") + resourceName(r) + QStringLiteral(" — ") + m).toStdString()),
      resource(r) {}

InboundSyncWriteException::InboundSyncWriteException(SyncResource r)
    : InboundSyncException((QStringLiteral("InboundSyncWriteException: writing ") + resourceName(r) + QStringLiteral(" did not commit")).toStdString()),
      resource(r) {}

// The text states that the cursor did not move, so code that throws this must not have saved a new
// one. Pages and fetched rows are also kept as numbers, so handlers need not parse the message.
InboundSyncPaginationCeilingException::InboundSyncPaginationCeilingException(SyncResource r, int p, qint64 f)
    : InboundSyncException(QStringLiteral("InboundSyncPaginationCeilingException: %1 still had rows after %2 pages (%3 fetched); the cursor stays where it was")
                               .arg(resourceName(r))
                               .arg(p)
                               .arg(f)
                               .toStdString()),
      resource(r),
      pages(p),
      fetched(f) {}

// Here too the text is a promise: the thrower must leave the resource unrecorded as reconciled.
// The first number is the chunks that failed, the last the products in the pass.
InboundSyncReconcileIncompleteException::InboundSyncReconcileIncompleteException(SyncResource r, int k, qint64 c)
    : InboundSyncException(
          QStringLiteral("InboundSyncReconcileIncompleteException: %1 chunk(s) of %2 were not checked (%3 products in the pass); the resource is not recorded as reconciled")
              .arg(k)
              .arg(resourceName(r))
              .arg(c)
              .toStdString()),
      resource(r),
      failedChunks(k),
      checked(c) {}

QString errorText(const std::exception_ptr& error) {
    // Tested first because rethrowing a null exception_ptr is undefined behaviour.
    if (!error) return QStringLiteral("unknown error");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        // Decodes as UTF-8 because the exceptions above encode their text with toStdString, which
        // writes UTF-8; the dashes in them depend on it.
        const QString t = QString::fromUtf8(e.what());
        return t.isEmpty() ? QStringLiteral("unknown error") : t;
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

double InboundSyncProgress::progress() const {
    // With no requests planned the result is 0 and not a division by zero. Otherwise 3 of 4 gives
    // 0.75, and the clamp holds 5 of 4 at 1.0.
    if (totalRequests == 0) return 0;
    return std::clamp(double(completedRequests) / double(totalRequests), 0.0, 1.0);
}

QString InboundSyncProgress::toString() const {
    return QStringLiteral("InboundSyncProgress(%1/%2, current: %3, hasFailed: %4, reason: %5, awaitingServer: %6, isCompleted: %7)")
        .arg(completedRequests)
        .arg(totalRequests)
        .arg(currentRequest)
        .arg(failureReason ? QStringLiteral("true") : QStringLiteral("false"))
        .arg(failureReason ? failureReason->toString() : QStringLiteral("null"))
        .arg(isAwaitingServer ? QStringLiteral("true") : QStringLiteral("false"))
        .arg(isCompleted ? QStringLiteral("true") : QStringLiteral("false"));
}

// Collects copies of the results whose kind is failure; skipped and blocked resources are not
// among them.
QList<InboundSyncResult> SyncPassReport::failures() const {
    QList<InboundSyncResult> out;
    for (const auto& [r, result] : results) {
        if (result.isFailure()) out.push_back(result);
    }
    return out;
}

QString SyncPassReport::toString() const {
    return QStringLiteral("SyncPassReport(SyncPhase.%1, %2, %3 resources, failures: %4, offline: %5)")
        .arg(phase == SyncPhase::initial ? QStringLiteral("initial") : QStringLiteral("periodic"), passId)
        .arg(results.size())
        .arg(failures().size())
        .arg(offline ? QStringLiteral("true") : QStringLiteral("false"));
}

}  // namespace tovix::sync
