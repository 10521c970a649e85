#include "core/database_sqlite/daos/product_pending_work.h"

#include "core/database_sqlite/query_helpers.h"

namespace tovix {

QSet<QString> nothingPending(sql::Session&, const QStringList&) { return {}; }

QSet<QString> queuedProductCreatesAmong(sql::Session& s, const QStringList& ids) {
    QSet<QString> out;
    for (const QStringList& chunk : splitIntoSqlChunks(ids)) {
        auto stmt = s.prepare(
            "SELECT DISTINCT \"entity_id\" FROM \"outbound_operations\" WHERE \"kind\" = 'productCreate' "
            "AND \"status\" IN ('pending', 'running', 'blocked', 'retryWait', 'failedPermanent') AND \"entity_id\" IN (" +
            sqlPlaceholders(chunk.size()) + ")");
        int i = 1;
        for (const auto& id : chunk) stmt->bind(i++, id);
        while (stmt->step()) out.insert(stmt->text(0));
    }
    return out;
}

}  // namespace tovix
