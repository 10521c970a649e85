#include "core/local_source/guarded_secure_storage.h"

#include "core/async/time_limit.h"
#include "core/debugging/log.h"

#include <QScopeGuard>

#include <string>

namespace tovix {

struct GuardedSecureStorage::Announcer {
    std::chrono::milliseconds patience;
    std::function<void(bool)> waiting;
    int announced = 0;  // calls past their patience and not ended
};

namespace {

using Announcer = GuardedSecureStorage::Announcer;

// The platform's calls in frames of their own that hold the store: a call that runs over the
// limit goes on to its end unobserved.
QCoro::Task<std::optional<QString>> readFrom(std::shared_ptr<SecureStorage> store, QString name) {
    auto reading = store->read(name);
    co_return co_await std::move(reading);
}

QCoro::Task<void> writeTo(std::shared_ptr<SecureStorage> store, QString name, QString value) {
    auto writing = store->write(name, value);
    co_await std::move(writing);
}

QCoro::Task<void> removeFrom(std::shared_ptr<SecureStorage> store, QString name) {
    auto removing = store->remove(name);
    co_await std::move(removing);
}

QCoro::Task<void> announceAfterPatience(std::shared_ptr<Announcer> announcer, async::CancelToken done, std::shared_ptr<bool> announced) {
    auto waiting = async::delay(announcer->patience, done);
    if (!co_await std::move(waiting)) co_return;
    *announced = true;
    Log::i(QStringLiteral("Secure storage: waiting for the credential service (a prompt of its own or a slow service)"));
    if (announcer->announced++ == 0 && announcer->waiting) announcer->waiting(true);
}

// `call` within `limit`, announced once it takes longer than the announcer's patience; no answer
// within the limit is a SecureStorageError like any other failure of the store.
template <class T>
QCoro::Task<T> ask(std::shared_ptr<Announcer> announcer, QCoro::Task<T> call, std::chrono::milliseconds limit) {
    async::CancelToken done;
    auto announced = std::make_shared<bool>(false);
    announceAfterPatience(announcer, done, announced);  // runs on unawaited; ends with `done`
    const auto withdraw = qScopeGuard([announcer, done, announced] {
        done.cancel();
        if (*announced && --announcer->announced == 0 && announcer->waiting) announcer->waiting(false);
    });
    try {
        if constexpr (std::is_void_v<T>) {
            co_await async::withTimeLimit(std::move(call), limit);
            co_return;
        } else {
            co_return co_await async::withTimeLimit(std::move(call), limit);
        }
    } catch (const async::TimeLimitExceeded&) {
        // Told below, as the store's own failures are.
    }
    const auto ms = limit.count();
    const std::string within = ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
    throw SecureStorageError("the credential service gave no answer within " + within);
}

}  // namespace

GuardedSecureStorage::GuardedSecureStorage(std::shared_ptr<SecureStorage> platform, Options options)
    : platform_(std::move(platform)),
      announcer_(std::make_shared<Announcer>(Announcer{options.patience, std::move(options.waiting)})),
      limit_(options.limit) {}

bool GuardedSecureStorage::fallBack(const std::exception_ptr& failure) {
    if (proven_) return false;
    if (!memory_) {
        memory_ = std::make_shared<MemorySecureStorage>();
        Log::w(QStringLiteral("Secure storage unavailable: credentials are kept in memory for this run only"), LogError(failure));
    }
    return true;
}

QCoro::Task<std::optional<QString>> GuardedSecureStorage::read(QString name) {
    if (!memory_) {
        std::exception_ptr failure;
        try {
            auto asking = ask(announcer_, readFrom(platform_, name), limit_);
            std::optional<QString> value = co_await std::move(asking);
            if (value && !memory_) proven_ = true;
            co_return value;
        } catch (const SecureStorageError&) {
            failure = std::current_exception();
        }
        if (!fallBack(failure)) std::rethrow_exception(failure);
    }
    auto reading = memory_->read(name);
    co_return co_await std::move(reading);
}

QCoro::Task<void> GuardedSecureStorage::write(QString name, QString value) {
    if (!memory_) {
        std::exception_ptr failure;
        try {
            auto asking = ask(announcer_, writeTo(platform_, name, value), limit_);
            co_await std::move(asking);
            if (!memory_) proven_ = true;
            co_return;
        } catch (const SecureStorageError&) {
            failure = std::current_exception();
        }
        if (!fallBack(failure)) std::rethrow_exception(failure);
    }
    auto writing = memory_->write(name, value);
    co_await std::move(writing);
}

QCoro::Task<void> GuardedSecureStorage::remove(QString name) {
    if (!memory_) {
        std::exception_ptr failure;
        try {
            auto asking = ask(announcer_, removeFrom(platform_, name), limit_);
            co_await std::move(asking);
            co_return;
        } catch (const SecureStorageError&) {
            failure = std::current_exception();
        }
        if (!fallBack(failure)) std::rethrow_exception(failure);
    }
    auto removing = memory_->remove(name);
    co_await std::move(removing);
}

}  // namespace tovix
