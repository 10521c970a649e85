/*
 * Turns the sync queue's enums, dependencies, times and errors into text and colours for the
 * diagnostics screens, and derives yes/no facts about a queue row. The functions change no queue
 * data, and the one thing kept between calls is a constant lookup table, so they can be called in
 * any order. Screen labels go through translation keys, while the plain-text report uses fixed
 * field names and takes status, kind and failure class from separate name functions. Input that
 * has no label of its own falls back to an empty string, none or the text as it was given.
 */
#include "features/debugging/presentation/outbound_sync_labels.h"

#include "core/localization/translator.h"
#include "core/utils/functions/shop_clock.h"

#include <QHash>
#include <QStringList>

namespace tovix {

namespace {

// Wraps the argument in a one-element list, so the translated text for the key can have one value
// filled in. The key is read as Latin-1, which suits the plain ASCII literals passed here.
QString labelWithArg(const char* key, const QString& arg) {
    return Translator::instance().tr(QString::fromLatin1(key), QStringList{arg});
}

// A missing time and an invalid one both come out as null, so a reader of the report cannot tell
// them apart.
QString isoOrNull(const std::optional<QDateTime>& t) {
    if (!t || !t->isValid()) return QStringLiteral("null");
    // The pattern prints no zone and the Z is appended by hand, so the conversion to UTC has to
    // come first. A time stored as 14:03:07 at UTC+5 becomes 09:03:07.000Z; without the conversion
    // it would be five hours off.
    const QDateTime utc = t->toUTC();
    return utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

QString textOrNull(const std::optional<QString>& v) { return v ? *v : QStringLiteral("null"); }
QString flagText(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }

}  // namespace

// There is no default case, so compilers that check enum switches can point out a kind that has no
// label here. A value outside the listed ones falls through to the empty string.
QString outboundKindLabel(OutboundOperationKind kind) {
    switch (kind) {
    case OutboundOperationKind::productCreate: return tovix::tr(QStringLiteral("SYNC_QUEUE_KIND_PRODUCTS"));
    case OutboundOperationKind::orderCreate: return tovix::tr(QStringLiteral("SYNC_QUEUE_KIND_SALES"));
    case OutboundOperationKind::orderEdit: return tovix::tr(QStringLiteral("SYNC_QUEUE_KIND_ORDER_EDITS"));
    case OutboundOperationKind::orderDelete: return tovix::tr(QStringLiteral("SYNC_QUEUE_KIND_ORDER_DELETES"));
    case OutboundOperationKind::customerCreate: return tovix::tr(QStringLiteral("SYNC_QUEUE_KIND_CUSTOMERS"));
    case OutboundOperationKind::eposLogUpload: return tovix::tr(QStringLiteral("SYNC_QUEUE_KIND_EPOS_LOGS"));
    case OutboundOperationKind::productImportAccept: return tovix::tr(QStringLiteral("SYNC_QUEUE_KIND_PRODUCT_IMPORTS"));
    }
    return {};
}

// Uses the same set of kinds as outboundKindLabel but different keys, which take the title as an
// argument. A kind without a case still gives a usable row, because the bare title is returned
// instead of an empty string.
QString outboundRowTitle(OutboundOperationKind kind, const QString& title) {
    switch (kind) {
    case OutboundOperationKind::productCreate: return labelWithArg("SYNC_QUEUE_NODE_PRODUCT", title);
    case OutboundOperationKind::orderCreate: return labelWithArg("SYNC_QUEUE_NODE_SALE", title);
    case OutboundOperationKind::orderEdit: return labelWithArg("SYNC_QUEUE_NODE_ORDER_EDIT", title);
    case OutboundOperationKind::orderDelete: return labelWithArg("SYNC_QUEUE_NODE_ORDER_DELETE", title);
    case OutboundOperationKind::customerCreate: return labelWithArg("SYNC_QUEUE_NODE_CUSTOMER", title);
    case OutboundOperationKind::eposLogUpload: return labelWithArg("SYNC_QUEUE_NODE_EPOS", title);
    case OutboundOperationKind::productImportAccept: return labelWithArg("SYNC_QUEUE_NODE_PRODUCT_IMPORT", title);
    }
    return title;
}

QString outboundStatusLabel(OutboundOperationStatus status) {
    switch (status) {
    case OutboundOperationStatus::pending: return tovix::tr(QStringLiteral("SYNC_QUEUE_STATUS_PENDING"));
    case OutboundOperationStatus::running: return tovix::tr(QStringLiteral("SYNC_QUEUE_STATUS_RUNNING"));
    case OutboundOperationStatus::blocked: return tovix::tr(QStringLiteral("SYNC_QUEUE_STATUS_BLOCKED"));
    case OutboundOperationStatus::retryWait: return tovix::tr(QStringLiteral("SYNC_QUEUE_STATUS_RETRY"));
    case OutboundOperationStatus::succeeded: return tovix::tr(QStringLiteral("SYNC_QUEUE_STATUS_SUCCEEDED"));
    case OutboundOperationStatus::failedPermanent: return tovix::tr(QStringLiteral("SYNC_QUEUE_STATUS_FAILED"));
    case OutboundOperationStatus::cancelled: return tovix::tr(QStringLiteral("SYNC_QUEUE_STATUS_CANCELLED"));
    }
    return {};
}

// Three statuses stand out with a colour of their own. Pending, blocked, retryWait and cancelled
// share the muted grey through the default, and so would a status added later.
QColor outboundStatusColor(OutboundOperationStatus status) {
    switch (status) {
    case OutboundOperationStatus::succeeded: return QColor(0x6F, 0xCF, 0x97);
    case OutboundOperationStatus::failedPermanent: return kOutboundAlertColor;
    case OutboundOperationStatus::running: return QColor(0x49, 0x93, 0xDD);
    default: return kOutboundMutedColor;
    }
}

QString outboundFailureClassLabel(OutboundFailureClass failureClass) {
    switch (failureClass) {
    case OutboundFailureClass::retryable: return tovix::tr(QStringLiteral("SYNC_QUEUE_FAILURE_RETRYABLE"));
    case OutboundFailureClass::offline: return tovix::tr(QStringLiteral("SYNC_QUEUE_FAILURE_OFFLINE"));
    case OutboundFailureClass::unknownOutcome: return tovix::tr(QStringLiteral("SYNC_QUEUE_FAILURE_UNKNOWN"));
    case OutboundFailureClass::terminal: return tovix::tr(QStringLiteral("SYNC_QUEUE_FAILURE_TERMINAL"));
    }
    return {};
}

// Tries the entity form first and the operation form second. Within the entity form, each type
// other than product takes the customer key, so a further entity type would need its own branch
// here.
std::optional<QString> outboundDependencyLabel(const OutboundDependency& dependency) {
    if (const auto* entity = dependency.asEntity()) {
        return labelWithArg(entity->entityType == OutboundEntityType::product ? "SYNC_QUEUE_DEPENDENCY_PRODUCT" : "SYNC_QUEUE_DEPENDENCY_CUSTOMER",
                            entity->entityId);
    }
    if (const auto* operation = dependency.asOperation()) return labelWithArg("SYNC_QUEUE_DEPENDENCY_OPERATION", operation->operationId);
    return std::nullopt;
}

QString outboundErrorMessageText(const QString& stored) {
    // Built on the first call and reused afterwards. The keys on the left are matched as whole
    // strings, so a change in the wording of a stored message has to be repeated here or the
    // message stops being translated.
    static const QHash<QString, QString> keys{
        {QStringLiteral("server error"), QStringLiteral("SYNC_QUEUE_ERROR_SERVER")},
        {QStringLiteral("request timeout"), QStringLiteral("SYNC_QUEUE_ERROR_TIMEOUT")},
        {QStringLiteral("too many requests"), QStringLiteral("SYNC_QUEUE_ERROR_TOO_MANY_REQUESTS")},
        {QStringLiteral("unauthorized"), QStringLiteral("SYNC_QUEUE_ERROR_UNAUTHORIZED")},
        {QStringLiteral("the operation takes part in a dependency cycle"), QStringLiteral("SYNC_QUEUE_ERROR_CYCLE")},
        {QStringLiteral("a row this operation depends on no longer exists"), QStringLiteral("SYNC_QUEUE_ERROR_DEPENDENCY_GONE")},
    };
    // Trimming affects the lookup alone. " server error " finds its key, while "Server error"
    // differs in case, finds nothing and is returned exactly as stored, including its outer
    // spaces.
    const auto it = keys.constFind(stored.trimmed());
    return it == keys.constEnd() ? stored : tovix::tr(*it);
}

// The two entity cases put an id into the text, and a missing id becomes an empty argument. The
// other cases take no argument, so their text does not say which row is being waited for.
QString outboundBlockText(const OutboundBlockReason& reason) {
    switch (reason.kind) {
    case OutboundBlockKind::waitingForProduct: return labelWithArg("SYNC_QUEUE_WAITING_PRODUCT", reason.entityId.value_or(QString()));
    case OutboundBlockKind::waitingForCustomer: return labelWithArg("SYNC_QUEUE_WAITING_CUSTOMER", reason.entityId.value_or(QString()));
    case OutboundBlockKind::waitingForEposLog: return tovix::tr(QStringLiteral("SYNC_QUEUE_WAITING_EPOS"));
    case OutboundBlockKind::waitingForPreviousOperation: return tovix::tr(QStringLiteral("SYNC_QUEUE_WAITING_PREVIOUS"));
    case OutboundBlockKind::danglingDependency: return tovix::tr(QStringLiteral("SYNC_QUEUE_DANGLING"));
    }
    return {};
}

// Each limit is exclusive, so a unit starts at exactly one whole step: 59 stays in seconds, 60
// gives 1 minute, 3599 gives 59 minutes, 86399 gives 23 hours and 86400 gives 1 day. A negative
// age takes the seconds branch and keeps its sign.
QString outboundAgeText(qint64 seconds) {
    if (seconds < 60) return labelWithArg("SYNC_QUEUE_AGE_SECONDS", QString::number(seconds));
    if (seconds < 3600) return labelWithArg("SYNC_QUEUE_AGE_MINUTES", QString::number(seconds / 60));
    if (seconds < 86400) return labelWithArg("SYNC_QUEUE_AGE_HOURS", QString::number(seconds / 3600));
    return labelWithArg("SYNC_QUEUE_AGE_DAYS", QString::number(seconds / 86400));
}

// Looks at kind and dependents but not at status, so a finished order edit also passes.
// OutboundRowActions::of adds the status condition before it offers the cancel action.
bool isCancellable(const OutboundQueueItem& item) {
    const auto kind = item.operation.kind;
    return (kind == OutboundOperationKind::orderEdit || kind == OutboundOperationKind::orderDelete) && !item.hasDependents;
}

bool mayBeHeldByBackend(const OutboundQueueItem& item) {
    const OutboundOperation& op = item.operation;
    if (op.status == OutboundOperationStatus::running) return true;
    // After at least one attempt, a missing failure class counts as uncertain, just like
    // unknownOutcome. With attemptCount 2 and class offline the answer is false; with attemptCount
    // 2 and no class it is true. With no attempts it is false unless the operation is running.
    return op.attemptCount != 0 && (!op.lastFailureClass || *op.lastFailureClass == OutboundFailureClass::unknownOutcome);
}

bool isProductConflict(const OutboundQueueItem& item) { return OutboundProductConflict::isProductConflict(item.operation); }

std::optional<ProductConflictServerCard> serverCard(const OutboundQueueItem& item) {
    return ProductConflictServerCard::fromErrorData(item.operation.lastErrorData);
}

// A missing or invalid time gives an empty string, not the word null that the report uses. The
// part in brackets has no date, so around midnight it can belong to a neighbouring day: 01:30:00
// local at UTC+5 is shown with UTC 20:30:00, which is the evening before.
QString outboundTimeText(const std::optional<QDateTime>& utc) {
    if (!utc || !utc->isValid()) return {};
    const QDateTime stored = utc->toUTC();
    return ShopClock::wallClock(*utc).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" (UTC ") +
           stored.toString(QStringLiteral("HH:mm:ss")) + QLatin1Char(')');
}

QString outboundPrettyJson(const QString& text) {
    // Parsing reports bad input by throwing, and catching everything also covers a failure while
    // writing the text back out, so the caller gets something to display either way.
    try {
        return QString::fromStdString(Json::parse(text.toStdString()).dump(2));
    } catch (...) {
        return text;
    }
}

QString outboundPlainText(const OutboundQueueItem& item) {
    const OutboundOperation& op = item.operation;
    QStringList dependencies;
    for (const auto& d : op.dependencies) dependencies << d.text();
    QStringList reasons;
    for (const auto& r : item.blockReasons) reasons << r.text();
    // The error message goes in as stored, without the translation that the queue row applies. The
    // last flags are worked out afresh from the item by the functions above, and an empty
    // dependency or reason list leaves its field name with nothing after it.
    const QStringList lines = {
        QStringLiteral("title: ") + outboundRowTitle(op.kind, item.title),
        QStringLiteral("status: ") + outboundStatusName(op.status),
        QStringLiteral("kind: ") + outboundKindName(op.kind),
        QStringLiteral("operationId: ") + op.operationId,
        QStringLiteral("deduplicationKey: ") + op.deduplicationKey,
        QStringLiteral("entityId: ") + op.entityId,
        QStringLiteral("historyRootId: ") + textOrNull(op.historyRootId),
        QStringLiteral("sequence: ") + QString::number(op.sequence),
        QStringLiteral("sourceRevision: ") + QString::number(op.sourceRevision),
        QStringLiteral("attemptCount: ") + QString::number(op.attemptCount),
        QStringLiteral("backoffAttempt: ") + QString::number(op.backoffAttempt),
        QStringLiteral("nextAttemptAtUtc: ") + isoOrNull(op.nextAttemptAtUtc),
        QStringLiteral("leaseOwner: ") + textOrNull(op.leaseOwner),
        QStringLiteral("leaseUntilUtc: ") + isoOrNull(op.leaseUntilUtc),
        QStringLiteral("correlationId: ") + textOrNull(op.correlationId),
        QStringLiteral("lastErrorCode: ") + textOrNull(op.lastErrorCode),
        QStringLiteral("lastFailureClass: ") + (op.lastFailureClass ? outboundFailureClassName(*op.lastFailureClass) : QStringLiteral("null")),
        QStringLiteral("lastErrorMessage: ") + textOrNull(op.lastErrorMessage),
        QStringLiteral("lastErrorData: ") + textOrNull(op.lastErrorData),
        QStringLiteral("createdAtUtc: ") + isoOrNull(op.createdAtUtc),
        QStringLiteral("updatedAtUtc: ") + isoOrNull(op.updatedAtUtc),
        QStringLiteral("completedAtUtc: ") + isoOrNull(op.completedAtUtc),
        QStringLiteral("onlineFailureSinceUtc: ") + isoOrNull(op.onlineFailureSinceUtc),
        QStringLiteral("skipOfd: ") + (op.flags.skipOfd ? flagText(*op.flags.skipOfd) : QStringLiteral("null")),
        QStringLiteral("companyId: ") + op.companyId,
        QStringLiteral("shopId: ") + textOrNull(op.shopId),
        QStringLiteral("userId: ") + textOrNull(op.userId),
        QStringLiteral("deviceId: ") + textOrNull(op.deviceId),
        QStringLiteral("needsAttention: ") + flagText(item.needsAttention),
        QStringLiteral("mayBeHeldByBackend: ") + flagText(mayBeHeldByBackend(item)),
        QStringLiteral("hasDependents: ") + flagText(item.hasDependents),
        QStringLiteral("isCancellable: ") + flagText(isCancellable(item)),
        QStringLiteral("dependencies: ") + dependencies.join(QStringLiteral(", ")),
        QStringLiteral("blockReasons: ") + reasons.join(QStringLiteral(", ")),
    };
    return lines.join(QLatin1Char('\n'));
}

}  // namespace tovix
