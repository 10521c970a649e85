#pragma once

// The main database: the file "tovix.sqlite" on one connection owned by one worker thread.
// Every body handed to run() or transaction() runs there whole, in submission order, so no
// other caller's statement slips into a transaction. After each commit the database emits
// one change notice naming the tables written; watchers re-read on it.

#include "core/async/subscription.h"
#include "core/database_sqlite/db_call.h"
#include "core/database_sqlite/schema_catalogue.h"
#include "core/database_sqlite/session.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

class QThread;

namespace tovix {

class LocalStorageDao;
class AppSettingsDao;
class HydratedStateDao;
class DebugProxySettingsDao;
class UserPermissionsDao;
class CompanyBookmarkDao;
class UserDao;
class ShopDao;
class CashboxDao;
class CompanyDao;
class CompanyCurrencyDao;
class CompanyPaymentTypeDao;
class ChequeDao;
class ApplicationDao;
struct CompanyStoreDaos;

namespace sql {
class DatabaseWorker;
class ReadWorker;

// Steps of the opening that belong to tables other issues declare (sync bookkeeping and the
// goods-receipt store). Each one left empty is skipped.
struct MigrationHooks {
    std::function<void(Session&, bool)> writeLegacyRowAdoptionPending;
    std::function<void(Session&, bool)> writeCustomersRepullPending;
    std::function<void(Session&, bool)> writeLegacyReferencesCopied;
    std::function<void(Session&)> backfillNumbers;
    std::function<void(Session&)> backfillLineSearch;
    std::function<void(Session&)> restoreProductImportIntents;
};
namespace detail {
template <class R>
QCoro::Task<R> awaitCall(std::shared_ptr<DbCall<R>> call) {
    co_return co_await *call;
}
extern template QCoro::Task<void> awaitCall<void>(std::shared_ptr<DbCall<void>>);
extern template QCoro::Task<int> awaitCall<int>(std::shared_ptr<DbCall<int>>);
extern template QCoro::Task<bool> awaitCall<bool>(std::shared_ptr<DbCall<bool>>);
}  // namespace detail
}  // namespace sql

class TovixSqliteDatabase : public QObject {
    Q_OBJECT
public:
    static constexpr int schemaVersion = 22;

    // Binds the object to a new worker on `file`; nothing is opened until the first statement.
    explicit TovixSqliteDatabase(QString file, QObject* parent = nullptr);
    ~TovixSqliteDatabase() override;

    // "USERPROFILE"\AppData\Local\TOVIX 2.0 Desktop when the variable is set, else the
    // platform's local application-data folder; created when missing.
    static QString defaultDirectory();
    static QString defaultDatabaseFile();

    // Opens the default file with a probe; see openFile.
    static QCoro::Task<std::shared_ptr<TovixSqliteDatabase>> open(bool keepUnusableFile);
    // Opens `path` with the probe "select 1". When that fails and `keepUnusableFile` is false
    // and the file is corrupt or no database, the file set is moved aside and a fresh file is
    // opened once; every other failure is rethrown with the file untouched.
    static QCoro::Task<std::shared_ptr<TovixSqliteDatabase>> openFile(QString path, bool keepUnusableFile);
    // Renames the database, "-wal" and "-shm" files that exist to "<name>.corrupt.<ms>".
    static void moveCorruptDatabaseFiles(const QString& path);
    static QCoro::Task<void> closeQuietly(std::shared_ptr<TovixSqliteDatabase> database);

    static int compareCodeUnits(std::optional<QStringView> a, std::optional<QStringView> b);
    static bool describesUnusableDatabaseFile(std::exception_ptr error);

    // Reports an unusable file that is being moved aside (crash reporting); none by default.
    static void setUnusableFileReporter(std::function<void(std::exception_ptr)> reporter);
    // The hooks of the opening; set once at start-up, before the first open.
    static void setMigrationHooks(sql::MigrationHooks hooks);

    // Runs `fn(Session&)` on the database thread; its result or exception comes back here.
    // Bodies are synchronous: work inside one uses the Session (s.transaction joins), never
    // run() again. Keep capturing lambdas out of co_await expressions (name them first):
    // GCC 12 destroys such temporaries twice.
    // Not a coroutine itself: the waiting is one coroutine per result type, shared by every body.
    template <class F>
    auto run(F fn) -> QCoro::Task<std::invoke_result_t<F&, sql::Session&>> {
        using R = std::invoke_result_t<F&, sql::Session&>;
        auto call = std::make_shared<sql::detail::DbCall<R>>();
        auto body = std::make_shared<F>(std::move(fn));
        submit([call, body](sql::Session* session, std::exception_ptr error) {
            if (!session) return call->fail(error);
            call->complete([&]() -> R {
                // Notices of what the body committed go out before the caller resumes.
                struct Flush {
                    sql::Session& s;
                    sql::detail::DbCall<R>& call;
                    ~Flush() {
                        if (s.flushNotices()) call.noticePosted();
                    }
                } flush{*session, *call};
                return (*body)(*session);
            });
        });
        return sql::detail::awaitCall<R>(std::move(call));
    }

    // Runs `fn(Session&)` on the read connection: a read-only connection of its own to the same
    // file, on a thread of its own, in one read transaction (what was committed when it starts).
    // A long read there never takes the writer's turn: the sale screen's writes, the outbound
    // queue and the inbound sync go on beside it, as the write-ahead log lets one writer and
    // readers work at once. Bodies only read (no transaction(), no temporary writes of the
    // main file). `wanted`, when given, is asked from the reading thread before the body starts
    // and every few thousand steps of its statements; once it answers false the read stops with
    // ReadNoLongerWanted (or the interrupted statement's error: see stopsAnUnwantedRead). Where
    // the file cannot be read beside the writer (not opened yet, no file of its own, not in WAL
    // mode) the body runs on the database thread as run() runs it.
    // There are kReadConnections read connections, each with its thread: the reads given one
    // `connection` run there one after the other in their order, those given different ones side
    // by side (each its own snapshot).
    static constexpr int kReadConnections = 3;
    template <class F>
    auto read(F fn, std::function<bool()> wanted = {}, int connection = 0) -> QCoro::Task<std::invoke_result_t<F&, sql::Session&>> {
        using R = std::invoke_result_t<F&, sql::Session&>;
        auto call = std::make_shared<sql::detail::DbCall<R>>();
        auto body = std::make_shared<F>(std::move(fn));
        auto job = [call, body](sql::Session* session, std::exception_ptr error) {
            if (!session) return call->fail(error);
            call->complete([&]() -> R { return (*body)(*session); });
        };
        submitRead(std::move(job), std::move(wanted), connection);
        return sql::detail::awaitCall<R>(std::move(call));
    }
    // Whether reads go to the read connection (the writer opened a file in WAL mode).
    bool readsAside() const { return readsAside_.load(); }

    // run() inside a transaction; a transaction opened inside the body joins it.
    template <class F>
    auto transaction(F fn) -> QCoro::Task<std::invoke_result_t<F&, sql::Session&>> {
        return run([fn = std::move(fn)](sql::Session& s) mutable { return s.transaction(fn); });
    }

    // Runs `slice(Session&)` on the database thread until it answers false, each call a job of
    // its own queued behind the bodies submitted meanwhile: a long write made of short
    // transactions, between which a reader waits for one slice at most. The change notice of
    // every slice's commits goes out once, after the last slice (or the one that failed), so
    // watchers read once for the whole write, not once a slice.
    QCoro::Task<void> runInSlices(std::function<bool(sql::Session&)> slice);

    // "VACUUM INTO ?": a consistent, compacted copy of the committed data, for support: the
    // payment types' tokens are cleared in it.
    QCoro::Task<void> exportSnapshot(QString targetPath);
    // Closes the connection and stops the worker; later calls fail with DatabaseClosedError.
    QCoro::Task<void> close();

    const QString& path() const { return path_; }
    bool createdByThisOpen() const { return createdByThisOpen_.load(); }
    const sql::SchemaCatalogue& catalogue() const { return sql::SchemaCatalogue::main(); }

    // Called with the written table names after each commit; ends when the subscription goes.
    [[nodiscard]] Subscription onTablesChanged(std::function<void(const QSet<QString>&)> listener);
    // Called once when the database closes (the change source ends).
    [[nodiscard]] Subscription onClosed(std::function<void()> listener);
    bool isClosed() const { return closed_; }
    // Bodies submitted and not yet finished, queued or running: a watcher that lets a burst of
    // writes settle keeps waiting while the writer is still at work.
    int jobsInFlight() const { return jobsInFlight_.load(std::memory_order_relaxed); }
    // The kept figures' catch-up slices that gave way to a body (rolled back, run again after it).
    int followUpsGivenWay() const { return followUpsGivenWay_.load(std::memory_order_relaxed); }

    LocalStorageDao& localStorageDao();
    AppSettingsDao& appSettingsDao();
    HydratedStateDao& hydratedStateDao();
    DebugProxySettingsDao& debugProxySettingsDao();
    UserPermissionsDao& userPermissionsDao();
    CompanyBookmarkDao& companyBookmarkDao();
    // The company store's other DAOs (company_store_daos.cpp).
    UserDao& userDao();
    ShopDao& shopDao();
    CashboxDao& cashboxDao();
    CompanyDao& companyDao();
    CompanyCurrencyDao& companyCurrencyDao();
    CompanyPaymentTypeDao& companyPaymentTypeDao();
    ChequeDao& chequeDao();
    ApplicationDao& applicationDao();

Q_SIGNALS:
    void tablesChanged(const QSet<QString>& tables);

private:
    friend class sql::DatabaseWorker;
    void submit(std::function<void(sql::Session*, std::exception_ptr)> job);
    void submitRead(std::function<void(sql::Session*, std::exception_ptr)> job, std::function<bool()> wanted, int connection);
    void closeReaders();
    // The connections' page caches let go of the pages no statement holds, and the writer's
    // mapping of the file made again from nothing (see onReleaseKeptMemory).
    void releaseMemory();
    Subscription memoryKeeper_;
    using SliceJob = std::function<bool(sql::Session*, std::exception_ptr)>;
    void submitSlice(std::shared_ptr<SliceJob> job);
    void publishChanges(const QSet<QString>& tables);

    QString path_;
    QThread* thread_ = nullptr;
    sql::DatabaseWorker* worker_ = nullptr;
    std::atomic<bool> createdByThisOpen_{false};
    std::atomic<bool> readsAside_{false};
    // The read connections' threads and workers, each started by the first read that goes there.
    struct Reader {
        QThread* thread = nullptr;
        sql::ReadWorker* worker = nullptr;
    };
    std::array<Reader, kReadConnections> readers_;
    bool closed_ = false;
    std::atomic<int> jobsInFlight_{0};
    // Bodies submitted that have not started: the kept figures' catch-up gives way to them.
    std::atomic<int> bodiesWaiting_{0};
    std::atomic<int> followUpsGivenWay_{0};
    Listeners<QSet<QString>> changeListeners_;
    Listeners<> closeListeners_;

    std::unique_ptr<LocalStorageDao> localStorageDao_;
    std::unique_ptr<AppSettingsDao> appSettingsDao_;
    std::unique_ptr<HydratedStateDao> hydratedStateDao_;
    std::unique_ptr<DebugProxySettingsDao> debugProxySettingsDao_;
    std::unique_ptr<UserPermissionsDao> userPermissionsDao_;
    std::unique_ptr<CompanyBookmarkDao> companyBookmarkDao_;
    CompanyStoreDaos& companyStoreDaos();
    std::unique_ptr<CompanyStoreDaos> companyStoreDaos_;
};

}  // namespace tovix
