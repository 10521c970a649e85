#include "core/database_sqlite/bulk_wipe.h"

#include "core/database_sqlite/daos/customer_list_dao.h"
#include "core/database_sqlite/sales_days.h"
#include "core/database_sqlite/search_index.h"
#include "core/database_sqlite/session.h"
#include "core/database_sqlite/table.h"

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace tovix::sql {

namespace {

struct CascadeKey {
    std::string child, parent;
    std::vector<std::pair<std::string, std::string>> columns;  // child's, parent's
};

std::vector<CascadeKey> cascadeKeys(Session& s) {
    std::vector<std::string> tables;
    {
        auto stmt = s.prepare("select name from sqlite_master where type = 'table' and name not like 'sqlite_%' and name not like 'search_index_%'");
        while (stmt->step()) tables.push_back(std::string(stmt->utf8(0)));
    }
    std::vector<CascadeKey> keys;
    for (const auto& table : tables) {
        std::map<qint64, CascadeKey> byId;
        auto stmt = s.prepare("select id, \"table\", \"from\", \"to\", on_delete from pragma_foreign_key_list(?)");
        stmt->bindAll(QString::fromStdString(table));
        while (stmt->step()) {
            if (stmt->text(4).compare(QLatin1String("CASCADE"), Qt::CaseInsensitive) != 0) continue;
            auto& key = byId[stmt->int64(0)];
            key.child = table;
            key.parent = std::string(stmt->utf8(1));
            key.columns.emplace_back(std::string(stmt->utf8(2)), std::string(stmt->utf8(3)));
        }
        for (auto& [id, key] : byId) keys.push_back(std::move(key));
    }
    return keys;
}

bool isEmpty(Session& s, const std::string& table) {
    auto stmt = s.prepare("select 1 from " + quoteIdent(table) + " limit 1");
    return !stmt->step();
}

// The rows whose parent is gone, level by level until none is left; a child of an emptied
// parent is emptied whole (a truncation).
void sweepOrphans(Session& s) {
    const auto keys = cascadeKeys(s);
    for (bool swept = true; swept;) {
        swept = false;
        for (const auto& key : keys) {
            if (isEmpty(s, key.child)) continue;
            std::string sql;
            if (isEmpty(s, key.parent)) {
                sql = "delete from " + quoteIdent(key.child);
                // A row whose key is null references nothing and stays. Without such a row the
                // delete has no condition, so SQLite drops the table's pages at once instead of
                // deleting row by row, which at a large shop's size took seconds a table.
                std::string referencing, unset;
                for (const auto& [from, to] : key.columns) {
                    referencing += (referencing.empty() ? "" : " and ") + quoteIdent(from) + " is not null";
                    unset += (unset.empty() ? "" : " or ") + quoteIdent(from) + " is null";
                }
                bool someUnset = false;
                {
                    auto kept = s.prepare("select 1 from " + quoteIdent(key.child) + " where " + unset + " limit 1");
                    someUnset = kept->step();
                }
                if (someUnset) sql += " where " + referencing;
            } else {
                std::string referencing, match;
                for (const auto& [from, to] : key.columns) {
                    referencing += (referencing.empty() ? "" : " and ") + std::string("c.") + quoteIdent(from) + " is not null";
                    match += (match.empty() ? "" : " and ") + std::string("p.") + quoteIdent(to) + " = c." + quoteIdent(from);
                }
                sql = "delete from " + quoteIdent(key.child) + " where rowid in (select c.rowid from " + quoteIdent(key.child) + " c where " +
                      referencing + " and not exists (select 1 from " + quoteIdent(key.parent) + " p where " + match + "))";
            }
            auto stmt = s.prepare(sql);
            if (stmt->run() > 0) {
                swept = true;
                s.noteWrite(key.child, true);
            }
        }
    }
}

// The file rebuilt from the rows left, so that the freed pages and what they held leave it.
void dropFreedPages(Session& s) {
    s.exec("VACUUM");
    // The log held the old pages as well: copied into the file and emptied to nothing, not only to
    // its size limit.
    auto stmt = s.prepare("PRAGMA wal_checkpoint(TRUNCATE)");
    if (stmt->step() && stmt->int64(0) != 0) throw std::runtime_error("the write-ahead log could not be emptied: a reader holds it");
}

}  // namespace

void wipeInBulk(Session& s, const std::function<void(Session&)>& deletes) {
    if (s.inTransaction()) throw std::logic_error("wipeInBulk runs outside a transaction");
    // Secure deletion would zero every freed page and write it through the log and back: three
    // times the file at a large shop's size. The pages are freed plainly here, and the file is
    // rebuilt from what is left instead, so the company's rows leave it all the same.
    const auto secureDelete = s.scalar("PRAGMA secure_delete");
    s.exec("PRAGMA secure_delete = FAST");
    s.exec("PRAGMA foreign_keys = OFF");
    std::exception_ptr failure;
    try {
        s.transaction([&](Session& tx) {
            search_index::suspend(tx);
            sales_days::suspend(tx);
            CustomerListDao::dropListIndex(tx);
            deletes(tx);
            sweepOrphans(tx);
        });
    } catch (...) {
        failure = std::current_exception();
    }
    s.exec("PRAGMA foreign_keys = ON");
    s.exec("PRAGMA secure_delete = " + std::to_string(secureDelete && std::holds_alternative<qint64>(*secureDelete) ? std::get<qint64>(*secureDelete) : 1));
    if (!failure) {
        try {
            dropFreedPages(s);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // Built again (or, after a failure, put back) from the rows there are, after the rebuild of
    // the file: it may number the rows anew, and these indexes name them by their numbers.
    search_index::ensure(s);
    sales_days::resume(s);
    CustomerListDao::ensureListIndex(s);
    if (failure) std::rethrow_exception(failure);
}

}  // namespace tovix::sql
