/*
 * Opens the SQLite connection, brings its schema to the current version and runs work on it from a
 * dedicated thread. VevizaConnection owns the handle and its session, the worker creates that
 * connection at the first job, and VevizaDatabase passes jobs to the worker as queued calls, so
 * they run one at a time in the order they were queued. Because construction does not touch the
 * file, open sends a trivial query to bring errors out, then falls back to a recreated file and
 * finally to memory.
 */
#include "core/database_veviza/veviza_database.h"

#include "core/database_sqlite/schema_catalogue.h"
#include "core/database_sqlite/sql_errors.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/database_veviza/daos/veviza_product_dao.h"
#include "core/database_veviza/tables/veviza_tables.h"
#include "core/debugging/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <sqlite3.h>

namespace tovix {

namespace {

void createVevizaTables(sql::Session& s) {
    for (const sql::TableInfo* t : veviza_sql::catalogue().allTables()) s.exec(t->createSql());
}

// User version 0 is a new file; any other version than ours is thrown away whole.
void runVevizaSchemaStep(sql::Session& s) {
    const auto version = s.scalar("pragma user_version;");
    const qint64 current = version && std::holds_alternative<qint64>(*version) ? std::get<qint64>(*version) : 0;
    // A file that already has the current version is left untouched, so a changed table definition
    // needs a new schemaVersion to take effect.
    if (current == VevizaConnection::schemaVersion) return;
    s.transaction([current](sql::Session& t) {
        // With schemaVersion 1, a file at version 0 goes straight to creating the tables, while
        // one at version 2 loses its tables first. Only tables in the present catalogue are
        // dropped.
        if (current != 0) {
            for (const sql::TableInfo* table : veviza_sql::catalogue().allTables()) {
                t.exec("DROP TABLE IF EXISTS " + sql::quoteIdent(table->name) + ";");
            }
        }
        createVevizaTables(t);
        t.exec("pragma user_version = " + std::to_string(VevizaConnection::schemaVersion) + ";");
    });
    s.takeCommittedWrites();
}

}  // namespace

VevizaConnection::VevizaConnection(const QString& path) {
    const bool memory = path.isEmpty();
    const QByteArray name = memory ? QByteArray(":memory:") : path.toUtf8();
    sqlite3* db = nullptr;
    // NOMUTEX leaves out SQLite's lock on the connection, so a connection must not be used by two
    // threads at the same time.
    const int rc = sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually returns a handle even when opening fails. Code and message are read
        // before the close, because the handle holds them.
        const int code = db ? sqlite3_extended_errcode(db) : rc;
        const std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        throw sql::SqliteError(code, message);
    }
    db_ = db;
    sqlite3_extended_result_codes(db_, 1);
    session_ = std::make_unique<sql::Session>(db_, veviza_sql::catalogue());
    try {
        if (!memory) {
            session_->exec("pragma busy_timeout = 5000;");
            // With a write-ahead log, readers on one connection carry on while another one writes.
            session_->exec("pragma journal_mode = WAL;");
            // 67108864 bytes are 64 MiB, the size the log file is cut back to after a checkpoint.
            session_->exec("pragma journal_size_limit = 67108864;");
        }
        runVevizaSchemaStep(*session_);
    } catch (...) {
        // The destructor does not run when the constructor throws, so the handle is closed here,
        // after the session that uses it.
        session_.reset();
        sqlite3_close(db_);
        db_ = nullptr;
        throw;
    }
}

VevizaConnection::~VevizaConnection() {
    session_.reset();  // finalizes the cached statements first
    if (db_) sqlite3_close(db_);
}

namespace veviza_detail {

// Lives on the database thread and owns the connection, opened at the first statement.
class Worker : public QObject {
public:
    explicit Worker(QString path) : path_(std::move(path)) {}

    // Calls the job exactly once, with either a session or an error; the wrapper built in run
    // takes a null session as failure.
    void execute(const std::function<void(sql::Session*, std::exception_ptr)>& job) {
        if (closed_) return job(nullptr, std::make_exception_ptr(sql::DatabaseClosedError()));
        if (!connection_) {
            try {
                connection_ = std::make_unique<VevizaConnection>(path_);
            } catch (...) {
                // connection_ stays empty after a failed open, so the next job tries to open the
                // file again.
                return job(nullptr, std::current_exception());
            }
        }
        job(&connection_->session(), nullptr);
    }

    void closeConnection() {
        // Set first, so that a later job gets the closed error and does not reopen the connection.
        closed_ = true;
        connection_.reset();
    }

private:
    QString path_;
    std::unique_ptr<VevizaConnection> connection_;
    bool closed_ = false;
};

}  // namespace veviza_detail

VevizaDatabase::VevizaDatabase(std::optional<QString> file, QObject* parent) : QObject(parent), file_(std::move(file)) {
    thread_ = new QThread();
    thread_->setObjectName(QStringLiteral("veviza.sqlite"));
    worker_ = new veviza_detail::Worker(file_.value_or(QString()));
    // An object with a parent cannot be moved to another thread, so the worker has none and the
    // destructor deletes it by hand.
    worker_->moveToThread(thread_);
    thread_->start();
}

VevizaDatabase::~VevizaDatabase() {
    dao_.reset();
    if (!closed_) {
        closed_ = true;
        auto* worker = worker_;
        // Waits for the jobs queued earlier and then for the close itself. Destroying the database
        // on its own thread would therefore deadlock here.
        QMetaObject::invokeMethod(
            worker, [worker] { worker->closeConnection(); }, Qt::BlockingQueuedConnection);
    }
    thread_->quit();
    thread_->wait();
    delete worker_;
    delete thread_;
}

void VevizaDatabase::submit(std::function<void(sql::Session*, std::exception_ptr)> job) {
    // After closing, the job is called at once on the calling thread with the error, without going
    // through the queue.
    if (closed_) return job(nullptr, std::make_exception_ptr(sql::DatabaseClosedError()));
    auto* worker = worker_;
    QMetaObject::invokeMethod(
        worker, [worker, job = std::move(job)] { worker->execute(job); }, Qt::QueuedConnection);
}

QCoro::Task<void> VevizaDatabase::close() {
    if (closed_) co_return;
    auto call = std::make_shared<sql::detail::DbCall<void>>();
    auto* worker = worker_;
    // Queued behind every body submitted so far.
    QMetaObject::invokeMethod(
        worker, [worker, call] { call->complete([&] { worker->closeConnection(); }); }, Qt::QueuedConnection);
    // Set once the close is queued and before it is awaited, so nothing can be submitted behind it
    // during the wait.
    closed_ = true;
    co_await *call;
}

VevizaProductDao& VevizaDatabase::vevizaProductDao() {
    if (!dao_) dao_ = std::make_unique<VevizaProductDao>(*this);
    return *dao_;
}

namespace {

QCoro::Task<void> probeVeviza(VevizaDatabase& db) {
    auto body = [](sql::Session& s) { s.scalar("select 1"); };
    co_await db.run(std::move(body));
}

// Takes the pointer by value, which keeps the database alive until the close has completed.
QCoro::Task<void> closeVevizaQuietly(std::shared_ptr<VevizaDatabase> db) {
    try {
        auto closing = db->close();
        co_await std::move(closing);
    } catch (...) {
        Log::e(QStringLiteral("gs1 snapshot: cannot close the failed connection"), LogError(std::current_exception()));
    }
}

void deleteVevizaFiles(const QString& path) {
    // The write-ahead log and its index belong to the old file; a log left behind could be picked
    // up by the new database. Missing files are skipped, and a failed delete throws, which makes
    // open fall back to memory.
    for (const QString& file : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")}) {
        if (QFileInfo::exists(file) && !QFile::remove(file)) throw std::runtime_error("cannot delete " + file.toStdString());
    }
}

}  // namespace

QCoro::Task<std::shared_ptr<VevizaDatabase>> VevizaDatabase::open(std::optional<QString> file) {
    if (!file) co_return inMemory();
    const QString path = *file;
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        Log::e(QStringLiteral("gs1 snapshot: cannot create ") + folder + QStringLiteral(", keeping the snapshot in memory"),
               LogError(QStringLiteral("mkpath failed")));
        co_return inMemory();
    }
    auto db = std::make_shared<VevizaDatabase>(path);
    // A catch block cannot contain co_await, so the error is kept and the recovery happens after
    // the block.
    std::exception_ptr first;
    try {
        auto probing = probeVeviza(*db);
        co_await std::move(probing);
        co_return db;
    } catch (...) {
        first = std::current_exception();
    }
    // The old connection has to be gone before the files are deleted, since an open file cannot be
    // removed on every platform.
    co_await closeVevizaQuietly(db);
    db.reset();
    // Only an error that marks the file itself as unusable leads to deletion. After any other
    // failure the file stays where it is and this run works in memory.
    if (!TovixSqliteDatabase::describesUnusableDatabaseFile(first)) {
        Log::e(QStringLiteral("gs1 snapshot: cannot open ") + path + QStringLiteral(", keeping the snapshot in memory"), LogError(first));
        co_return inMemory();
    }
    Log::e(QStringLiteral("gs1 snapshot: ") + path + QStringLiteral(" is unusable, creating it anew"), LogError(first));
    // Constructed before the files are deleted, which works because the path is not opened until
    // the probe below.
    auto fresh = std::make_shared<VevizaDatabase>(path);
    std::exception_ptr second;
    try {
        deleteVevizaFiles(path);
        auto probing = probeVeviza(*fresh);
        co_await std::move(probing);
        co_return fresh;
    } catch (...) {
        second = std::current_exception();
    }
    co_await closeVevizaQuietly(fresh);
    Log::e(QStringLiteral("gs1 snapshot: cannot create ") + path + QStringLiteral(" anew, keeping the snapshot in memory"), LogError(second));
    co_return inMemory();
}

QCoro::Task<void> closeVevizaDatabase(std::shared_ptr<VevizaDatabase> database) {
    if (!database) co_return;
    try {
        auto closing = database->close();
        co_await std::move(closing);
    } catch (...) {
        // Logged and not rethrown, so a failed close does not interrupt the caller's shutdown.
        Log::e(QStringLiteral("Closing veviza.sqlite failed"), LogError(std::current_exception()));
    }
}

}  // namespace tovix
