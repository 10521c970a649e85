#include "core/database_sqlite/daos/outbound_operation_dao.h"

#include "core/database_sqlite/query_helpers.h"

namespace tovix {

namespace {

// "'a', 'b', ..." of every name of an enum: constants of this build, never outside input.
template <class E>
std::string enumNameList() {
    std::string out;
    boost::mp11::mp_for_each<boost::describe::describe_enumerators<E>>([&](auto d) {
        if (!out.empty()) out += ", ";
        out += std::string("'") + d.name + "'";
    });
    return out;
}

template <class T>
std::string enumNameOf(T value) {
    return "'" + std::string(enumName(value)) + "'";
}

const char* const kOperations = OutboundOperationTable::kName;
const char* const kDependencies = OutboundOperationDependencyTable::kName;
const char* const kTwinOperations = ProductImportOutboundOperationTable::kName;
const char* const kTwinDependencies = ProductImportOutboundDependencyTable::kName;

std::string inList(const char* column, qsizetype count) {
    return sql::quoteIdent(column) + " IN (" + sqlPlaceholders(count) + ")";
}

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
    const std::string columns = sql::table_detail::columnList(source, {});
    runWithKeys(s, "INSERT INTO " + sql::quoteIdent(target) + " (" + columns + ") SELECT " + columns + " FROM " + sql::quoteIdent(source.name) +
                       " WHERE " + condition + " ORDER BY rowid",
                keys);
    s.noteWrite(target);
}

// The keys of rows of `table` that `other` lacks, among those meeting `condition` (on alias o).
QStringList keysMissingFrom(sql::Session& s, const char* table, const char* other, const std::string& condition) {
    std::string text = "SELECT o.\"deduplication_key\" FROM " + sql::quoteIdent(table) + " AS o WHERE NOT EXISTS (SELECT 1 FROM " +
                       sql::quoteIdent(other) + " AS t WHERE t.\"deduplication_key\" = o.\"deduplication_key\")";
    if (!condition.empty()) text += " AND " + condition;
    auto stmt = s.prepare(text);
    QStringList keys;
    while (stmt->step()) keys.push_back(stmt->text(0));
    return keys;
}

void deleteTwinCopies(sql::Session& s, const QStringList& chunk) {
    runWithKeys(s, std::string("DELETE FROM ") + sql::quoteIdent(kTwinDependencies) + " WHERE " + inList("operation_key", chunk.size()), chunk);
    runWithKeys(s, std::string("DELETE FROM ") + sql::quoteIdent(kTwinOperations) + " WHERE " + inList("deduplication_key", chunk.size()), chunk);
    s.noteWrite(kTwinOperations, true);
}

// Product dependencies of a restored operation that no longer hold it back: the product is
// confirmed (or not stored here) and no unfinished create of it is queued.
void dropSettledCardEdges(sql::Session& s, const QStringList& chunk) {
    const std::string text = std::string("DELETE FROM ") + sql::quoteIdent(kDependencies) + " WHERE " + inList("operation_key", chunk.size()) +
                             " AND \"type\" = " + enumNameOf(OutboundDependencyType::entity) + " AND \"entity_type\" = " +
                             enumNameOf(OutboundEntityType::product) +
                             " AND NOT EXISTS (SELECT 1 FROM \"products\" AS p WHERE p.\"id\" = " + sql::quoteIdent(kDependencies) +
                             ".\"entity_id\" AND p.\"server_confirmed_at_ms\" IS NULL)"
                             " AND NOT EXISTS (SELECT 1 FROM " + sql::quoteIdent(kOperations) + " AS o WHERE o.\"kind\" = " +
                             enumNameOf(OutboundOperationKind::productCreate) + " AND o.\"entity_id\" = " + sql::quoteIdent(kDependencies) +
                             ".\"entity_id\" AND (o.\"status\" IS NULL OR o.\"status\" NOT IN (" + enumNameOf(OutboundOperationStatus::succeeded) +
                             ", " + enumNameOf(OutboundOperationStatus::cancelled) + ")))";
    runWithKeys(s, text, chunk);
    s.noteWrite(kDependencies);
}

}  // namespace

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
        deleteTwinCopies(s, chunk);
        copyRows(s, OutboundOperationTable::info(), kTwinOperations,
                 inList("deduplication_key", chunk.size()) + " AND \"kind\" = " + enumNameOf(OutboundOperationKind::productImportAccept), chunk);
        copyRows(s, OutboundOperationDependencyTable::info(), kTwinDependencies,
                 inList("operation_key", chunk.size()) + " AND \"operation_key\" IN (SELECT \"deduplication_key\" FROM " +
                     sql::quoteIdent(kOperations) + " WHERE \"kind\" = " + enumNameOf(OutboundOperationKind::productImportAccept) + ")",
                 chunk);
    }
}

void OutboundOperationDao::restoreProductImportIntents(sql::Session& s) {
    s.transaction([](sql::Session& tx) {
        // 1. Back into the queue what only the twins hold.
        const QStringList restored = keysMissingFrom(tx, kTwinOperations, kOperations, {});
        for (const auto& chunk : splitIntoSqlChunks(restored)) {
            copyRows(tx, ProductImportOutboundOperationTable::info(), kOperations, inList("deduplication_key", chunk.size()), chunk);
            copyRows(tx, ProductImportOutboundDependencyTable::info(), kDependencies, inList("operation_key", chunk.size()), chunk);
            dropSettledCardEdges(tx, chunk);
        }
        // 2. Into the twins what only the queue holds, as far as this build can read it.
        const QStringList copied = keysMissingFrom(
            tx, kOperations, kTwinOperations, "o.\"kind\" = " + enumNameOf(OutboundOperationKind::productImportAccept) + " AND " + readableCondition());
        copyProductImportIntents(tx, copied);
    });
}

}  // namespace tovix
