#include "core/database_sqlite/tovix_sqlite_database.h"

#include "core/database_sqlite/daos/app_settings_dao.h"
#include "core/database_sqlite/daos/company_bookmark_dao.h"
#include "core/database_sqlite/daos/company_store_daos.h"
#include "core/database_sqlite/daos/debug_proxy_settings_dao.h"
#include "core/database_sqlite/daos/hydrated_state_dao.h"
#include "core/database_sqlite/daos/local_storage_dao.h"
#include "core/database_sqlite/daos/user_permissions_dao.h"
#include "core/database_sqlite/migration.h"
#include "core/database_sqlite/migration_hooks.h"
#include "core/database_sqlite/customer_search_index.h"
#include "core/database_sqlite/date_functions.h"
#include "core/database_sqlite/ordered_concat.h"
#include "core/database_sqlite/lowered_pragma.h"
#include "core/database_sqlite/sales_days.h"
#include "core/database_sqlite/search_index.h"
#include "core/database_sqlite/sql_errors.h"
#include "core/database_sqlite/sql_values.h"
#include "core/database_sqlite/tables/cashbox_tables.h"
#include "core/database_sqlite/tables/company_payment_type_table.h"
#include "core/database_sqlite/tables/order_payment_company_payment_type_table.h"
#include "core/debugging/log.h"
#include "core/utils/functions/free_memory.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QElapsedTimer>

#include <sqlite3.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace tovix {

namespace sql {

// The waits of the commonest results, built here once.
template QCoro::Task<void> detail::awaitCall<void>(std::shared_ptr<detail::DbCall<void>>);
template QCoro::Task<int> detail::awaitCall<int>(std::shared_ptr<detail::DbCall<int>>);
template QCoro::Task<bool> detail::awaitCall<bool>(std::shared_ptr<detail::DbCall<bool>>);

namespace {

std::mutex& staticsMutex() {
    static std::mutex m;
    return m;
}
std::function<void(std::exception_ptr)>& reporter() {
    static std::function<void(std::exception_ptr)> r;
    return r;
}
MigrationHooks& hooks() {
    static MigrationHooks h = defaultMigrationHooks();
    return h;
}

int collate(void*, int n1, const void* a, int n2, const void* b) {
    return compareUtf8AsCodeUnits(std::string_view(static_cast<const char*>(a), std::size_t(n1)),
                                  std::string_view(static_cast<const char*>(b), std::size_t(n2)));
}

// The collation and functions every connection to the file needs: the schema's indexes and the
// reads name them.
void registerConnectionFunctions(sqlite3* db) {
    if (const int c = sqlite3_create_collation_v2(db, "code_unit_order", SQLITE_UTF8, nullptr, &collate, nullptr); c != SQLITE_OK) {
        throw SqliteError(c, "registering the collation code_unit_order failed");
    }
    registerOrderedConcat(db);
    registerDateFunctions(db);
    customer_index::registerDigitsFunction(db);
}

// A connection to `path` opened with `flags`, extended result codes on; a failure throws its code.
sqlite3* openConnection(const QString& path, int flags) {
    sqlite3* db = nullptr;
    const QByteArray file = path.toUtf8();
    const int rc = sqlite3_open_v2(file.constData(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const int code = db ? sqlite3_extended_errcode(db) : rc;
        const std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        throw SqliteError(code, message);
    }
    sqlite3_extended_result_codes(db, 1);
    return db;
}

}  // namespace

// Lives on the read connection's thread and owns that connection: read-only, opened on the
// writer's file once the writer has made it (its schema, WAL mode). Each body runs in a read
// transaction of its own.
class ReadWorker : public QObject {
public:
    explicit ReadWorker(QString path) : path_(std::move(path)) {}
    ~ReadWorker() override { closeConnection(); }

    void execute(const std::function<void(Session*, std::exception_ptr)>& job, const std::function<bool()>& wanted) {
        if (stopping_.load()) return job(nullptr, std::make_exception_ptr(DatabaseClosedError()));
        if (wanted && !wanted()) return job(nullptr, std::make_exception_ptr(ReadNoLongerWanted()));
        if (!db_ && !openError_) openNow();
        if (openError_) return job(nullptr, openError_);
        try {
            session_->exec("BEGIN");
        } catch (...) {
            return job(nullptr, std::current_exception());
        }
        wanted_ = wanted ? &wanted : nullptr;
        job(session_.get(), nullptr);
        wanted_ = nullptr;
        // Read-only: the end of the transaction only lets the snapshot go.
        if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }

    // From any thread: the read running stops at its next step, those queued fail.
    void stop() { stopping_.store(true); }

    // The page cache's pages no read holds let go.
    void releaseMemory() {
        if (db_) sqlite3_db_release_memory(db_);
    }

    void closeConnection() {
        stopping_.store(true);
        session_.reset();
        if (db_) sqlite3_close(db_);
        db_ = nullptr;
    }

private:
    // Asked every kProgressSteps virtual-machine steps of a statement: a non-zero answer
    // interrupts it.
    static constexpr int kProgressSteps = 2000;
    static int progress(void* self) {
        auto* w = static_cast<ReadWorker*>(self);
        if (w->stopping_.load(std::memory_order_relaxed)) return 1;
        return w->wanted_ && !(*w->wanted_)() ? 1 : 0;
    }

    void openNow() {
        try {
            db_ = openConnection(path_, SQLITE_OPEN_READONLY);
            session_ = std::make_unique<Session>(db_, SchemaCatalogue::main());
            session_->exec("pragma busy_timeout = 5000;");
            session_->exec("pragma temp_store = MEMORY;");
            // Its own page cache, and no mapping of the file: the pages a long read walks through
            // would otherwise stay in the program's resident memory beside the writer's mapping.
            session_->exec("pragma cache_size = -32768;");
            session_->exec("pragma mmap_size = 0;");
            registerConnectionFunctions(db_);
            sqlite3_progress_handler(db_, kProgressSteps, &ReadWorker::progress, this);
        } catch (...) {
            openError_ = std::current_exception();
            session_.reset();
            if (db_) sqlite3_close(db_);
            db_ = nullptr;
        }
    }

    QString path_;
    sqlite3* db_ = nullptr;
    std::unique_ptr<Session> session_;
    std::exception_ptr openError_;
    std::atomic<bool> stopping_{false};
    const std::function<bool()>* wanted_ = nullptr;
};

// Lives on the database thread and owns the connection.
class DatabaseWorker : public QObject {
public:
    DatabaseWorker(QString path, TovixSqliteDatabase* owner)
        : path_(std::move(path)), owner_(owner), followUpTimer_(new QTimer(this)), checkpointTimer_(new QTimer(this)) {
        followUpTimer_->setSingleShot(true);
        followUpTimer_->setTimerType(Qt::PreciseTimer);
        connect(followUpTimer_, &QTimer::timeout, this, [this] { runFollowUpSlice(); });
        checkpointTimer_->setSingleShot(true);
        connect(checkpointTimer_, &QTimer::timeout, this, [this] { checkpointWhenQuiet(); });
    }
    ~DatabaseWorker() override { closeConnection(); }

    void execute(const std::function<void(Session*, std::exception_ptr)>& job) {
        if (closed_) return job(nullptr, std::make_exception_ptr(DatabaseClosedError()));
        if (!db_ && !openError_) openNow();
        if (openError_) return job(nullptr, openError_);
        job(session_.get(), nullptr);
        scheduleFollowUp();
        scheduleCheckpoint();
    }

    using SliceJob = std::function<bool(Session*, std::exception_ptr)>;

    // One slice of a sliced job; whether it asks for another. A job with a slice to come is
    // kept, so that closing ends it even when its next slice would never run.
    bool executeSlice(const std::shared_ptr<SliceJob>& job) {
        if (closed_) return (*job)(nullptr, std::make_exception_ptr(DatabaseClosedError()));
        if (!db_ && !openError_) openNow();
        if (openError_) return (*job)(nullptr, openError_);
        std::erase(slicing_, job);
        const bool more = (*job)(session_.get(), nullptr);
        if (more) slicing_.push_back(job);
        scheduleFollowUp();
        scheduleCheckpoint();
        return more;
    }

    void closeConnection() {
        closed_ = true;
        for (const auto& job : std::exchange(slicing_, {})) (*job)(nullptr, std::make_exception_ptr(DatabaseClosedError()));
        if (followUpTimer_->isActive()) followUpTimer_->stop();
        if (checkpointTimer_->isActive()) checkpointTimer_->stop();
        session_.reset();  // finalizes the cached statements
        if (db_) {
            const int rc = sqlite3_close(db_);
            db_ = nullptr;
            if (rc != SQLITE_OK) throw SqliteError(rc, "closing the database failed");
        }
    }

private:
    // The session's follow-up gives way to the bodies: a slice runs once no body has come for a
    // quiet spell, so a chain of bodies each submitted on the answer of the one before (a scan,
    // a payment) does not wait on slices between them; a body that comes during a slice waits
    // for that one only. A steady stream of bodies puts a slice off by kLongestWaitMs at most.
    static constexpr int kQuietMs = 2;
    static constexpr int kLongestWaitMs = 50;

    void scheduleFollowUp() {
        if (closed_ || !session_) return;
        if (session_->takeFollowUp() && !followUpWaiting_.isValid()) followUpWaiting_.start();
        if (!followUpWaiting_.isValid()) return;
        const qint64 waited = followUpWaiting_.elapsed();
        if (waited >= kLongestWaitMs && followUpTimer_->isActive()) return;
        followUpTimer_->start(int(std::clamp<qint64>(kLongestWaitMs - waited, 0, kQuietMs)));
    }

    void runFollowUpSlice() {
        if (closed_ || !session_) return;
        // A slice put off for its longest wait runs whole; before that the kept figures' part
        // gives way to a body that comes meanwhile (it runs again after the body).
        const QElapsedTimer asked = followUpWaiting_;
        mayYield_ = asked.isValid() && asked.elapsed() < kLongestWaitMs;
        followUpWaiting_.invalidate();
        bool gaveWay = false;
        try {
            // The follow-up keeps the search index, which is built from the tables: a slice's
            // commit does not wait for the disk, whose stalls a scan or a payment queued behind
            // the slice then waited out. A slice lost to a power cut leaves its products noted
            // for the next one; the next commit in full syncs it with its own.
            const LoweredPragma relaxed(*session_, "synchronous", 1);
            if (session_->runFollowUp()) session_->requestFollowUp();
        } catch (...) {
            if (isInterruption(std::current_exception())) {
                gaveWay = true;
                owner_->followUpsGivenWay_.fetch_add(1, std::memory_order_relaxed);
                session_->requestFollowUp();
            } else {
                // Left for the next write or reader to ask again; the readers do not rely on it.
                Log::w(QStringLiteral("TovixSqliteDatabase: the search index could not catch up"), std::current_exception());
            }
        }
        mayYield_ = yielding_ = false;
        // The next slice at once while no body is waiting; one that gave way keeps its wait.
        if (!session_->takeFollowUp()) return;
        if (gaveWay) followUpWaiting_ = asked;
        else followUpWaiting_.start();
        followUpTimer_->start(owner_->jobsInFlight() > 0 ? kQuietMs : 0);
    }

    // Asked every kProgressSteps virtual-machine steps of a statement of this connection: while
    // the kept figures catch up, a body waiting interrupts them once and the slice's transaction
    // rolls back. Their statements each read a few rows of a large file, far fewer steps than a
    // read's, and a page of it not in memory costs more than the steps around it.
    static constexpr int kProgressSteps = 100;
    static int progress(void* self) {
        auto* w = static_cast<DatabaseWorker*>(self);
        if (!w->yielding_ || w->owner_->bodiesWaiting_.load(std::memory_order_relaxed) == 0) return 0;
        w->yielding_ = false;
        return 1;
    }

    // The write-ahead log is copied into the file once the bodies have paused for a while (a
    // cashier between scans or sales), instead of inside the commit that crosses the automatic
    // checkpoint's mark, which a sale then waited on. Passive: it never waits on a reader and
    // leaves what it cannot copy for the next time. The automatic checkpoint stays as the bound
    // for a stream of writes that never pauses.
    static constexpr int kCheckpointQuietMs = 10;

    void scheduleCheckpoint() {
        if (closed_ || !db_ || sqlite3_total_changes64(db_) == changesAtCheckpoint_) return;
        checkpointTimer_->start(kCheckpointQuietMs);
    }

    void checkpointWhenQuiet() {
        if (closed_ || !db_ || !session_ || session_->inTransaction() || session_->quietCheckpointsHeld()) return;
        if (owner_->jobsInFlight() > 0) return scheduleCheckpoint();
        changesAtCheckpoint_ = sqlite3_total_changes64(db_);
        int logged = 0, copied = 0;
        const int rc = sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_PASSIVE, &logged, &copied);
        if (rc != SQLITE_OK && rc != SQLITE_BUSY && rc != SQLITE_LOCKED) {
            Log::w(QStringLiteral("TovixSqliteDatabase: the write-ahead log could not be checkpointed: ") + QString::fromUtf8(sqlite3_errstr(rc)));
        }
        // A mark owed waits for a log copied whole (a reader may hold part of it back).
        if (rc != SQLITE_OK || copied < logged) return;
        if (const auto owed = session_->takeAutocheckpointOwed()) {
            try {
                session_->exec("PRAGMA wal_autocheckpoint = " + std::to_string(*owed) + ";");
            } catch (...) {
                session_->restoreAutocheckpointWhenQuiet(*owed);
                Log::w(QStringLiteral("TovixSqliteDatabase: the automatic checkpoint's mark could not be put back"), std::current_exception());
            }
        }
    }

    void openNow() {
        try {
            db_ = openConnection(path_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
            session_ = std::make_unique<Session>(db_, SchemaCatalogue::main());
            session_->exec("pragma busy_timeout = 5000;");
            session_->exec("pragma journal_mode = WAL;");
            session_->exec("pragma journal_size_limit = 67108864;");
            session_->exec("pragma temp_store = MEMORY;");
            // A shop's catalogue runs to hundreds of megabytes: searches and statistics touch
            // pages all over it, which read far faster from a larger cache and a mapped file
            // than through a read call each.
            session_->exec("pragma cache_size = -65536;");
            session_->exec("pragma mmap_size = 268435456;");
            registerConnectionFunctions(db_);
            MigrationHooks h;
            {
                std::lock_guard lock(staticsMutex());
                h = hooks();
            }
            const auto result = runOpening(*session_, SchemaCatalogue::main(), h, TovixSqliteDatabase::schemaVersion);
            owner_->createdByThisOpen_.store(result.createdByThisOpen);
            {
                // Reads go to a connection of their own once there is a file in WAL mode to share.
                const char* file = sqlite3_db_filename(db_, "main");
                const auto mode = session_->scalar("PRAGMA journal_mode");
                owner_->readsAside_.store(file && *file && mode && sqlValueText(*mode).toLower() == QLatin1String("wal"));
            }
            session_->takeCommittedWrites();  // the opening's own writes are no change notice
            sqlite3_progress_handler(db_, kProgressSteps, &DatabaseWorker::progress, this);
            session_->setFollowUp([this, search = search_index::catchUpInSlices()](Session& s) mutable {
                const bool more = search(s);
                // The search index's slices keep what they did in memory: they run whole.
                yielding_ = mayYield_;
                const bool kept = sales_days::catchUpSlice(s);
                yielding_ = false;
                return kept || more;
            });
            QPointer<TovixSqliteDatabase> owner(owner_);
            session_->setPublisher([owner](const QSet<QString>& tables) {
                if (!owner) return;
                QMetaObject::invokeMethod(
                    owner.data(), [owner, tables] {
                        if (owner) owner->publishChanges(tables);
                    },
                    Qt::QueuedConnection);
            });
        } catch (...) {
            openError_ = std::current_exception();
            session_.reset();
            if (db_) {
                // A failed file is left as it was: closing must not drop its write-ahead log.
                int persist = 1;
                sqlite3_file_control(db_, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
                sqlite3_close(db_);
            }
            db_ = nullptr;
        }
    }

    QString path_;
    TovixSqliteDatabase* owner_;
    sqlite3* db_ = nullptr;
    std::unique_ptr<Session> session_;
    std::exception_ptr openError_;
    bool closed_ = false;
    QTimer* followUpTimer_;
    QElapsedTimer followUpWaiting_;  // since a slice was asked for; invalid while none is
    QTimer* checkpointTimer_;
    sqlite3_int64 changesAtCheckpoint_ = 0;  // the connection's row changes at the last checkpoint
    std::vector<std::shared_ptr<SliceJob>> slicing_;
    bool mayYield_ = false;  // the follow-up slice running may give way to a body
    bool yielding_ = false;  // its statements running now are to give way
};

}  // namespace sql

namespace {

// SQLite counts every allocation under one lock of the process unless told not to: the database
// thread and a reader of its own (the end of a first load) then wait on each other at every
// allocation, which this build of SQLite makes for most steps. Set as the program starts, before
// any thread uses SQLite (it is taken only then); nothing here reads the counts.
[[maybe_unused]] const bool kAllocationsUncounted = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;

}  // namespace

TovixSqliteDatabase::TovixSqliteDatabase(QString file, QObject* parent) : QObject(parent), path_(std::move(file)) {
    thread_ = new QThread();
    thread_->setObjectName(QStringLiteral("tovix.sqlite"));
    worker_ = new sql::DatabaseWorker(path_, this);
    worker_->moveToThread(thread_);
    thread_->start();
    memoryKeeper_ = onReleaseKeptMemory([this] { releaseMemory(); });
}

TovixSqliteDatabase::~TovixSqliteDatabase() {
    memoryKeeper_.cancel();
    // The DAOs may hold subscriptions on this object; they go first.
    localStorageDao_.reset();
    appSettingsDao_.reset();
    hydratedStateDao_.reset();
    debugProxySettingsDao_.reset();
    userPermissionsDao_.reset();
    companyBookmarkDao_.reset();
    companyStoreDaos_.reset();
    closeReaders();
    if (!closed_) {
        closed_ = true;
        auto* worker = worker_;
        QMetaObject::invokeMethod(
            worker, [worker] {
                try {
                    worker->closeConnection();
                } catch (...) {
                }
            },
            Qt::BlockingQueuedConnection);
        closeListeners_.notify();
    }
    thread_->quit();
    thread_->wait();
    delete worker_;
    delete thread_;
}

void TovixSqliteDatabase::submit(std::function<void(sql::Session*, std::exception_ptr)> job) {
    if (closed_) return job(nullptr, std::make_exception_ptr(sql::DatabaseClosedError()));
    auto* worker = worker_;
    std::atomic<int>* inFlight = &jobsInFlight_;
    std::atomic<int>* waiting = &bodiesWaiting_;
    inFlight->fetch_add(1, std::memory_order_relaxed);
    waiting->fetch_add(1, std::memory_order_relaxed);
    QMetaObject::invokeMethod(
        worker, [worker, inFlight, waiting, job = std::move(job)] {
            struct Done {
                std::atomic<int>* count;
                ~Done() { count->fetch_sub(1, std::memory_order_relaxed); }
            } done{inFlight};
            waiting->fetch_sub(1, std::memory_order_relaxed);
            worker->execute(job);
        },
        Qt::QueuedConnection);
}

void TovixSqliteDatabase::submitRead(std::function<void(sql::Session*, std::exception_ptr)> job, std::function<bool()> wanted, int connection) {
    if (closed_) return job(nullptr, std::make_exception_ptr(sql::DatabaseClosedError()));
    if (!readsAside_.load()) {
        submit([job = std::move(job), wanted = std::move(wanted)](sql::Session* session, std::exception_ptr error) {
            if (session && wanted && !wanted()) return job(nullptr, std::make_exception_ptr(sql::ReadNoLongerWanted()));
            job(session, std::move(error));
        });
        return;
    }
    Reader& r = readers_[std::size_t(std::clamp(connection, 0, kReadConnections - 1))];
    if (!r.worker) {
        r.thread = new QThread();
        r.thread->setObjectName(QStringLiteral("tovix.sqlite.read"));
        r.worker = new sql::ReadWorker(path_);
        r.worker->moveToThread(r.thread);
        r.thread->start();
    }
    auto* reader = r.worker;
    QMetaObject::invokeMethod(
        reader, [reader, job = std::move(job), wanted = std::move(wanted)] { reader->execute(job, wanted); }, Qt::QueuedConnection);
}

void TovixSqliteDatabase::releaseMemory() {
    if (closed_) return;
    submit([](sql::Session* session, std::exception_ptr) {
        if (!session || session->inTransaction()) return;
        sqlite3* db = session->handle();
        sqlite3_db_release_memory(db);
        // The pages of the mapped file read so far count as the program's own for as long as the
        // mapping lasts: mapped again from nothing, only those read next come back (from the
        // system's file cache).
        const auto mapped = session->scalar("PRAGMA mmap_size");
        const qint64 size = mapped && std::holds_alternative<qint64>(*mapped) ? std::get<qint64>(*mapped) : 0;
        if (size <= 0) return;
        try {
            session->exec("PRAGMA mmap_size = 0;");
            session->exec("PRAGMA mmap_size = " + std::to_string(size) + ";");
        } catch (...) {
            Log::w(QStringLiteral("TovixSqliteDatabase: the file could not be mapped again"), std::current_exception());
        }
    });
    for (auto& r : readers_) {
        if (!r.worker) continue;
        auto* reader = r.worker;
        QMetaObject::invokeMethod(
            reader, [reader] { reader->releaseMemory(); }, Qt::QueuedConnection);
    }
}

void TovixSqliteDatabase::closeReaders() {
    // The reads running stop at their next step; the queued ones fail as closed.
    for (auto& r : readers_) {
        if (r.worker) r.worker->stop();
    }
    for (auto& r : readers_) {
        if (!r.worker) continue;
        auto* reader = r.worker;
        QMetaObject::invokeMethod(
            reader, [reader] { reader->closeConnection(); }, Qt::BlockingQueuedConnection);
        r.thread->quit();
        r.thread->wait();
        delete r.worker;
        delete r.thread;
        r = Reader{};
    }
}

void TovixSqliteDatabase::submitSlice(std::shared_ptr<SliceJob> job) {
    if (closed_) {
        (*job)(nullptr, std::make_exception_ptr(sql::DatabaseClosedError()));
        return;
    }
    auto* worker = worker_;
    std::atomic<int>* inFlight = &jobsInFlight_;
    inFlight->fetch_add(1, std::memory_order_relaxed);
    // The next slice goes to the back of the queue from the database thread itself, so the
    // bodies submitted during a slice run before the next one and the caller's thread is not
    // needed in between. The count stays above zero from one slice to the next.
    struct Post {
        static void slice(sql::DatabaseWorker* worker, std::atomic<int>* inFlight, std::shared_ptr<SliceJob> job) {
            QMetaObject::invokeMethod(
                worker, [worker, inFlight, job = std::move(job)] {
                    const bool more = worker->executeSlice(job);
                    if (more) inFlight->fetch_add(1, std::memory_order_relaxed);
                    inFlight->fetch_sub(1, std::memory_order_relaxed);
                    if (more) slice(worker, inFlight, job);
                },
                Qt::QueuedConnection);
        }
    };
    Post::slice(worker, inFlight, std::move(job));
}

QCoro::Task<void> TovixSqliteDatabase::runInSlices(std::function<bool(sql::Session&)> slice) {
    auto call = std::make_shared<sql::detail::DbCall<void>>();
    auto held = std::make_shared<QSet<QString>>();
    auto finished = std::make_shared<bool>(false);
    auto job = std::make_shared<SliceJob>([call, held, finished, slice = std::move(slice)](sql::Session* session, std::exception_ptr error) {
        if (*finished) return false;
        if (!session) {
            *finished = true;
            call->fail(error);
            return false;
        }
        bool more = false;
        try {
            more = slice(*session);
        } catch (...) {
            error = std::current_exception();
        }
        *held += session->takeCommittedWrites();
        if (more && !error) return true;
        *finished = true;
        // Notices of what the slices committed go out before the caller resumes.
        if (session->publishNotice(std::exchange(*held, {}))) call->noticePosted();
        if (error) call->fail(error);
        else call->complete([] {});
        return false;
    });
    submitSlice(std::move(job));
    return sql::detail::awaitCall<void>(std::move(call));
}

void TovixSqliteDatabase::publishChanges(const QSet<QString>& tables) {
    if (closed_) return;
    changeListeners_.notify(tables);
    Q_EMIT tablesChanged(tables);
}

Subscription TovixSqliteDatabase::onTablesChanged(std::function<void(const QSet<QString>&)> listener) {
    return changeListeners_.subscribe(std::move(listener));
}

Subscription TovixSqliteDatabase::onClosed(std::function<void()> listener) { return closeListeners_.subscribe(std::move(listener)); }

QCoro::Task<void> TovixSqliteDatabase::close() {
    if (closed_) co_return;
    closeReaders();
    auto call = std::make_shared<sql::detail::DbCall<void>>();
    auto* worker = worker_;
    // Queued behind every body submitted so far.
    QMetaObject::invokeMethod(
        worker, [worker, call] { call->complete([&] { worker->closeConnection(); }); }, Qt::QueuedConnection);
    closed_ = true;
    std::exception_ptr error;
    try {
        co_await *call;
    } catch (...) {
        error = std::current_exception();
    }
    closeListeners_.notify();
    if (error) std::rethrow_exception(error);
}

namespace {

// The copy leaves the machine with support: the payment types' tokens are cleared in it, with
// secure deletion so the old bytes do not stay behind in free pages.
void clearSnapshotSecrets(const QString& path) {
    sqlite3* copy = nullptr;
    const QByteArray file = QFile::encodeName(path);
    int rc = sqlite3_open_v2(file.constData(), &copy, SQLITE_OPEN_READWRITE, nullptr);
    std::string statements = "PRAGMA secure_delete = ON; BEGIN;";
    for (const char* table : {CompanyPaymentTypeTable::kName, CashboxPaymentTypeTable::kName, OrderPaymentCompanyPaymentTypeTable::kName}) {
        statements += std::string(" UPDATE ") + table + " SET token = NULL WHERE token IS NOT NULL;";
    }
    statements += " COMMIT;";
    if (rc == SQLITE_OK) rc = sqlite3_exec(copy, statements.c_str(), nullptr, nullptr, nullptr);
    const std::string message = copy ? sqlite3_errmsg(copy) : "out of memory";
    sqlite3_close(copy);
    if (rc != SQLITE_OK) {
        QFile::remove(path);
        throw std::runtime_error("cannot clear the secrets of the snapshot: " + message);
    }
}

}  // namespace

QCoro::Task<void> TovixSqliteDatabase::exportSnapshot(QString targetPath) {
    // Closures stay out of co_await expressions: GCC 12 destroys their captures twice there.
    auto body = [targetPath](sql::Session& s) {
        s.execute("VACUUM INTO ?", targetPath);
        clearSnapshotSecrets(targetPath);
    };
    co_await run(std::move(body));
}

QString TovixSqliteDatabase::defaultDirectory() {
    const QString profile = qEnvironmentVariable("USERPROFILE");
    QString folder;
    if (!profile.isEmpty()) {
        folder = QDir::cleanPath(profile + QStringLiteral("/AppData/Local/TOVIX 2.0 Desktop"));
    } else {
        // No profile variable (not Windows): the platform's own data folder rather than a path
        // relative to wherever the program was started.
        folder = QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                                 QStringLiteral("/TOVIX 2.0 Desktop"));
    }
    if (!QDir().mkpath(folder)) throw std::runtime_error("cannot create the folder " + folder.toStdString());
    return QDir::toNativeSeparators(folder);
}

QString TovixSqliteDatabase::defaultDatabaseFile() {
    return QDir::toNativeSeparators(QDir(defaultDirectory()).filePath(QStringLiteral("tovix.sqlite")));
}

QCoro::Task<std::shared_ptr<TovixSqliteDatabase>> TovixSqliteDatabase::open(bool keepUnusableFile) {
    co_return co_await openFile(defaultDatabaseFile(), keepUnusableFile);
}

namespace {
QCoro::Task<void> probe(TovixSqliteDatabase& db) {
    auto body = [](sql::Session& s) { s.scalar("select 1"); };
    co_await db.run(std::move(body));
}
}  // namespace

QCoro::Task<std::shared_ptr<TovixSqliteDatabase>> TovixSqliteDatabase::openFile(QString path, bool keepUnusableFile) {
    auto db = std::make_shared<TovixSqliteDatabase>(path);
    std::exception_ptr first;
    try {
        // Tasks awaited inside a try are named first (GCC 12 destroys such temporaries twice).
        auto probing = probe(*db);
        co_await std::move(probing);
        co_return db;
    } catch (...) {
        first = std::current_exception();
    }
    co_await closeQuietly(db);
    db.reset();
    if (!keepUnusableFile && describesUnusableDatabaseFile(first)) {
        Log::e(QStringLiteral("TovixSqliteDatabase.open found an unusable database file, moving it aside: ") + path, first);
        std::function<void(std::exception_ptr)> report;
        {
            std::lock_guard lock(sql::staticsMutex());
            report = sql::reporter();
        }
        if (report) report(first);
        moveCorruptDatabaseFiles(path);
        auto fresh = std::make_shared<TovixSqliteDatabase>(path);
        std::exception_ptr second;
        try {
            auto probing = probe(*fresh);
            co_await std::move(probing);
            co_return fresh;
        } catch (...) {
            second = std::current_exception();
        }
        co_await closeQuietly(fresh);
        Log::e(QStringLiteral("TovixSqliteDatabase.open failed on the replacement database: ") + path, second);
        std::rethrow_exception(second);
    }
    Log::e(QStringLiteral("TovixSqliteDatabase.open failed, database file left untouched: ") + path, first);
    std::rethrow_exception(first);
}

void TovixSqliteDatabase::moveCorruptDatabaseFiles(const QString& path) {
    const QString stamp = QString::number(QDateTime::currentMSecsSinceEpoch());
    for (const QString& file : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")}) {
        if (!QFileInfo::exists(file)) continue;
        const QString target = file + QStringLiteral(".corrupt.") + stamp;
        if (!QFile::rename(file, target)) {
            throw std::runtime_error("cannot move " + file.toStdString() + " to " + target.toStdString());
        }
    }
}

QCoro::Task<void> TovixSqliteDatabase::closeQuietly(std::shared_ptr<TovixSqliteDatabase> database) {
    if (!database) co_return;
    try {
        auto closing = database->close();
        co_await std::move(closing);
    } catch (...) {
        Log::e(QStringLiteral("TovixSqliteDatabase.open could not close the failed connection"), std::current_exception());
    }
}

int TovixSqliteDatabase::compareCodeUnits(std::optional<QStringView> a, std::optional<QStringView> b) {
    return sql::compareCodeUnits(a, b);
}

bool TovixSqliteDatabase::describesUnusableDatabaseFile(std::exception_ptr error) {
    return sql::describesUnusableDatabaseFile(std::move(error));
}

void TovixSqliteDatabase::setUnusableFileReporter(std::function<void(std::exception_ptr)> r) {
    std::lock_guard lock(sql::staticsMutex());
    sql::reporter() = std::move(r);
}

void TovixSqliteDatabase::setMigrationHooks(sql::MigrationHooks h) {
    std::lock_guard lock(sql::staticsMutex());
    sql::hooks() = std::move(h);
}

LocalStorageDao& TovixSqliteDatabase::localStorageDao() {
    if (!localStorageDao_) localStorageDao_ = std::make_unique<LocalStorageDao>(*this);
    return *localStorageDao_;
}
AppSettingsDao& TovixSqliteDatabase::appSettingsDao() {
    if (!appSettingsDao_) appSettingsDao_ = std::make_unique<AppSettingsDao>(*this);
    return *appSettingsDao_;
}
HydratedStateDao& TovixSqliteDatabase::hydratedStateDao() {
    if (!hydratedStateDao_) hydratedStateDao_ = std::make_unique<HydratedStateDao>(*this);
    return *hydratedStateDao_;
}
DebugProxySettingsDao& TovixSqliteDatabase::debugProxySettingsDao() {
    if (!debugProxySettingsDao_) debugProxySettingsDao_ = std::make_unique<DebugProxySettingsDao>(*this);
    return *debugProxySettingsDao_;
}

}  // namespace tovix

namespace tovix {
UserPermissionsDao& TovixSqliteDatabase::userPermissionsDao() {
    if (!userPermissionsDao_) userPermissionsDao_ = std::make_unique<UserPermissionsDao>(*this);
    return *userPermissionsDao_;
}
CompanyBookmarkDao& TovixSqliteDatabase::companyBookmarkDao() {
    if (!companyBookmarkDao_) companyBookmarkDao_ = std::make_unique<CompanyBookmarkDao>(*this);
    return *companyBookmarkDao_;
}
}  // namespace tovix
