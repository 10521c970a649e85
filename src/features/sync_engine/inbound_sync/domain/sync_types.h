/*
 * Defines the values that travel through a sync pass. SyncResource ties them together:
 * descriptors, cursors and results each carry one, and it keys both CursorMap and ResultMap.
 * Results and failure reasons are tagged structs, where one field tells which of the others count
 * and named factories fill them in. Permission gates are plain functions over a snapshot, so a
 * descriptor can hold one as data. Errors share one exception base whose what() is their text.
 * Copies of a cancellation token share one flag, so cancelling through one copy is seen by all of
 * them.
 */
#pragma once

// The vocabulary of the inbound sync: resources and their descriptors, permission snapshots
// and gates, cursors, page sizes, run results with their failure reasons, the inbound
// exceptions, and the progress and pass records the engine publishes.

#include "features/sync_engine/domain/sync_clock.h"
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <chrono>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

namespace tovix::sync {

using Seconds = std::chrono::seconds;

// Numbers start at 0 and follow this order. It is also the iteration order of CursorMap and
// ResultMap, since std::map compares the enum's numbers, so moving an entry changes both its
// number and its place there. Zero is serverUtcTime: a field initialised with {} names that
// resource and does not mean "none".
enum class SyncResource {
    serverUtcTime,
    configurations,
    deviceId,
    userSelf,
    userPermissions,
    users,
    company,
    companyCurrencies,
    shops,
    companyPaymentTypes,
    cheques,
    cashBoxes,
    orderPrefix,
    applications,
    productSettings,
    categories,
    brands,
    suppliers,
    productCharacteristics,
    measurementUnits,
    priceTags,
    loyaltyProgram,
    productsBootstrap,
    ordersBootstrap,
    customersBootstrap,
    productsDelta,
    ordersDelta,
    customersDelta,
    clientDebts,
    deletedProductsReconcile,
};
// Must equal the number of enumerators above: serverUtcTime is 0 and deletedProductsReconcile is
// 29, which makes 30. The language does not derive it, so adding or removing a resource means
// changing it too.
inline constexpr int kSyncResourceCount = 30;

QString resourceName(SyncResource r);
std::optional<SyncResource> resourceByName(const QString& name);
const QList<SyncResource>& allResources();  // declaration order
// "SYNC_OP_" and the name in upper snake case.
QString displayNameKeyOf(SyncResource r);

// Lets the enum be a key in QHash and QSet, which find this overload through the enum's namespace.
// The leading :: is needed: an unqualified call with an int would find only this function, and an
// int does not convert to a scoped enum.
inline size_t qHash(SyncResource r, size_t seed = 0) noexcept { return ::qHash(int(r), seed); }

enum class SyncWritePolicy { snapshot,
                             bootstrap,
                             delta,
                             reconcile };
enum class DependencyFreshness { everSucceeded,
                                 maxAge };
enum class SyncSkipReason { noPermission,
                            prerequisiteMissing,
                            alreadySatisfied };
enum class SyncPhase { initial,
                       periodic };
QString skipReasonName(SyncSkipReason r);
std::optional<SyncSkipReason> skipReasonByName(const QString& name);

// The struct does not tie its last two fields together. Whoever picks DependencyFreshness::maxAge
// has to fill maxAge as well, while naming just the resource gives everSucceeded with no age.
struct SyncDependency {
    SyncResource resource;
    DependencyFreshness freshness = DependencyFreshness::everSucceeded;
    std::optional<Seconds> maxAge;
    bool operator==(const SyncDependency&) const = default;
};

// The loaded flag separates "permissions not known yet" from "known, and there are none"; the slug
// set is empty in both cases, so a gate that cares about the difference has to read the flag.
struct SyncPermissionSnapshot {
    QSet<QString> slugs;
    bool admin = false;
    bool loaded = false;
    // Looks at the slug set alone. An admin without the slug gets false here, so a gate meant to
    // let admins through must test admin itself.
    bool hasSlug(const QString& slug) const { return slugs.contains(slug); }
    bool operator==(const SyncPermissionSnapshot&) const = default;
    // The member defaults are the unloaded state: no slugs, not admin, not loaded. Changing a
    // default above changes what this returns.
    static SyncPermissionSnapshot unloaded() { return {}; }
};

using SyncGateFn = std::function<bool(const SyncPermissionSnapshot&)>;

namespace SyncGate {
SyncGateFn anyOf(QStringList slugs);
SyncGateFn slug(QString slug);
SyncGateFn adminOr(QString slug);
const SyncGateFn& products();
const SyncGateFn& orders();
const SyncGateFn& debts();
const SyncGateFn& catalog();
const SyncGateFn& categories();
const SyncGateFn& cashboxes();
}  // namespace SyncGate

// The static description of one resource. The defaults give an ungated, non-exclusive snapshot
// with no cadence and no ordering, so a definition needs to name only what differs.
struct SyncResourceDescriptor {
    SyncResource resource{};
    QString displayNameKey;
    QString endpoint;
    SyncWritePolicy writePolicy = SyncWritePolicy::snapshot;
    bool requiredForInitialFlow = false;
    bool oneShot = false;
    std::optional<Seconds> cadence;
    // Entries here carry a freshness demand on the other resource, whereas those in after are bare
    // resources with no such demand.
    QList<SyncDependency> dependsOn;
    QList<SyncResource> after;
    // Test it before calling: invoking an empty std::function throws std::bad_function_call.
    SyncGateFn permission;  // empty: ungated
    bool exclusive = false;
    // Counted in seconds, so 300 is five minutes; the 900 of maxBackoff is fifteen.
    Seconds timeout{300};
    bool timeoutResetsOnProgress = false;
    int maxRetries = 2;
    Seconds maxBackoff{900};
    bool cursorFromData = false;
    bool keysetPagination = false;
};

// The stored sync state of one resource. The optionals separate "never happened" from a real
// value, so a fresh cursor has no watermark, no times and zero failures.
struct InboundSyncCursor {
    SyncResource resource{};
    std::optional<QDateTime> lastSuccessfulWatermarkUtc;
    std::optional<QString> lastSuccessfulRowId;
    std::optional<QDateTime> inProgressWatermarkUtc;
    std::optional<QString> lastError;
    std::optional<QDateTime> lastStartedAt;
    std::optional<QDateTime> lastFinishedAt;
    std::optional<QDateTime> lastAttemptAt;
    qint64 consecutiveFailures = 0;
    std::optional<SyncSkipReason> lastSkipReason;
    std::optional<QString> lastPassId;
    std::optional<qint64> lastDurationMs;
    // Records of the last successful run that could not be read and were left out.
    qint64 lastSkippedRecords = 0;
    bool operator==(const InboundSyncCursor&) const = default;

    // Returns a copy and leaves this cursor as it was. Watermark and row id go together, so no row
    // id outlives the watermark it was stored with. The rest stays: a cursor with three
    // consecutive failures still has three, but its hasSucceeded() turns false.
    InboundSyncCursor withoutSuccessfulWatermark() const {
        auto c = *this;
        c.lastSuccessfulWatermarkUtc.reset();
        c.lastSuccessfulRowId.reset();
        return c;
    }
    // Success is read from the watermark alone. A run that finished but stored no watermark does
    // not count, and a later failure does not undo an earlier success while the watermark is kept.
    bool hasSucceeded() const { return lastSuccessfulWatermarkUtc.has_value(); }
};

using CursorMap = std::map<SyncResource, InboundSyncCursor>;

// Page sizes of the delta, keyset and category runs.
struct SyncLimits {
    int products = 500;
    int orders = 100;
    int customers = 500;
    int categories = 500;
    int debts = 500;
    bool operator==(const SyncLimits&) const = default;
    QString toString() const;
};
// A page size from the server's configuration, held to 1 .. 5000.
int clampPageSize(qint64 value);

// A run's result.
enum class InboundSyncResultKind { success,
                                   failure,
                                   skipped,
                                   blocked };

// Check kind before reading the other fields, because the unused ones hold defaults that look like
// real values. A successful result still has reason prerequisiteMissing and blockedBy
// serverUtcTime.
struct InboundSyncResult {
    InboundSyncResultKind kind = InboundSyncResultKind::success;
    SyncResource resource{};
    // success
    std::optional<QDateTime> watermark;
    qint64 fetched = 0;
    qint64 persisted = 0;
    // records received but left out because they could not be read
    qint64 skippedRecords = 0;
    // failure
    QString message;
    int attempts = 0;
    // Shares ownership of the thrown exception, so it can be rethrown and examined by type after
    // the catch block that caught it has ended.
    std::exception_ptr error;
    QString stackTrace;
    // skipped / blocked
    SyncSkipReason reason = SyncSkipReason::prerequisiteMissing;
    SyncResource blockedBy{};

    bool isSuccess() const { return kind == InboundSyncResultKind::success; }
    bool isFailure() const { return kind == InboundSyncResultKind::failure; }
    bool isSkipped() const { return kind == InboundSyncResultKind::skipped; }
    bool isBlocked() const { return kind == InboundSyncResultKind::blocked; }

    static InboundSyncResult success(SyncResource r, std::optional<QDateTime> watermark, qint64 fetched, qint64 persisted);
    static InboundSyncResult failure(SyncResource r, QString message, int attempts, std::exception_ptr error, QString stack = {});
    static InboundSyncResult skipped(SyncResource r, SyncSkipReason reason);
    static InboundSyncResult blocked(SyncResource r, SyncResource by);
    QString toString() const;
};

using ResultMap = std::map<SyncResource, InboundSyncResult>;

enum class InboundSyncFailureKind { offline,
                                    noResponse,
                                    timeout,
                                    unauthorized,
                                    forbidden,
                                    rateLimited,
                                    badData,
                                    localWrite,
                                    stillRunning,
                                    internal };
QString failureKindName(InboundSyncFailureKind k);

// Type selects the field that matters: kindValue for kind, statusCode for serverError and
// rejected, key for blocked and stale. The factories set the others to fixed values, so two
// reasons built alike compare equal. They initialise by position, so the field order must not
// change without them.
struct InboundSyncFailureReason {
    enum class Type { kind,
                      serverError,
                      rejected,
                      blocked,
                      stale };
    Type type = Type::kind;
    InboundSyncFailureKind kindValue = InboundSyncFailureKind::internal;
    int statusCode = 0;
    QString key;  // blockedByKey or staleKey
    bool operator==(const InboundSyncFailureReason&) const = default;

    static InboundSyncFailureReason ofKind(InboundSyncFailureKind k) { return {Type::kind, k, 0, {}}; }
    static InboundSyncFailureReason serverError(int code) { return {Type::serverError, InboundSyncFailureKind::internal, code, {}}; }
    static InboundSyncFailureReason rejected(int code) { return {Type::rejected, InboundSyncFailureKind::internal, code, {}}; }
    static InboundSyncFailureReason blockedBy(QString key) { return {Type::blocked, InboundSyncFailureKind::internal, 0, std::move(key)}; }
    static InboundSyncFailureReason stale(QString key) { return {Type::stale, InboundSyncFailureKind::internal, 0, std::move(key)}; }
    // The type test is needed because the other factories also store internal in kindValue. For
    // serverError(500), isKind(internal) is false although kindValue matches.
    bool isKind(InboundSyncFailureKind k) const { return type == Type::kind && kindValue == k; }
    QString toString() const;
};

// The values noResponse to badData share their names with InboundSyncFailureKind, but the two
// enums differ in order and content, so casting a number from one to the other gives wrong kinds.
enum class InboundSyncTransportFailure { noResponse,
                                         timeout,
                                         unauthorized,
                                         forbidden,
                                         rateLimited,
                                         badData,
                                         cancelled,
                                         certificate,
                                         unexpectedStatus,
                                         rejected,
                                         server };
QString transportFailureName(InboundSyncTransportFailure f);

// Exceptions. Every one carries its text form as what().
class InboundSyncException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    // Decodes as UTF-8 because the constructors that take a QString store it with toStdString(),
    // which encodes as UTF-8. Non-Latin text survives the round trip.
    QString text() const { return QString::fromUtf8(what()); }
};

class InboundSyncTransportException : public InboundSyncException {
public:
    InboundSyncTransportException(InboundSyncTransportFailure failure, std::optional<int> statusCode = std::nullopt);
    InboundSyncTransportFailure failure;
    std::optional<int> statusCode;
};

// Also an InboundSyncException, so a handler for the base catches it too. Put the handler for this
// type first where a cancellation must not be treated as a failure.
class SyncCancelledException : public InboundSyncException {
public:
    SyncCancelledException() : InboundSyncException("SyncCancelledException: the pass was cancelled") {}
};

class InboundSyncPreconditionException : public InboundSyncException {
public:
    InboundSyncPreconditionException(SyncResource resource, QString message);
    SyncResource resource;
    QString message;
};

// Base of the cache timeout and cache empty errors, so one handler can cover all three. List the
// derived types before it when they need different treatment.
class InboundSyncCacheUnavailableException : public InboundSyncException {
public:
    InboundSyncCacheUnavailableException(SyncResource r, const QString& text) : InboundSyncException(text.toStdString()), resource(r) {}
    SyncResource resource;
};
// Not related to SyncTimeoutException: a handler for that type does not catch this one.
class InboundSyncCacheTimeoutException : public InboundSyncCacheUnavailableException {
public:
    explicit InboundSyncCacheTimeoutException(SyncResource r);
};
class InboundSyncCacheEmptyException : public InboundSyncCacheUnavailableException {
public:
    explicit InboundSyncCacheEmptyException(SyncResource r);
};

// The url and status are optional, since a chunk can fail without either being known. The gone
// variant demands a status, and the format variant takes none.
class InboundSyncCacheChunkException : public InboundSyncException {
public:
    InboundSyncCacheChunkException(SyncResource r, std::optional<QString> url, std::optional<int> status);
    SyncResource resource;
    std::optional<QString> url;
    std::optional<int> statusCode;

protected:
    // For the derived classes, which pass their own text while the fields are still filled in one
    // place.
    InboundSyncCacheChunkException(const QString& text, SyncResource r, std::optional<QString> url, std::optional<int> status);
};
class InboundSyncCacheChunkGoneException : public InboundSyncCacheChunkException {
public:
    InboundSyncCacheChunkGoneException(SyncResource r, std::optional<QString> url, int status);
};
class InboundSyncCacheChunkFormatException : public InboundSyncCacheChunkException {
public:
    InboundSyncCacheChunkFormatException(SyncResource r, std::optional<QString> url);
};

class InboundSyncBadAnswerException : public InboundSyncException {
public:
    InboundSyncBadAnswerException(SyncResource r, QString message);
    SyncResource resource;
};
class InboundSyncWriteException : public InboundSyncException {
public:
    explicit InboundSyncWriteException(SyncResource r);
    SyncResource resource;
};
// The counts are kept as numbers beside the text, so a handler can use them without parsing the
// message.
class InboundSyncPaginationCeilingException : public InboundSyncException {
public:
    InboundSyncPaginationCeilingException(SyncResource r, int pages, qint64 fetched);
    SyncResource resource;
    int pages;
    qint64 fetched;
};
class InboundSyncReconcileIncompleteException : public InboundSyncException {
public:
    InboundSyncReconcileIncompleteException(SyncResource r, int failedChunks, qint64 checked);
    SyncResource resource;
    int failedChunks;
    qint64 checked;
};
// An attempt that ran out of time.
class SyncTimeoutException : public InboundSyncException {
public:
    explicit SyncTimeoutException(const QString& text) : InboundSyncException(text.toStdString()) {}
};
// A wrong JSON type or an unreadable answer.
class SyncFormatException : public InboundSyncException {
public:
    explicit SyncFormatException(const QString& text) : InboundSyncException(text.toStdString()) {}
};
class SyncGraphException : public InboundSyncException {
public:
    // Adds its own name in front, unlike SyncTimeoutException and SyncFormatException, which store
    // the text as given. Pass the bare message, or the prefix appears twice.
    explicit SyncGraphException(const QString& message) : InboundSyncException(("SyncGraphException: " + message).toStdString()) {}
};

// The text of an error for messages and logs.
QString errorText(const std::exception_ptr& error);

// A complete picture of the load at one moment and not a change to an earlier one, so a receiver
// can replace what it had.
struct InboundSyncProgress {
    int totalRequests = 0;
    int completedRequests = 0;
    QString currentRequest;
    QString currentRequestUrl;
    std::optional<QString> errorMessage;
    std::optional<QString> errorDetails;
    int retryAttempts = 0;
    bool isCompleted = false;
    std::optional<InboundSyncFailureReason> failureReason;
    bool isAwaitingServer = false;
    // Rows of the loading resource written so far in its current attempt, and the rows it was
    // told to expect (0: not known).
    qint64 currentRows = 0;
    qint64 currentRowsTotal = 0;
    // The rows are followed by a build of what reads them (indexes, search texts), and that
    // build's parts done and their number once it runs (0 of 0 before).
    bool currentBuildFollows = false;
    int currentBuildParts = 0;
    int currentBuildPartsTotal = 0;
    // The rows counted are in and the database copies its log into the file (seconds at a
    // shop's size) before the next ones are written.
    bool isCopyingLog = false;
    bool operator==(const InboundSyncProgress&) const = default;

    // No rows and no build of a loading resource.
    void clearCurrentWork() {
        // Leaves currentRequest and isAwaitingServer alone; a caller that also drops the step has
        // to clear those itself.
        currentRows = 0;
        currentRowsTotal = 0;
        currentBuildFollows = false;
        currentBuildParts = 0;
        currentBuildPartsTotal = 0;
        isCopyingLog = false;
    }

    double progress() const;
    // Drops the failure (message, details, reason); the caller sets new ones after.
    InboundSyncProgress clearedFailure() const {
        // Works on a copy, so the result must be used. Request counts, retryAttempts and the
        // current step are carried over.
        auto p = *this;
        p.errorMessage.reset();
        p.errorDetails.reset();
        p.failureReason.reset();
        return p;
    }
    QString toString() const;
};

// Holds at most one result per resource, as ResultMap is keyed by it; offline and
// initialSyncCompleted speak for the pass as a whole.
struct SyncPassReport {
    QString passId;
    SyncPhase phase = SyncPhase::periodic;
    ResultMap results;
    bool offline = false;
    bool initialSyncCompleted = false;
    QList<InboundSyncResult> failures() const;
    QString toString() const;
};

// A cancellation flag shared by the running work; never reset.
class SyncCancellationToken {
public:
    // Each default-constructed token gets its own flag, while copies point to the same one. As the
    // flag cannot be lowered again, work that starts after a cancel needs a new token.
    SyncCancellationToken() : flag_(std::make_shared<bool>(false)) {}
    bool cancel() const {
        *flag_ = true;
        // Returns true on repeated calls as well, so the result does not tell whether this call
        // was the first. The method can be const because it changes the shared flag and not the
        // pointer.
        return true;
    }
    bool isCancelled() const { return *flag_; }
    void throwIfCancelled() const {
        // Cancelling interrupts nothing by itself. Work stops where it calls this or tests
        // isCancelled(), so long loops need a check between steps.
        if (*flag_) throw SyncCancelledException();
    }
    // Compares identity and not state: two separate tokens differ even when neither is cancelled.
    bool operator==(const SyncCancellationToken& o) const { return flag_ == o.flag_; }

private:
    std::shared_ptr<bool> flag_;
};

}  // namespace tovix::sync
