/*
 * Prepares SQL through a cache, nests transactions as savepoints and tracks which tables were
 * written. Names noted inside a transaction wait in `pending_`; the outermost commit moves them to
 * `committed_` and raises their counts, which `writeStamp` sums. `flushNotices` then hands the
 * committed names to the publisher.
 */
#include "core/database_sqlite/session.h"

#include "core/database_sqlite/schema_catalogue.h"
#include "core/database_sqlite/sql_errors.h"

#include <sqlite3.h>

namespace tovix::sql {

Session::Session(sqlite3* db, const SchemaCatalogue& catalogue) : db_(db), catalogue_(catalogue) {}

Session::~Session() = default;

// SQLite keeps one write-ahead-log hook per connection, so the hook set here displaces the
// automatic checkpoint until `restore` registers it again, also when `body` throws. With no
// callback, or a mark of 0 or less, `body` runs with the hook untouched.
void Session::noticingLogCopies(const std::function<void()>& onLogCopy, const std::function<void()>& body) {
    const auto mark = scalar("PRAGMA wal_autocheckpoint");
    const qint64 pages = mark && std::holds_alternative<qint64>(*mark) ? std::get<qint64>(*mark) : 0;
    if (!onLogCopy || pages <= 0) return body();
    struct Notice {
        int pages;
        const std::function<void()>* onLogCopy;
    } notice{int(pages), &onLogCopy};
    // The automatic checkpoint's own hook, with the notice before its copy.
    sqlite3_wal_hook(
        db_,
        [](void* arg, sqlite3* db, const char* name, int frames) -> int {
            const auto* n = static_cast<Notice*>(arg);
            if (frames >= n->pages) {
                (*n->onLogCopy)();
                sqlite3_wal_checkpoint(db, name);
            }
            // The checkpoint's result is dropped: an error returned here would surface in the
            // statement whose commit has already happened.
            return SQLITE_OK;
        },
        &notice);
    struct Restore {
        sqlite3* db;
        int pages;
        ~Restore() { sqlite3_wal_autocheckpoint(db, pages); }
    } restore{db_, int(pages)};
    body();
}

Session::Use Session::prepare(std::string_view sql) {
    auto it = cache_.find(std::string(sql));
    if (it == cache_.end()) {
        it = cache_.emplace(std::string(sql), Cached{std::make_unique<Statement>(db_, sql), false}).first;
    }
    if (it->second.busy) {
        auto owned = std::make_unique<Statement>(db_, sql);
        Statement* raw = owned.get();
        return Use(raw, std::move(owned), nullptr);
    }
    it->second.busy = true;
    // The pointer to `busy` survives later insertions, since an `unordered_map` does not move its
    // elements when it rehashes.
    return Use(it->second.stmt.get(), nullptr, &it->second.busy);
}

void Session::exec(std::string_view sql) {
    const std::string text(sql);
    char* message = nullptr;
    const int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        std::string what = message ? message : sqlite3_errstr(rc);
        sqlite3_free(message);
        const int extended = sqlite3_extended_errcode(db_);
        throw SqliteError(extended ? extended : rc, what + " in: " + text);
    }
}

void Session::begin() {
    if (depth_ == 0) exec("BEGIN IMMEDIATE");
    else exec("SAVEPOINT tovix_" + std::to_string(depth_));
    // Counted only once the statement succeeded; `transaction` calls `begin` outside its `try`, so
    // a failed start is not rolled back.
    ++depth_;
}

void Session::commit() {
    // Lowered first so the name matches `begin`: a savepoint opened at depth 1 is `tovix_1`, and
    // depth 2 drops to 1 here.
    --depth_;
    if (depth_ > 0) {
        exec("RELEASE tovix_" + std::to_string(depth_));
        return;
    }
    try {
        exec("COMMIT");
    } catch (...) {
        ++depth_;  // rollback() below undoes the whole transaction
        throw;
    }
    for (const auto& table : pending_) ++commitsOf_[table];
    if (!pending_.isEmpty()) followUpWanted_ = true;
    committed_ += pending_;
    pending_.clear();
}

void Session::rollback() {
    --depth_;
    // SQLite may already have rolled the transaction back itself (disk full, interrupted).
    if (sqlite3_get_autocommit(db_)) {
        // Outer levels still unwinding lower this to -1 and come back through this branch to 0.
        depth_ = 0;
        pending_.clear();
        return;
    }
    if (depth_ > 0) {
        const std::string name = "tovix_" + std::to_string(depth_);
        exec("ROLLBACK TO " + name + "; RELEASE " + name);
        return;
    }
    // Called directly instead of through `exec`, so a failure here cannot replace the exception
    // being propagated.
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    pending_.clear();
}

void Session::noteWrite(std::string_view table, bool cascade) {
    // Outside a transaction the write has already committed by itself, so it is counted at once.
    const bool committed = depth_ == 0;
    if (committed) followUpWanted_ = true;
    auto& target = committed ? committed_ : pending_;
    auto note = [&](QString name) {
        if (committed) ++commitsOf_[name];
        target.insert(std::move(name));
    };
    note(QString::fromUtf8(table.data(), qsizetype(table.size())));
    if (cascade) {
        for (const auto& child : catalogue_.cascadeChildren(table)) note(QString::fromStdString(child));
    }
}

// Counts only grow, so an equal sum for the same set means no commit in between: 3 and 2 give 5,
// and one more gives 6.
quint64 Session::writeStamp(const QSet<QString>& tables) const {
    quint64 stamp = 0;
    for (const auto& t : tables) stamp += commitsOf_.value(t);
    return stamp;
}

QSet<QString> Session::takeCommittedWrites() { return std::exchange(committed_, {}); }

bool Session::flushNotices() {
    if (committed_.isEmpty() || !publisher_) return false;
    // The set is emptied before the publisher runs, so writes noted during the call stay for the
    // next flush.
    publisher_(takeCommittedWrites());
    return true;
}

bool Session::publishNotice(const QSet<QString>& tables) {
    if (tables.isEmpty() || !publisher_) return false;
    publisher_(tables);
    return true;
}

qint64 Session::lastInsertRowId() const { return sqlite3_last_insert_rowid(db_); }

}  // namespace tovix::sql
