/*
 * Keeps a persistent queue of outbound operations in SQLite, each known by its deduplication key
 * and followed by its dependency rows. Records are written through putAll, which replaces both
 * kinds of row together and refreshes the twin tables holding copies of productImportAccept
 * operations. Records are read through selectOperationRows and hydrate, which pass over rows with
 * enum names this build doesn't know. commitResult also carries a success over to the products,
 * customers, orders or product_imports row concerned. The static methods work on a Session, and
 * the coroutine forms hand them to db_.run.
 */
#include "core/database_sqlite/daos/outbound_operation_dao.h"

#include "core/database_sqlite/daos/dao_sql_helpers.h"
#include "core/database_sqlite/query_helpers.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/debugging/log.h"
#include "core/services/logging/network_log_sanitizer.h"

#include <algorithm>
#include <memory>

namespace tovix {

namespace {

// "'a', 'b', ..." of every name of an enum: constants of this build, never outside input.
template <class E>
std::string enumNameList() {
    std::string out;
    // The lambda runs once per enumerator known to Boost.Describe. An enumerator left out of that
    // description would be missing from the SQL list too, and readableCondition would then hide
    // every row that uses it.
    boost::mp11::mp_for_each<boost::describe::describe_enumerators<E>>([&](auto d) {
        if (!out.empty()) out += ", ";
        out += std::string("'") + d.name + "'";
    });
    return out;
}

// The name goes into the SQL text as it stands, neither bound nor escaped, so this is for enum
// constants and not for text that comes from data.
template <class T>
std::string enumNameOf(T value) {
    return "'" + std::string(enumName(value)) + "'";
}

const char* const kOperations = OutboundOperationTable::kName;
const char* const kDependencies = OutboundOperationDependencyTable::kName;
// The twins repeat the productImportAccept part of the queue. putAll and deleteByKeys keep them in
// step, and restoreProductImportIntents evens out what differs.
const char* const kTwinOperations = ProductImportOutboundOperationTable::kName;
const char* const kTwinDependencies = ProductImportOutboundDependencyTable::kName;

// Binds the keys to placeholders 1 to n in list order, so the text must hold exactly one
// placeholder per key and no others. The result of run() is passed on, and deleteByKeys adds it up
// as a row count.
int runWithKeys(sql::Session& s, const std::string& text, const QStringList& keys) {
    auto stmt = s.prepare(text);
    int i = 1;
    for (const auto& k : keys) stmt->bind(i++, k);
    return stmt->run();
}

// INSERT INTO target (columns) SELECT columns FROM source WHERE condition; the twins share
// every column name with the queue tables. Rows keep their order, so an operation's
// dependencies read back as they were written.
void copyRows(sql::Session& s, const sql::TableInfo& source, const char* target, const std::string& condition, const QStringList& keys) {
    // One column list, taken from the source's table info, serves both the INSERT and the SELECT,
    // so values meet by name. A column added to the source but not to the target makes the
    // statement fail.
    const std::string columns = sql::table_detail::columnList(source, {});
    // This is a plain INSERT that replaces nothing. Callers therefore delete the target's rows
    // first or choose keys that the target lacks.
    runWithKeys(s, "INSERT INTO " + sql::quoteIdent(target) + " (" + columns + ") SELECT " + columns + " FROM " + sql::quoteIdent(source.name) + " WHERE " + condition + " ORDER BY rowid",
                keys);
    s.noteWrite(target);
}

// The keys of rows of `table` that `other` lacks, among those meeting `condition` (on alias o).
QStringList keysMissingFrom(sql::Session& s, const char* table, const char* other, const std::string& condition) {
    std::string text = "SELECT o.\"deduplication_key\" FROM " + sql::quoteIdent(table) + " AS o WHERE NOT EXISTS (SELECT 1 FROM " +
                       sql::quoteIdent(other) + " AS t WHERE t.\"deduplication_key\" = o.\"deduplication_key\")";
    // The condition is joined with a bare AND, so one with an OR at its top level has to bring its
    // own brackets, as the parts of readableCondition do.
    if (!condition.empty()) text += " AND " + condition;
    auto stmt = s.prepare(text);
    QStringList keys;
    while (stmt->step()) keys.push_back(stmt->text(0));
    return keys;
}

void deleteTwinCopies(sql::Session& s, const QStringList& chunk) {
    // The dependency copies go before the operation copies, so no dependency row is left without
    // its operation between the two statements.
    runWithKeys(s, std::string("DELETE FROM ") + sql::quoteIdent(kTwinDependencies) + " WHERE " + sqlInList("operation_key", chunk.size()), chunk);
    runWithKeys(s, std::string("DELETE FROM ") + sql::quoteIdent(kTwinOperations) + " WHERE " + sqlInList("deduplication_key", chunk.size()), chunk);
    s.noteWrite(kTwinOperations, true);
}

// Product dependencies of a restored operation that no longer hold it back: the product is
// confirmed (or not stored here) and no unfinished create of it is queued.
void dropSettledCardEdges(sql::Session& s, const QStringList& chunk) {
    // For example, an edge to a product goes once the product has a confirmation time and its
    // productCreate has succeeded. It stays while that create is pending, blocked or
    // failedPermanent, or while the stored product has no confirmation time. A create with a NULL
    // status is tested for separately, because NULL NOT IN (...) is not true in SQL and would let
    // the create pass as finished.
    const std::string text = std::string("DELETE FROM ") + sql::quoteIdent(kDependencies) + " WHERE " + sqlInList("operation_key", chunk.size()) +
                             " AND \"type\" = " + enumNameOf(OutboundDependencyType::entity) + " AND \"entity_type\" = " +
                             enumNameOf(OutboundEntityType::product) +
                             " AND NOT EXISTS (SELECT 1 FROM \"products\" AS p WHERE p.\"id\" = " + sql::quoteIdent(kDependencies) +
                             ".\"entity_id\" AND p.\"server_confirmed_at_ms\" IS NULL)"
                             " AND NOT EXISTS (SELECT 1 FROM " +
                             sql::quoteIdent(kOperations) + " AS o WHERE o.\"kind\" = " +
                             enumNameOf(OutboundOperationKind::productCreate) + " AND o.\"entity_id\" = " + sql::quoteIdent(kDependencies) +
                             ".\"entity_id\" AND (o.\"status\" IS NULL OR o.\"status\" NOT IN (" + enumNameOf(OutboundOperationStatus::succeeded) +
                             ", " + enumNameOf(OutboundOperationStatus::cancelled) + ")))";
    runWithKeys(s, text, chunk);
    s.noteWrite(kDependencies);
}


using sql::SqlValue;
using Values = std::vector<SqlValue>;

// boundNames finds nameOf by the type of its elements, so an enum passed to it needs an overload
// here.
QString nameOf(OutboundOperationStatus v) { return sql::FieldTraits<OutboundOperationStatus>::name(v); }
QString nameOf(OutboundOperationKind v) { return sql::FieldTraits<OutboundOperationKind>::name(v); }

// "?, ?" for the statuses, their names appended to `args`.
template <class E>
std::string boundNames(const QList<E>& values, Values& args) {
    // Repeats are dropped before anything is counted, so placeholders and appended arguments stay
    // equal in number: pending, blocked, pending gives two of each. The names go to the end of
    // `args`, so calls must be made in the order in which their lists appear in the SQL text.
    QList<E> distinct;
    for (E v : values) {
        if (!distinct.contains(v)) distinct.push_back(v);
    }
    for (E v : distinct) args.push_back(nameOf(v));
    return sqlPlaceholders(distinct.size());
}

// Keeps the first of each item in the given order: a, b, a becomes a, b. Callers need this before
// cutting into chunks, since an id present in two chunks would have its rows selected twice.
QStringList distinctOf(const QStringList& items) {
    QStringList out;
    QSet<QString> seen;
    for (const auto& i : items) {
        if (!seen.contains(i)) {
            seen.insert(i);
            out.push_back(i);
        }
    }
    return out;
}

// The text ends after WHERE and is completed by the caller. The alias o is part of the contract:
// readableCondition and the conditions of the read methods refer to it.
const std::string& selectOperations() {
    static const std::string text = "SELECT " + OutboundOperationTable::columnList("o") + " FROM " + sql::quoteIdent(kOperations) + " AS o WHERE ";
    return text;
}

QList<OutboundOperationTableData> selectOperationRows(sql::Session& s, const std::string& where, const Values& args) {
    // The brackets keep an OR inside `where`, such as the one in referencing, from bypassing the
    // readable condition. Rows with an unknown enum name are filtered out in SQL and so never
    // reach OutboundOperationTable::read.
    auto stmt = s.prepare(selectOperations() + "(" + where + ") AND " + OutboundOperationDao::readableCondition());
    bindEach(*stmt, args);
    QList<OutboundOperationTableData> rows;
    while (stmt->step()) rows.push_back(OutboundOperationTable::read(*stmt));
    return rows;
}

// The records of the rows, each with its dependencies in the order they were written; one
// select of dependency rows per 500 operations.
OutboundRecords hydrate(sql::Session& s, const QList<OutboundOperationTableData>& rows) {
    if (rows.isEmpty()) return {};
    QStringList keys;
    for (const auto& r : rows) keys.push_back(r.deduplicationKey);
    QHash<QString, QList<OutboundDependencyRecord>> byKey;
    for (const auto& chunk : splitIntoSqlChunks(distinctOf(keys))) {
        auto stmt = s.prepare("SELECT \"operation_key\", \"type\", \"entity_type\", \"entity_id\", \"operation_id\" FROM " +
                              sql::quoteIdent(kDependencies) + " WHERE " + sqlInList("operation_key", chunk.size()) + " ORDER BY rowid");
        int i = 1;
        for (const auto& k : chunk) stmt->bind(i++, k);
        while (stmt->step()) {
            using TypeTraits = sql::FieldTraits<OutboundDependencyType>;
            using EntityTraits = sql::FieldTraits<OutboundEntityType>;
            std::optional<OutboundEntityType> entityType;
            // Null columns stay empty optionals, because fromColumns judges a row by which of its
            // columns are set.
            if (!stmt->isNull(2)) entityType = EntityTraits::read(*stmt, 2);
            std::optional<QString> entityId, operationId;
            if (!stmt->isNull(3)) entityId = stmt->text(3);
            if (!stmt->isNull(4)) operationId = stmt->text(4);
            // A row whose columns don't fit its type raises FormatException here, which ends the
            // whole load and not just the reading of that one operation.
            byKey[stmt->text(0)].push_back(OutboundDependencyRecord::fromColumns(TypeTraits::read(*stmt, 1), entityType, entityId, operationId));
        }
    }
    OutboundRecords out;
    out.reserve(rows.size());
    // Records come out in the order of the rows. An operation without dependency rows gets the
    // empty list that value() returns for a missing key.
    for (const auto& r : rows) out.push_back(OutboundOperationDao::toRecord(r, byKey.value(r.deduplicationKey)));
    return out;
}

OutboundRecords selectRecords(sql::Session& s, const std::string& where, const Values& args) { return hydrate(s, selectOperationRows(s, where, args)); }

// One select per chunk of distinct ids, the rows of all chunks loaded together.
OutboundRecords selectChunked(sql::Session& s, const char* column, const QStringList& ids, const std::string& more, const Values& moreArgs) {
    QList<OutboundOperationTableData> rows;
    // With 500 keys to a chunk, 1200 distinct ids make three selects of 500, 500 and 200. Rows
    // keep the order of the chunks, not that of the single ids.
    for (const auto& chunk : splitIntoSqlChunks(distinctOf(ids))) {
        // The ids are bound first and moreArgs after them, in every chunk, which is why `more` is
        // appended behind the id list in the text.
        Values args(chunk.begin(), chunk.end());
        args.insert(args.end(), moreArgs.begin(), moreArgs.end());
        std::string where = "o." + sqlInList(column, chunk.size());
        if (!more.empty()) where += " AND " + more;
        rows += selectOperationRows(s, where, args);
    }
    return hydrate(s, rows);
}

// Looks at the bare keys without readableCondition, so a stored operation that this build can't
// decode still counts as present and appendAll doesn't write over it.
QStringList existingKeys(sql::Session& s, const QStringList& keys) {
    QStringList out;
    for (const auto& chunk : splitIntoSqlChunks(distinctOf(keys))) {
        auto stmt = s.prepare("SELECT \"deduplication_key\" FROM " + sql::quoteIdent(kOperations) + " WHERE " + sqlInList("deduplication_key", chunk.size()));
        int i = 1;
        for (const auto& k : chunk) stmt->bind(i++, k);
        while (stmt->step()) out.push_back(stmt->text(0));
    }
    return out;
}

// The write path: the operation rows replaced whole, their dependency rows rewritten, the
// goods-receipt copies refreshed. Of two records with one key only the later is written, so
// no operation is left with dependencies that neither record declares.
void putAll(sql::Session& s, const OutboundRecords& given) {
    // Callers open the transaction. Without one, a failure after the deletes below would leave
    // operations stripped of their dependencies.
    OutboundRecords records;
    {
        QSet<QString> seen;
        // Walking backwards meets the latest record of each key first, and push_front restores the
        // given order. For example, A1, B, A2 with A1 and A2 sharing a key is written as B, A2.
        for (auto it = given.crbegin(); it != given.crend(); ++it) {
            if (seen.contains(it->deduplicationKey)) continue;
            seen.insert(it->deduplicationKey);
            records.push_front(*it);
        }
    }
    if (records.isEmpty()) return;
    QStringList keys;
    for (const auto& r : records) keys.push_back(r.deduplicationKey);
    // Insert-or-replace alone would overwrite only dependencies that are declared again. If an
    // operation had dependencies x and y and the new record names only y, x would go on holding it
    // back, so all old rows go first.
    for (const auto& chunk : splitIntoSqlChunks(keys)) {
        runWithKeys(s, "DELETE FROM " + sql::quoteIdent(kDependencies) + " WHERE " + sqlInList("operation_key", chunk.size()), chunk);
    }
    s.noteWrite(kDependencies);
    QList<OutboundOperationTableData> rows;
    QList<OutboundOperationDependencyTableData> dependencyRows;
    QStringList mirrored;
    for (const auto& r : records) {
        rows.push_back(OutboundOperationDao::toRow(r));
        // Dependencies with equal key() would claim the same stored row. The first one is kept,
        // and the rest stay in declared order, which later reads by rowid give back.
        const auto unique = keepFirstPerKey(r.dependencies, [](const OutboundDependencyRecord& d) { return std::optional<QString>(d.key()); });
        for (const auto& d : unique) dependencyRows.push_back(OutboundOperationDao::dependencyRow(r.deduplicationKey, d));
        if (r.kind == OutboundOperationKind::productImportAccept) mirrored.push_back(r.deduplicationKey);
    }
    // Operations are written before the dependencies that name them, and the twins come last
    // because copyProductImportIntents copies from the queue tables as they stand after these two
    // inserts.
    OutboundOperationTable::insertAll(s, rows, sql::InsertMode::InsertOrReplace);
    OutboundOperationDependencyTable::insertAll(s, dependencyRows, sql::InsertMode::InsertOrReplace);
    if (!mirrored.isEmpty()) OutboundOperationDao::copyProductImportIntents(s, mirrored);
}

std::optional<OutboundOperationRecord> first(OutboundRecords records) {
    if (records.isEmpty()) return std::nullopt;
    return records.front();
}

// The IS NULL test means the first confirmation time stays: a second success for the same entity
// changes nothing. An id that isn't stored matches no row, which is not an error.
void stampConfirmed(sql::Session& s, const char* table, const QString& id, qint64 at) {
    s.execute("UPDATE " + sql::quoteIdent(table) + " SET \"server_confirmed_at_ms\" = ? WHERE \"id\" = ? AND \"server_confirmed_at_ms\" IS NULL", at, id);
    s.noteWrite(table);
}

// The waiting edits of a deleted order are void: cancelled, except one being sent now.
void cancelWaitingEditsOf(sql::Session& s, const QString& orderId, qint64 confirmedAt, qint64 updatedAt) {
    using St = OutboundOperationStatus;
    // The status list is unresolvedStatuses without running, so edits already given up as
    // failedPermanent are cancelled as well.
    auto edits = OutboundOperationDao::getByEntityIds(s, {orderId}, {St::pending, St::blocked, St::retryWait, St::failedPermanent},
                                                      OutboundOperationKind::orderEdit);
    if (edits.isEmpty()) return;
    for (auto& e : edits) {
        e.status = St::cancelled;
        e.completedAtMs = confirmedAt;
        // purgeBefore compares this time with its cutoff, so a cancelled edit ages from the
        // deletion and not from its last attempt.
        e.updatedAtMs = updatedAt;
        // The planned attempt and the lease are cleared with the status, so the cancelled row no
        // longer looks scheduled or held.
        e.nextAttemptAtMs.reset();
        e.leaseOwner.reset();
        e.leaseUntilMs.reset();
    }
    putAll(s, edits);
}

void stampSucceeded(sql::Session& s, const OutboundOperationRecord& r) {
    // The completion time is used when the result has one, else its update time: with
    // completedAtMs empty and updatedAtMs 5000, the entity is confirmed at 5000.
    const qint64 at = r.completedAtMs.value_or(r.updatedAtMs);
    using K = OutboundOperationKind;
    switch (r.kind) {
    case K::productCreate: stampConfirmed(s, "products", r.entityId, at); break;
    case K::customerCreate: stampConfirmed(s, "customers", r.entityId, at); break;
    case K::productImportAccept: stampConfirmed(s, "product_imports", r.entityId, at); break;
    case K::eposLogUpload: break;
    case K::orderCreate:
    case K::orderEdit:
    case K::orderDelete:
        stampConfirmed(s, "orders", r.entityId, at);
        // A delivered order loses the error shown for earlier attempts. The test on both columns
        // keeps the update away from orders that carry no error.
        s.execute("UPDATE \"orders\" SET \"sync_error\" = NULL, \"error_type\" = NULL WHERE \"id\" = ? AND (\"sync_error\" IS NOT NULL OR \"error_type\" IS NOT NULL)",
                  r.entityId);
        if (r.kind == K::orderEdit) {
            // The flag falls only if the order is still at the revision that was sent. If revision
            // 4 was delivered and the order has since moved to 5, no row matches and force_edit
            // stays set for the newer edit.
            s.execute("UPDATE \"orders\" SET \"force_edit\" = 0 WHERE \"id\" = ? AND \"local_revision\" = ?", r.entityId, r.sourceRevision);
        }
        // This runs in commitResult's transaction, so the edits are cancelled together with the
        // recorded deletion or not at all.
        if (r.kind == K::orderDelete) cancelWaitingEditsOf(s, r.entityId, at, r.updatedAtMs);
        break;
    }
}

}  // namespace

// ---- records ----

OutboundDependencyRecord OutboundDependencyRecord::fromColumns(OutboundDependencyType type, const std::optional<OutboundEntityType>& entityType,
                                                               const std::optional<QString>& entityId, const std::optional<QString>& operationId) {
    // Each type accepts exactly one shape. An entity dependency needs an entity type and a
    // non-empty entity id with no operation id, and an operation dependency needs a non-empty
    // operation id with both entity columns null. Mixed or half-filled rows fall through to the
    // exception.
    if (type == OutboundDependencyType::entity && entityType && entityId && !entityId->isEmpty() && !operationId) {
        return entity(*entityType, *entityId);
    }
    if (type == OutboundDependencyType::operation && operationId && !operationId->isEmpty() && !entityType && !entityId) {
        return operation(*operationId);
    }
    throw FormatException(QStringLiteral("Invalid outbound dependency"));
}

// The prefix keeps the two kinds apart even when ids coincide: product 7 gives entity:product:7
// and operation 7 gives operation:7. dependencyRow stores this text, so changing its form would
// give the same dependency a different key from the rows already on disk.
QString OutboundDependencyRecord::key() const {
    if (const auto* e = asEntity()) return QStringLiteral("entity:") + sql::FieldTraits<OutboundEntityType>::name(e->entityType) + ":" + e->entityId;
    return QStringLiteral("operation:") + asOperation()->operationId;
}

QString OutboundDependencyRecord::text() const {
    if (const auto* e = asEntity()) {
        return QStringLiteral("OutboundDependencyRecord.entity(entityType: ") + sql::FieldTraits<OutboundEntityType>::name(e->entityType) +
               QStringLiteral(", entityId: ") + e->entityId + ")";
    }
    return QStringLiteral("OutboundDependencyRecord.operation(operationId: ") + asOperation()->operationId + ")";
}

// Hashing the key means dependencies with equal key() also have equal hashes.
std::size_t OutboundDependencyRecord::hash() const { return qHash(key()); }

// Redaction happens only on the way to the row. enqueue therefore returns a new record with its
// error texts as given, while a later read returns the redacted ones.
OutboundOperationTableData OutboundOperationDao::toRow(const OutboundOperationRecord& r) {
    // What the server answered may quote the request: no credential goes to disk with it.
    const auto redact = [](const std::optional<QString>& t) -> std::optional<QString> {
        // A missing text stays null, so having no error remains distinct from having an empty
        // message.
        if (!t) return t;
        return NetworkLogSanitizer::redactText(*t);
    };
    // Values are matched to the fields of OutboundOperationTableData by position. Swapping two
    // neighbours of the same type would still compile and would store each in the other's column.
    return OutboundOperationTableData{r.deduplicationKey, r.operationId, r.companyId, r.shopId,
                                      r.userId, r.deviceId, r.kind, r.entityId,
                                      r.historyRootId, r.sequence, r.sourceRevision, r.status,
                                      r.attemptCount, r.backoffAttempt, r.nextAttemptAtMs, r.leaseOwner,
                                      r.leaseUntilMs, r.correlationId, r.lastErrorCode, redact(r.lastErrorMessage),
                                      redact(r.lastErrorData), r.lastFailureClass, r.createdAtMs, r.updatedAtMs,
                                      r.completedAtMs, r.onlineFailureSinceMs, r.flags.skipOfd};
}

// Mirrors toRow field by field. Since putAll replaces whole rows, a column handled in toRow but
// forgotten here would be reset whenever a loaded record is saved again, as cancelWaitingEditsOf
// and commitResult do.
OutboundOperationRecord OutboundOperationDao::toRecord(const OutboundOperationTableData& row, QList<OutboundDependencyRecord> dependencies) {
    OutboundOperationRecord r;
    r.operationId = row.operationId;
    r.deduplicationKey = row.deduplicationKey;
    r.companyId = row.companyId;
    r.shopId = row.shopId;
    r.userId = row.userId;
    r.deviceId = row.deviceId;
    r.kind = row.kind;
    r.entityId = row.entityId;
    r.historyRootId = row.historyRootId;
    r.sequence = row.sequence;
    r.sourceRevision = row.sourceRevision;
    r.dependencies = std::move(dependencies);
    r.status = row.status;
    r.attemptCount = row.attemptCount;
    r.backoffAttempt = row.backoffAttempt;
    r.nextAttemptAtMs = row.nextAttemptAtMs;
    r.leaseOwner = row.leaseOwner;
    r.leaseUntilMs = row.leaseUntilMs;
    r.correlationId = row.correlationId;
    r.lastErrorCode = row.lastErrorCode;
    r.lastErrorMessage = row.lastErrorMessage;
    r.lastErrorData = row.lastErrorData;
    r.lastFailureClass = row.lastFailureClass;
    r.createdAtMs = row.createdAtMs;
    r.updatedAtMs = row.updatedAtMs;
    r.completedAtMs = row.completedAtMs;
    r.onlineFailureSinceMs = row.onlineFailureSinceMs;
    r.flags.skipOfd = row.skipOfd;
    return r;
}

OutboundOperationDependencyTableData OutboundOperationDao::dependencyRow(const QString& operationKey, const OutboundDependencyRecord& d) {
    OutboundOperationDependencyTableData row{operationKey, d.key()};
    // Only the columns of the dependency's own kind are filled, because fromColumns rejects a row
    // on which columns of both kinds are set.
    if (const auto* e = d.asEntity()) {
        row.type = OutboundDependencyType::entity;
        row.entityType = e->entityType;
        row.entityId = e->entityId;
    } else {
        row.type = OutboundDependencyType::operation;
        row.operationId = d.asOperation()->operationId;
    }
    return row;
}

// Leaves out succeeded and cancelled, the two statuses treated here as finished. failedPermanent
// is included, so an operation that was given up still appears in getEntityIds and
// getByStatusesInEveryCompany.
const OutboundStatuses& OutboundOperationDao::unresolvedStatuses() {
    using St = OutboundOperationStatus;
    static const OutboundStatuses statuses{St::pending, St::running, St::blocked, St::retryWait, St::failedPermanent};
    return statuses;
}

const std::string& OutboundOperationDao::unresolvedStatusesSqlList() {
    static const std::string list = [] {
        std::string out = "(";
        for (const auto status : unresolvedStatuses()) {
            // The opening bracket is already in the text, so a size above 1 means that at least
            // one name precedes this one.
            if (out.size() > 1) out += ", ";
            out += "'" + nameOf(status).toStdString() + "'";
        }
        return out + ")";
    }();
    return list;
}

// ---- writes on the database thread ----

void OutboundOperationDao::appendAll(sql::Session& s, const OutboundRecords& records) {
    if (records.isEmpty()) return;
    s.transaction([&](sql::Session& tx) {
        QStringList keys;
        for (const auto& r : records) keys.push_back(r.deduplicationKey);
        // Stored operations win: a record whose key is already queued is skipped and the row keeps
        // its status, attempts and lease. saveAll does the opposite and overwrites them.
        const QStringList stored = existingKeys(tx, keys);
        const QSet<QString> storedSet(stored.begin(), stored.end());
        OutboundRecords fresh;
        for (const auto& r : records) {
            if (!storedSet.contains(r.deduplicationKey)) fresh.push_back(r);
        }
        // putAll would keep the last of two new records with one key. Appending has to keep the
        // first, as if the records had been added one by one, so repeats are removed before the
        // call.
        fresh = keepFirstPerKey(fresh, [](const OutboundOperationRecord& r) { return std::optional<QString>(r.deduplicationKey); });
        if (!fresh.isEmpty()) putAll(tx, fresh);
    });
}

// Asking twice with one key gives the same operation: the second call returns the stored record
// and ignores its own argument. Lookup and write share a transaction, so the answer still holds
// when the record is written.
OutboundOperationRecord OutboundOperationDao::enqueue(sql::Session& s, const OutboundOperationRecord& record) {
    return s.transaction([&](sql::Session& tx) {
        if (auto stored = getByDeduplicationKey(tx, record.deduplicationKey)) return *stored;
        putAll(tx, {record});
        return record;
    });
}

// Replaces stored records without comparing them, status and lease included. An answer from the
// server belongs in commitResult, which first checks it against the stored state.
void OutboundOperationDao::saveAll(sql::Session& s, const OutboundRecords& records) {
    if (records.isEmpty()) return;
    s.transaction([&](sql::Session& tx) { putAll(tx, records); });
}

void OutboundOperationDao::importAll(sql::Session& s, const OutboundRecords& records) { saveAll(s, records); }

void OutboundOperationDao::commitResult(sql::Session& s, const OutboundOperationRecord& result) {
    s.transaction([&](sql::Session& tx) {
        auto stored = getByOperationId(tx, result.operationId);
        // An operation deleted while it was being sent is not written back; its result is dropped
        // and no entity is stamped.
        if (!stored) return;
        // A verdict that comes back after its lease ran out and another engine finished the
        // operation must neither undo the delivery nor revive a cancelled operation.
        const bool storedFinished = stored->status == OutboundOperationStatus::succeeded || stored->status == OutboundOperationStatus::cancelled;
        // For example, stored succeeded with an incoming retryWait changes nothing, while stored
        // cancelled with an incoming success goes on, since the delivery did happen.
        if (storedFinished && result.status != OutboundOperationStatus::succeeded) return;
        // Suppose revision 3 was sent and the stored edit has since moved to revision 4. Whatever
        // the answer for 3 says, even a success, the order isn't stamped, and the stored edit
        // returns to pending with revision 4 and its own dependencies.
        if (stored->kind == OutboundOperationKind::orderEdit && stored->sourceRevision != result.sourceRevision) {
            // The answer is for an older revision of the order: the newer edit is sent afresh.
            OutboundOperationRecord fresh = *stored;
            fresh.status = OutboundOperationStatus::pending;
            // The attempt did take place, so its count is carried over from the result, while the
            // backoff starts again at 0 and the planned time is cleared, so that the new revision
            // doesn't inherit the old one's delay.
            fresh.attemptCount = result.attemptCount;
            fresh.backoffAttempt = 0;
            fresh.updatedAtMs = result.updatedAtMs;
            fresh.nextAttemptAtMs.reset();
            fresh.leaseOwner.reset();
            fresh.leaseUntilMs.reset();
            fresh.lastErrorCode.reset();
            fresh.lastErrorMessage.reset();
            fresh.lastErrorData.reset();
            fresh.lastFailureClass.reset();
            fresh.completedAtMs.reset();
            putAll(tx, {fresh});
            return;
        }
        // The entity's stamp and the operation's final row are written in one transaction, so
        // other readers can't find an entity confirmed by an operation that still looks
        // unfinished.
        if (result.status == OutboundOperationStatus::succeeded) stampSucceeded(tx, result);
        putAll(tx, {result});
    });
}

int OutboundOperationDao::purgeBefore(sql::Session& s, const QString& companyId, qint64 cutoffMs) {
    return s.transaction([&](sql::Session& tx) {
        const QString succeeded = nameOf(OutboundOperationStatus::succeeded);
        const QString cancelled = nameOf(OutboundOperationStatus::cancelled);
        QList<std::pair<QString, QString>> candidates;
        {
            // The candidates are the company's finished operations last updated strictly before
            // the cutoff; one updated exactly at cutoffMs stays.
            auto stmt = tx.prepare("SELECT \"deduplication_key\", \"operation_id\" FROM " + sql::quoteIdent(kOperations) +
                                   " WHERE \"company_id\" = ? AND \"status\" IN (?, ?) AND \"updated_at_ms\" < ?");
            stmt->bindAll(companyId, succeeded, cancelled, cutoffMs);
            while (stmt->step()) candidates.push_back({stmt->text(0), stmt->text(1)});
        }
        if (candidates.isEmpty()) return 0;
        QSet<QString> awaited;
        {
            // Collects the operation ids that unfinished operations still name as dependencies,
            // across all companies. A finished A that a pending B waits for is kept, and a later
            // purge can take it once B is finished too. An operation with a NULL status counts as
            // unfinished.
            auto stmt = tx.prepare("SELECT DISTINCT d.\"operation_id\" FROM " + sql::quoteIdent(kDependencies) + " AS d JOIN " +
                                   sql::quoteIdent(kOperations) +
                                   " AS o ON o.\"deduplication_key\" = d.\"operation_key\" WHERE d.\"type\" = ? AND d.\"operation_id\" IS NOT NULL"
                                   " AND (o.\"status\" IS NULL OR o.\"status\" NOT IN (?, ?))");
            stmt->bindAll(sql::FieldTraits<OutboundDependencyType>::name(OutboundDependencyType::operation), succeeded, cancelled);
            while (stmt->step()) awaited.insert(stmt->text(0));
        }
        QStringList keys;
        for (const auto& [key, operationId] : candidates) {
            if (!awaited.contains(operationId)) keys.push_back(key);
        }
        // deleteByKeys calls transaction() on a session that is already in one, so this relies on
        // the session accepting nested calls.
        return deleteByKeys(tx, keys);
    });
}

int OutboundOperationDao::deleteByKeys(sql::Session& s, const QStringList& given) {
    const QStringList keys = distinctOf(given);
    if (keys.isEmpty()) return 0;
    return s.transaction([&](sql::Session& tx) {
        // Counts the operations removed from the queue alone; dependency rows and twin copies
        // aren't included.
        int deleted = 0;
        for (const auto& chunk : splitIntoSqlChunks(keys)) {
            // The twin copies have to go as well. Otherwise restoreProductImportIntents would find
            // the key only in the twins and put the deleted operation back into the queue.
            deleteTwinCopies(tx, chunk);
            runWithKeys(tx, "DELETE FROM " + sql::quoteIdent(kDependencies) + " WHERE " + sqlInList("operation_key", chunk.size()), chunk);
            deleted += runWithKeys(tx, "DELETE FROM " + sql::quoteIdent(kOperations) + " WHERE " + sqlInList("deduplication_key", chunk.size()), chunk);
        }
        tx.noteWrite(kOperations, true);
        return deleted;
    });
}

void OutboundOperationDao::clear(sql::Session& s) {
    s.transaction([](sql::Session& tx) {
        // The twins are emptied along with the queue, or the next restoreProductImportIntents
        // would refill it from them. In both pairs the dependencies go before their operations.
        ProductImportOutboundDependencyTable::deleteAll(tx);
        ProductImportOutboundOperationTable::deleteAll(tx);
        OutboundOperationDependencyTable::deleteAll(tx);
        OutboundOperationTable::deleteAll(tx);
    });
}

void OutboundOperationDao::clearExcept(sql::Session& s, const QSet<QString>& keep) {
    // With nothing to keep, the tables are emptied whole. Otherwise the keys to delete are worked
    // out from those found in the queue.
    if (keep.isEmpty()) return clear(s);
    s.transaction([&](sql::Session& tx) {
        QStringList doomed;
        for (const auto& k : getKeys(tx)) {
            if (!keep.contains(k)) doomed.push_back(k);
        }
        deleteByKeys(tx, doomed);
    });
}

// ---- reads on the database thread ----

OutboundRecords OutboundOperationDao::getByStatuses(sql::Session& s, const QString& companyId, const OutboundStatuses& statuses) {
    if (statuses.isEmpty()) return {};
    // The company's placeholder comes first in the text, so its value must be in the list before
    // boundNames appends the statuses.
    Values args{companyId};
    const std::string in = boundNames(statuses, args);
    return selectRecords(s, "o.\"company_id\" = ? AND o.\"status\" IN (" + in + ")", args);
}

OutboundRecords OutboundOperationDao::getByStatusesInEveryCompany(sql::Session& s) {
    Values args;
    const std::string in = boundNames(unresolvedStatuses(), args);
    return selectRecords(s, "o.\"status\" IN (" + in + ")", args);
}

OutboundRecords OutboundOperationDao::getByEntityIds(sql::Session& s, const QStringList& entityIds, const OutboundStatuses& statuses,
                                                     std::optional<OutboundOperationKind> kind) {
    QStringList ids;
    // Empty ids are dropped, so they can't match operations stored with an empty entity_id. If
    // none remain, the answer is empty without a query.
    for (const auto& id : entityIds) {
        if (!id.isEmpty()) ids.push_back(id);
    }
    if (ids.isEmpty() || statuses.isEmpty()) return {};
    Values args;
    // The values are collected as statuses, then kind, the order in which their placeholders
    // follow the id list that selectChunked puts in front.
    std::string more = "o.\"status\" IN (" + boundNames(statuses, args) + ")";
    if (kind) {
        more += " AND o.\"kind\" = ?";
        args.push_back(nameOf(*kind));
    }
    return selectChunked(s, "entity_id", ids, more, args);
}

// Has no status filter, so finished operations of the entity are returned along with the waiting
// ones.
OutboundRecords OutboundOperationDao::getByEntityId(sql::Session& s, const QString& entityId) {
    return selectRecords(s, "o.\"entity_id\" = ?", {entityId});
}

OutboundRecords OutboundOperationDao::getByOperationIds(sql::Session& s, const QStringList& operationIds) {
    if (operationIds.isEmpty()) return {};
    return selectChunked(s, "operation_id", operationIds, {}, {});
}

std::optional<OutboundOperationRecord> OutboundOperationDao::getByOperationId(sql::Session& s, const QString& operationId) {
    auto rows = selectOperationRows(s, "o.\"operation_id\" = ?", {operationId});
    // Cutting to one row before hydrate means dependencies are read for a single operation even if
    // several share the id.
    if (rows.size() > 1) rows.resize(1);
    return first(hydrate(s, rows));
}

// A row that fails readableCondition gives nullopt, just like a key that isn't stored.
std::optional<OutboundOperationRecord> OutboundOperationDao::getByDeduplicationKey(sql::Session& s, const QString& key) {
    return first(selectRecords(s, "o.\"deduplication_key\" = ?", {key}));
}

OutboundRecords OutboundOperationDao::getByDeduplicationKeys(sql::Session& s, const QStringList& keys) {
    if (keys.isEmpty()) return {};
    return selectChunked(s, "deduplication_key", keys, {}, {});
}

QSet<QString> OutboundOperationDao::getEntityIds(sql::Session& s, const QList<OutboundOperationKind>& kinds) {
    if (kinds.isEmpty()) return {};
    Values args;
    // Both calls append to the same list, so kinds must be bound before statuses, as in the text
    // below. The query reads only entity_id and skips readableCondition, so an operation with an
    // unknown dependency type still reports its entity.
    const std::string kindIn = boundNames(kinds, args);
    const std::string statusIn = boundNames(unresolvedStatuses(), args);
    auto stmt = s.prepare("SELECT DISTINCT \"entity_id\" FROM " + sql::quoteIdent(kOperations) + " WHERE \"kind\" IN (" + kindIn +
                          ") AND \"status\" IN (" + statusIn + ")");
    bindEach(*stmt, args);
    QSet<QString> out;
    while (stmt->step()) out.insert(stmt->text(0));
    return out;
}

// Returns the keys of all queued operations, including those this build can't decode. clearExcept
// therefore deletes such operations too unless their keys are in its keep set.
QSet<QString> OutboundOperationDao::getKeys(sql::Session& s) {
    auto stmt = s.prepare("SELECT \"deduplication_key\" FROM " + sql::quoteIdent(kOperations));
    QSet<QString> out;
    while (stmt->step()) out.insert(stmt->text(0));
    return out;
}

OutboundRecords OutboundOperationDao::referencing(sql::Session& s, const QString& entityId) {
    if (entityId.isEmpty()) return {};
    // Finds the operations on the entity itself and those that wait for it. The single OR query
    // returns an operation that is both only once, and the id is bound twice, once for each
    // placeholder. Dependencies are matched by id alone, whatever their entity type.
    return selectRecords(s,
                         "o.\"entity_id\" = ? OR o.\"deduplication_key\" IN (SELECT \"operation_key\" FROM " + sql::quoteIdent(kDependencies) +
                             " WHERE \"entity_id\" = ?)",
                         {entityId, entityId});
}

QHash<QString, qint64> OutboundOperationDao::historyRootBirths(sql::Session& s, const QString& companyId) {
    // Gives the earliest creation time within each history root: operations created at 300, 100
    // and 200 under one root give 100. Operations without a root are left out, and a root whose
    // minimum is NULL is reported as 0.
    auto stmt = s.prepare("SELECT \"history_root_id\", MIN(\"created_at_ms\") FROM " + sql::quoteIdent(kOperations) +
                          " WHERE \"company_id\" = ? AND \"history_root_id\" IS NOT NULL GROUP BY \"history_root_id\"");
    stmt->bindAll(companyId);
    QHash<QString, qint64> out;
    while (stmt->step()) out.insert(stmt->text(0), stmt->isNull(1) ? 0 : stmt->int64(1));
    return out;
}

// ---- asynchronous forms ----

QCoro::Task<void> OutboundOperationDao::appendAll(OutboundRecords records) {
    // The argument is moved into the closure, because the work may run after the caller's own
    // object is gone and a captured reference would then dangle. Inside the lambda the Session
    // argument selects the static overload. The forms below follow the same pattern.
    return db_.run([records = std::move(records)](sql::Session& s) { appendAll(s, records); });
}
QCoro::Task<OutboundOperationRecord> OutboundOperationDao::enqueue(OutboundOperationRecord record) {
    return db_.run([record = std::move(record)](sql::Session& s) { return enqueue(s, record); });
}
QCoro::Task<void> OutboundOperationDao::saveAll(OutboundRecords records) {
    return db_.run([records = std::move(records)](sql::Session& s) { saveAll(s, records); });
}
QCoro::Task<void> OutboundOperationDao::save(OutboundOperationRecord record) {
    return db_.run([record = std::move(record)](sql::Session& s) { saveAll(s, {record}); });
}
QCoro::Task<void> OutboundOperationDao::commitResult(OutboundOperationRecord result) {
    return db_.run([result = std::move(result)](sql::Session& s) { commitResult(s, result); });
}
QCoro::Task<int> OutboundOperationDao::purgeBefore(QString companyId, qint64 cutoffMs) {
    return db_.run([companyId = std::move(companyId), cutoffMs](sql::Session& s) { return purgeBefore(s, companyId, cutoffMs); });
}
QCoro::Task<int> OutboundOperationDao::deleteByKeys(QStringList keys) {
    return db_.run([keys = std::move(keys)](sql::Session& s) { return deleteByKeys(s, keys); });
}
QCoro::Task<void> OutboundOperationDao::clear() {
    return db_.run([](sql::Session& s) { clear(s); });
}
QCoro::Task<void> OutboundOperationDao::clearExcept(QSet<QString> keep) {
    return db_.run([keep = std::move(keep)](sql::Session& s) { clearExcept(s, keep); });
}
// Failure is reported as false and logged instead of being thrown to the awaiting caller. The
// import is one transaction, so false means that none of the records were kept. An empty list
// counts as success and doesn't touch the database.
QCoro::Task<bool> OutboundOperationDao::importAll(OutboundRecords records) {
    if (records.isEmpty()) co_return true;
    auto body = [records = std::move(records)](sql::Session& s) { importAll(s, records); };
    std::exception_ptr failure;
    try {
        auto importing = db_.run(std::move(body));
        co_await std::move(importing);
    } catch (...) {
        // The exception is carried out of the handler as a pointer, which both decides the result
        // below and gives LogError its details.
        failure = std::current_exception();
    }
    if (!failure) co_return true;
    Log::e(QStringLiteral("import outbound operation error"), LogError(failure));
    co_return false;
}

QCoro::Task<OutboundRecords> OutboundOperationDao::getByStatuses(QString companyId, OutboundStatuses statuses) {
    return db_.run([companyId = std::move(companyId), statuses = std::move(statuses)](sql::Session& s) { return getByStatuses(s, companyId, statuses); });
}
QCoro::Task<OutboundRecords> OutboundOperationDao::getByStatusesInEveryCompany() {
    return db_.run([](sql::Session& s) { return getByStatusesInEveryCompany(s); });
}
QCoro::Task<OutboundRecords> OutboundOperationDao::getByEntityIds(QStringList entityIds, OutboundStatuses statuses,
                                                                  std::optional<OutboundOperationKind> kind) {
    return db_.run([entityIds = std::move(entityIds), statuses = std::move(statuses), kind](sql::Session& s) {
        return getByEntityIds(s, entityIds, statuses, kind);
    });
}
QCoro::Task<OutboundRecords> OutboundOperationDao::getByEntityId(QString entityId) {
    return db_.run([entityId = std::move(entityId)](sql::Session& s) { return getByEntityId(s, entityId); });
}
QCoro::Task<OutboundRecords> OutboundOperationDao::getByOperationIds(QStringList operationIds) {
    return db_.run([ids = std::move(operationIds)](sql::Session& s) { return getByOperationIds(s, ids); });
}
QCoro::Task<std::optional<OutboundOperationRecord>> OutboundOperationDao::getByOperationId(QString operationId) {
    return db_.run([id = std::move(operationId)](sql::Session& s) { return getByOperationId(s, id); });
}
QCoro::Task<std::optional<OutboundOperationRecord>> OutboundOperationDao::getByDeduplicationKey(QString key) {
    return db_.run([key = std::move(key)](sql::Session& s) { return getByDeduplicationKey(s, key); });
}
QCoro::Task<OutboundRecords> OutboundOperationDao::getByDeduplicationKeys(QStringList keys) {
    return db_.run([keys = std::move(keys)](sql::Session& s) { return getByDeduplicationKeys(s, keys); });
}
QCoro::Task<QSet<QString>> OutboundOperationDao::getEntityIds(QList<OutboundOperationKind> kinds) {
    return db_.run([kinds = std::move(kinds)](sql::Session& s) { return getEntityIds(s, kinds); });
}
QCoro::Task<QSet<QString>> OutboundOperationDao::getKeys() {
    return db_.run([](sql::Session& s) { return getKeys(s); });
}
QCoro::Task<OutboundRecords> OutboundOperationDao::referencing(QString entityId) {
    return db_.run([entityId = std::move(entityId)](sql::Session& s) { return referencing(s, entityId); });
}
QCoro::Task<QHash<QString, qint64>> OutboundOperationDao::historyRootBirths(QString companyId) {
    return db_.run([companyId = std::move(companyId)](sql::Session& s) { return historyRootBirths(s, companyId); });
}

// Emits true when a change touches the operations or the dependencies table; changes to the twins
// alone emit nothing. The value carries no data, so a listener has to read the queue again. The
// stream ends when the database closes.
Stream<bool> OutboundOperationDao::watch() {
    // The stream's closure keeps this pointer and not the DAO, so the database must still exist
    // when a subscription starts.
    TovixSqliteDatabase* db = &db_;
    return Stream<bool>([db](StreamHandlers<bool> h) {
        auto changes = std::make_shared<Subscription>(db->onTablesChanged([onValue = h.onValue](const QSet<QString>& tables) {
            if (onValue && (tables.contains(QLatin1String(kOperations)) || tables.contains(QLatin1String(kDependencies)))) onValue(true);
        }));
        auto closing = std::make_shared<Subscription>(db->onClosed([onDone = h.onDone] {
            if (onDone) onDone();
        }));
        // The cancel closure shares ownership of both subscriptions, which keeps them alive after
        // this function returns and lets one cancel end both.
        return Subscription([changes, closing] {
            changes->cancel();
            closing->cancel();
        });
    });
}

// Holds for operations whose kind, status and failure class are names this build knows, with NULL
// accepted for the last two. One dependency of unknown type hides the whole operation, which would
// otherwise load as if it waited for less. Such rows stay in the table and are merely not
// returned. The text needs the operations table under the alias o.
const std::string& OutboundOperationDao::readableCondition() {
    static const std::string condition =
        "o.\"kind\" IN (" + enumNameList<OutboundOperationKind>() + ") AND (o.\"status\" IS NULL OR o.\"status\" IN (" +
        enumNameList<OutboundOperationStatus>() + ")) AND (o.\"last_failure_class\" IS NULL OR o.\"last_failure_class\" IN (" +
        enumNameList<OutboundFailureClass>() + ")) AND NOT EXISTS (SELECT 1 FROM " + sql::quoteIdent(kDependencies) +
        " AS d WHERE d.\"operation_key\" = o.\"deduplication_key\" AND NOT (d.\"type\" IN (" + enumNameList<OutboundDependencyType>() +
        ") AND (d.\"entity_type\" IS NULL OR d.\"entity_type\" IN (" + enumNameList<OutboundEntityType>() + "))))";
    return condition;
}

void OutboundOperationDao::copyProductImportIntents(sql::Session& s, const QStringList& deduplicationKeys) {
    for (const auto& chunk : splitIntoSqlChunks(deduplicationKeys)) {
        // Old copies go first, both because copyRows can't replace rows and because a dependency
        // that the queue no longer has must vanish from the twin too. A key of another kind ends
        // up with no copy at all.
        deleteTwinCopies(s, chunk);
        copyRows(s, OutboundOperationTable::info(), kTwinOperations,
                 sqlInList("deduplication_key", chunk.size()) + " AND \"kind\" = " + enumNameOf(OutboundOperationKind::productImportAccept), chunk);
        // Dependency rows carry no kind of their own, so the subselect looks up their operation in
        // the queue and lets through only those of productImportAccept operations.
        copyRows(s, OutboundOperationDependencyTable::info(), kTwinDependencies,
                 sqlInList("operation_key", chunk.size()) + " AND \"operation_key\" IN (SELECT \"deduplication_key\" FROM " +
                     sql::quoteIdent(kOperations) + " WHERE \"kind\" = " + enumNameOf(OutboundOperationKind::productImportAccept) + ")",
                 chunk);
    }
}

void OutboundOperationDao::restoreProductImportIntents(sql::Session& s) {
    // Each step handles only keys that the other side lacks. With A and B in the twins and B and C
    // in the queue, A goes into the queue, C goes into the twins if it is a readable
    // productImportAccept, and B is left as it is on both sides. One transaction covers both
    // steps, so a failure undoes them together.
    s.transaction([](sql::Session& tx) {
        // 1. Back into the queue what only the twins hold.
        const QStringList restored = keysMissingFrom(tx, kTwinOperations, kOperations, {});
        for (const auto& chunk : splitIntoSqlChunks(restored)) {
            // Dependency rows left without their operation (a file written with foreign keys
            // off) would make the copy below fail the open.
            runWithKeys(tx, std::string("DELETE FROM ") + sql::quoteIdent(kDependencies) + " WHERE " + sqlInList("operation_key", chunk.size()), chunk);
            // The operations are inserted before their dependencies, so each dependency row finds
            // the operation it names.
            copyRows(tx, ProductImportOutboundOperationTable::info(), kOperations, sqlInList("deduplication_key", chunk.size()), chunk);
            copyRows(tx, ProductImportOutboundDependencyTable::info(), kDependencies, sqlInList("operation_key", chunk.size()), chunk);
            // The copied edges date from when the twin was written, and their products may have
            // been confirmed since. Only this chunk is examined; operations that never left the
            // queue keep their edges.
            dropSettledCardEdges(tx, chunk);
        }
        // 2. Into the twins what only the queue holds, as far as this build can read it.
        const QStringList copied = keysMissingFrom(
            tx, kOperations, kTwinOperations, "o.\"kind\" = " + enumNameOf(OutboundOperationKind::productImportAccept) + " AND " + readableCondition());
        // Operations restored in the first step are now on both sides and aren't selected here, so
        // their twin copies keep even the edges that were just dropped from the queue.
        copyProductImportIntents(tx, copied);
    });
}

}  // namespace tovix
