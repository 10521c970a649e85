#pragma once

// The classifier database "veviza.sqlite": a second SQLite database beside the main one. Its
// content is a cache of a file the server publishes, so opening never fails: a damaged file is
// deleted and created anew once, and every other failure leaves an empty database in memory.
//
// The shared object runs its connection on a thread of its own; the import opens a connection
// of its own on its worker thread (VevizaConnection). Both run the same setup and schema step.

#include "core/database_sqlite/db_call.h"
#include "core/database_sqlite/session.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QThread;
struct sqlite3;

namespace tovix {

class VevizaProductDao;

// One synchronous connection on the calling thread: an empty path opens a database in memory
// without the setup pragmas. The file is opened at construction; errors are thrown as SqliteError.
class VevizaConnection {
public:
    static constexpr int schemaVersion = 1;

    explicit VevizaConnection(const QString& path);
    ~VevizaConnection();
    VevizaConnection(const VevizaConnection&) = delete;
    VevizaConnection& operator=(const VevizaConnection&) = delete;

    sql::Session& session() { return *session_; }

private:
    ::sqlite3* db_ = nullptr;
    std::unique_ptr<sql::Session> session_;
};

namespace veviza_detail {
class Worker;
}

class VevizaDatabase : public QObject {
    Q_OBJECT
public:
    static constexpr int schemaVersion = VevizaConnection::schemaVersion;

    // A database on `file` (opened at its first statement), or in memory when there is none.
    explicit VevizaDatabase(std::optional<QString> file, QObject* parent = nullptr);
    ~VevizaDatabase() override;

    // Never fails: see the header comment.
    static QCoro::Task<std::shared_ptr<VevizaDatabase>> open(std::optional<QString> file);
    static std::shared_ptr<VevizaDatabase> inMemory() { return std::make_shared<VevizaDatabase>(std::nullopt); }

    // The file this object runs on; none for the database in memory.
    const std::optional<QString>& file() const { return file_; }

    // fn(Session&) on the database thread; its result or error comes back here.
    template <class F>
    auto run(F fn) -> QCoro::Task<std::invoke_result_t<F&, sql::Session&>> {
        using R = std::invoke_result_t<F&, sql::Session&>;
        auto call = std::make_shared<sql::detail::DbCall<R>>();
        auto body = std::make_shared<F>(std::move(fn));
        submit([call, body](sql::Session* session, std::exception_ptr error) {
            if (!session) return call->fail(error);
            call->complete([&]() -> R { return (*body)(*session); });
        });
        return awaitCall<R>(std::move(call));
    }

    QCoro::Task<void> close();
    bool isClosed() const { return closed_; }

    VevizaProductDao& vevizaProductDao();

private:
    template <class R>
    static QCoro::Task<R> awaitCall(std::shared_ptr<sql::detail::DbCall<R>> call) {
        co_return co_await *call;
    }
    void submit(std::function<void(sql::Session*, std::exception_ptr)> job);

    std::optional<QString> file_;
    QThread* thread_ = nullptr;
    veviza_detail::Worker* worker_ = nullptr;
    bool closed_ = false;
    std::unique_ptr<VevizaProductDao> dao_;
};

// The root scope's disposer: closes the database, logging a failure.
QCoro::Task<void> closeVevizaDatabase(std::shared_ptr<VevizaDatabase> database);

}  // namespace tovix
