#pragma once

// The database thread's view of the connection. Every body given to `db.run` or
// `db.transaction` receives the Session; it prepares (and caches) statements, runs nested
// transactions as savepoints and collects the names of the tables written, which become the
// change notice after the commit.

#include "core/database_sqlite/statement.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

struct sqlite3;

namespace tovix::sql {

class SchemaCatalogue;

class Session {
public:
    Session(sqlite3* db, const SchemaCatalogue& catalogue);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // A cached statement, reset and unbound when the handle goes. A statement still in use
    // (a nested read of the same SQL) gets a fresh, uncached one.
    class Use {
    public:
        Use(Statement* stmt, std::unique_ptr<Statement> owned, bool* busy)
            : stmt_(stmt), owned_(std::move(owned)), busy_(busy) {}
        Use(Use&& o) noexcept : stmt_(o.stmt_), owned_(std::move(o.owned_)), busy_(std::exchange(o.busy_, nullptr)) {}
        Use(const Use&) = delete;
        ~Use() {
            if (stmt_ && (busy_ || owned_)) stmt_->reset();
            if (busy_) *busy_ = false;
        }
        Statement* operator->() const { return stmt_; }
        Statement& operator*() const { return *stmt_; }

    private:
        Statement* stmt_;
        std::unique_ptr<Statement> owned_;
        bool* busy_;
    };

    Use prepare(std::string_view sql);

    // Runs one statement with bound arguments; returns the number of changed rows.
    template <class... Args>
    int execute(std::string_view sql, const Args&... args) {
        auto stmt = prepare(sql);
        stmt->bindAll(args...);
        return stmt->run();
    }
    // Runs SQL text without arguments (several statements allowed); for pragmas and DDL.
    void exec(std::string_view sql);

    // The first column of the first row, or nothing.
    template <class... Args>
    std::optional<SqlValue> scalar(std::string_view sql, const Args&... args) {
        auto stmt = prepare(sql);
        stmt->bindAll(args...);
        if (!stmt->step()) return std::nullopt;
        return stmt->value(0);
    }

    // Runs `fn(session)` in a transaction; inside another one it joins as a savepoint. An
    // exception rolls back (to the savepoint) and propagates.
    template <class F>
    auto transaction(F&& fn) -> std::invoke_result_t<F&, Session&> {
        using R = std::invoke_result_t<F&, Session&>;
        begin();
        try {
            if constexpr (std::is_void_v<R>) {
                fn(*this);
                commit();
            } else {
                R result = fn(*this);
                commit();
                return result;
            }
        } catch (...) {
            rollback();
            throw;
        }
    }

    bool inTransaction() const { return depth_ > 0; }

    // Marks a table as written. With `cascade`, also the tables that a foreign-key action on
    // it reaches (deletes and replaces).
    void noteWrite(std::string_view table, bool cascade = false);
    // The tables written and committed since the last call.
    QSet<QString> takeCommittedWrites();
    // A number that grows with every committed write of any of `tables`: a reader that keeps
    // what it read of them compares it to know whether that still holds.
    quint64 writeStamp(const QSet<QString>& tables) const;
    // Hands the committed writes to the publisher (the change notice), if any; whether it did.
    bool flushNotices();
    // Hands `tables` to the publisher as one notice, unless empty; whether it did.
    bool publishNotice(const QSet<QString>& tables);
    void setPublisher(std::function<void(const QSet<QString>&)> publisher) { publisher_ = std::move(publisher); }

    // Work the database thread does after a body that committed writes (or asked for it), a
    // slice at a time, each slice a job of its own behind the bodies queued meanwhile. `slice`
    // returns whether more remains.
    void setFollowUp(std::function<bool(Session&)> slice) { followUp_ = std::move(slice); }
    void requestFollowUp() { followUpWanted_ = true; }
    // Whether a slice is due; takes the request.
    bool takeFollowUp() { return followUp_ && std::exchange(followUpWanted_, false); }
    bool runFollowUp() { return followUp_ && followUp_(*this); }

    // The automatic checkpoint's mark the connection gets back once the database thread has
    // copied the write-ahead log into the file while quiet: a bulk load leaves a long log, which
    // the mark put back at once would have the next commit copy while the user waits on it.
    void restoreAutocheckpointWhenQuiet(qint64 pages) { autocheckpointOwed_ = pages; }
    // The mark owed, taken: the quiet checkpoint's to set, or a new bulk load's to keep.
    std::optional<qint64> takeAutocheckpointOwed() { return std::exchange(autocheckpointOwed_, std::nullopt); }
    // While a bulk load writes, the log is not copied into the file in the pauses between its
    // writes: each copy would write again the key pages every write touches, and the next write
    // waited for it. The automatic checkpoint at the load's own mark still bounds the log.
    void holdQuietCheckpoints(bool held) { quietCheckpointsHeld_ = held; }
    bool quietCheckpointsHeld() const { return quietCheckpointsHeld_; }

    // Runs `body`; a commit in it that brings the write-ahead log to the automatic checkpoint's
    // mark first calls `onLogCopy`, then copies the log into the file as the automatic
    // checkpoint does (at a shop's size the copy takes seconds, after the rows are in). Only for
    // bodies that leave the mark as it is.
    void noticingLogCopies(const std::function<void()>& onLogCopy, const std::function<void()>& body);

    qint64 lastInsertRowId() const;
    sqlite3* handle() const { return db_; }
    const SchemaCatalogue& catalogue() const { return catalogue_; }

private:
    void begin();
    void commit();
    void rollback();

    sqlite3* db_;
    const SchemaCatalogue& catalogue_;
    struct Cached {
        std::unique_ptr<Statement> stmt;
        bool busy = false;
    };
    std::unordered_map<std::string, Cached> cache_;
    int depth_ = 0;
    QSet<QString> pending_;
    QSet<QString> committed_;
    QHash<QString, quint64> commitsOf_;
    std::function<void(const QSet<QString>&)> publisher_;
    std::function<bool(Session&)> followUp_;
    bool followUpWanted_ = false;
    std::optional<qint64> autocheckpointOwed_;
    bool quietCheckpointsHeld_ = false;
};

}  // namespace tovix::sql
