/*
 * Turns a progress value into translated lines for the user: the current stage, the wait for the
 * server and the reason of a failure. The functions keep no state and pick a translation key from
 * the fields, then fill in names, counts or codes. An empty string or nullopt means there is no
 * line to show. The order of the tests matters, since several fields can be set at once.
 */
#include "features/sync_engine/inbound_sync/presentation/inbound_sync_texts.h"

#include "core/localization/translator.h"
#include "core/utils/extensions/format_number.h"

#include <algorithm>

namespace tovix::sync {

namespace {

// The switch has no default label, so compilers can warn when a new kind lacks a key. The return
// after it covers a number outside the enum.
QString kindKey(InboundSyncFailureKind k) {
    switch (k) {
    case InboundSyncFailureKind::offline: return QStringLiteral("NO_INTERNET_CONNECTION");
    case InboundSyncFailureKind::noResponse: return QStringLiteral("SYNC_FAILURE_NO_RESPONSE");
    case InboundSyncFailureKind::timeout: return QStringLiteral("SYNC_FAILURE_TIMEOUT");
    case InboundSyncFailureKind::unauthorized: return QStringLiteral("SYNC_FAILURE_UNAUTHORIZED");
    case InboundSyncFailureKind::forbidden: return QStringLiteral("SYNC_FAILURE_FORBIDDEN");
    case InboundSyncFailureKind::rateLimited: return QStringLiteral("SYNC_FAILURE_RATE_LIMITED");
    case InboundSyncFailureKind::badData: return QStringLiteral("SYNC_FAILURE_BAD_DATA");
    case InboundSyncFailureKind::localWrite: return QStringLiteral("SYNC_FAILURE_LOCAL_WRITE");
    case InboundSyncFailureKind::stillRunning: return QStringLiteral("SYNC_FAILURE_STILL_RUNNING");
    case InboundSyncFailureKind::internal: return QStringLiteral("SYNC_FAILURE_INTERNAL");
    }
    return QStringLiteral("SYNC_FAILURE_INTERNAL");
}

QString named(const QString& key, const QString& arg, const QString& value) { return Translator::instance().tr(key, {}, {{arg, value}}); }

}  // namespace

QString getInboundSyncStageText(const InboundSyncProgress& p) {
    if (p.currentRequest.isEmpty()) return {};
    const QString name = tr(p.currentRequest);
    const QString done = formatNumber(double(p.currentRows));
    // The rows are in; what reads them is being built, part by part.
    if (p.currentBuildPartsTotal > 0) {
        return Translator::instance().tr(QStringLiteral("SYNC_STAGE_BUILDING"), {},
                                         {{QStringLiteral("name"), name},
                                          {QStringLiteral("rows"), done},
                                          {QStringLiteral("done"), QString::number(p.currentBuildParts)},
                                          {QStringLiteral("total"), QString::number(p.currentBuildPartsTotal)}});
    }
    // Also catches a log copy with no counts, so the branches below have at least one positive
    // number.
    if (p.currentRowsTotal <= 0 && p.currentRows <= 0) return named(QStringLiteral("SYNC_STAGE_LOADING"), QStringLiteral("name"), name);
    if (p.isCopyingLog) {
        return Translator::instance().tr(QStringLiteral("SYNC_STAGE_SAVING_ROWS"), {},
                                         {{QStringLiteral("name"), name},
                                          {QStringLiteral("done"), done},
                                          {QStringLiteral("total"), formatNumber(double(std::max(p.currentRowsTotal, p.currentRows)))}});
    }
    // The rows of a long step, so that its line moves while the step runs.
    if (p.currentRowsTotal <= 0) {
        return Translator::instance().tr(QStringLiteral("SYNC_STAGE_LOADING_ROWS_DONE"), {}, {{QStringLiteral("name"), name}, {QStringLiteral("done"), done}});
    }
    // Reached with zero rows too once a total is known, as in 0 of 500.
    return Translator::instance().tr(QStringLiteral("SYNC_STAGE_LOADING_ROWS"), {},
                                     {{QStringLiteral("name"), name}, {QStringLiteral("done"), done}, {QStringLiteral("total"), formatNumber(double(std::max(p.currentRowsTotal, p.currentRows)))}});
}

QString getInboundSyncAwaitingText(const InboundSyncProgress& p) {
    if (p.currentRequest.isEmpty() || !p.isAwaitingServer) return {};
    return tr(QStringLiteral("SYNC_STAGE_AWAITING_SERVER"));
}

std::optional<QString> inboundSyncFailureKey(const InboundSyncProgress& p) {
    // A missing reason counts as an internal failure, so call this only for a progress that has
    // failed; a healthy one would get this key too.
    if (!p.failureReason) return QStringLiteral("SYNC_FAILURE_INTERNAL");
    const auto& r = *p.failureReason;
    using T = InboundSyncFailureReason::Type;
    switch (r.type) {
    case T::kind:
        // The error message is already this very key, so returning it again would show the same
        // sentence twice. An offline failure with another message, or with none, still gets its
        // key.
        if (r.kindValue == InboundSyncFailureKind::offline && p.errorMessage == QStringLiteral("NO_INTERNET_CONNECTION")) return std::nullopt;
        return kindKey(r.kindValue);
    case T::stale: return QStringLiteral("SYNC_FAILURE_STALE");
    case T::blocked: return QStringLiteral("SYNC_FAILURE_BLOCKED_BY");
    case T::rejected: return QStringLiteral("SYNC_FAILURE_REJECTED");
    case T::serverError: return QStringLiteral("SYNC_FAILURE_SERVER");
    }
    return QStringLiteral("SYNC_FAILURE_INTERNAL");
}

std::optional<QString> getInboundSyncFailureText(const InboundSyncProgress& p) {
    const auto key = inboundSyncFailureKey(p);
    if (!key) return std::nullopt;
    // Must come before the dereference below, as a key is returned even when no reason is set.
    if (!p.failureReason) return tr(*key);
    const auto& r = *p.failureReason;
    using T = InboundSyncFailureReason::Type;
    switch (r.type) {
    case T::stale:
    // The reason's key is itself a translation key, so it is translated before it goes into the
    // sentence.
    case T::blocked: return named(*key, QStringLiteral("name"), tr(r.key));
    case T::rejected:
    // The code goes in as plain digits, so rejected(422) fills in 422.
    case T::serverError: return named(*key, QStringLiteral("code"), QString::number(r.statusCode));
    case T::kind: return tr(*key);
    }
    return tr(*key);
}

}  // namespace tovix::sync
