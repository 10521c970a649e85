/*
 * Answers which of the given products still have unresolved operations in the outbound queue,
 * reading only. Both queue checks build a SELECT left open at its id list and hand it to one
 * chunked reader; the wider check adds products reached through queued imports to the result of
 * the narrower one.
 */
#include "core/database_sqlite/daos/product_pending_work.h"

#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/query_helpers.h"

namespace tovix {

QSet<QString> nothingPending(sql::Session&, const QStringList&) { return {}; }

namespace {

// The ids that `select` (one placeholder list at its end) answers, 500 ids at a time.
QSet<QString> selectAmong(sql::Session& s, const std::string& select, const QStringList& ids) {
    QSet<QString> out;
    for (const QStringList& list : splitIntoSqlChunks(ids)) {
        const QStringList chunk = paddedForInList(list);
        // Placeholders are counted from the padded list, the same one bound below, so each gets a
        // value; the parenthesis `select` left open closes here.
        auto stmt = s.prepare(select + sqlPlaceholders(chunk.size()) + ")");
        // SQLite numbers parameters from 1, so `select` must carry no placeholders of its own.
        int i = 1;
        for (const auto& id : chunk) stmt->bind(i++, id);
        while (stmt->step()) out.insert(stmt->text(0));
    }
    return out;
}

}  // namespace

QSet<QString> queuedProductCreatesAmong(sql::Session& s, const QStringList& ids) {
    return selectAmong(s,
                       std::string("SELECT DISTINCT \"entity_id\" FROM \"outbound_operations\" WHERE \"kind\" = 'productCreate' "
                                   "AND \"status\" IN ") +
                           OutboundOperationDao::unresolvedStatusesSqlList() + " AND \"entity_id\" IN (",
                       ids);
}

QSet<QString> queuedProductWorkAmong(sql::Session& s, const QStringList& ids) {
    QSet<QString> out = queuedProductCreatesAmong(s, ids);
    // An import's operation carries the import id in `entity_id`, so its products are found
    // through the item rows. With A queued for creation and B a line of a queued import, asking
    // for A, B and C gives A and B.
    out.unite(selectAmong(s,
                          std::string("SELECT DISTINCT i.\"product_id\" FROM \"product_import_items\" i JOIN \"outbound_operations\" o "
                                      "ON o.\"entity_id\" = i.\"import_id\" WHERE o.\"kind\" = 'productImportAccept' AND o.\"status\" IN ") +
                              OutboundOperationDao::unresolvedStatusesSqlList() + " AND i.\"product_id\" IN (",
                          ids));
    return out;
}

}  // namespace tovix
