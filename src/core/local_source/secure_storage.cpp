#include "core/local_source/secure_storage.h"

#include "core/async/completer.h"

#include <qt6keychain/keychain.h>

#include <memory>

namespace tovix {

namespace {

// Runs a keychain job to its end; the job deletes itself afterwards.
QCoro::Task<QKeychain::Job*> runJob(QKeychain::Job* job) {
    auto done = std::make_shared<async::Completer<void>>();
    QObject::connect(job, &QKeychain::Job::finished, job, [done](QKeychain::Job*) { done->complete(); });
    job->setAutoDelete(false);
    job->start();
    co_await done->wait();
    job->deleteLater();
    co_return job;
}

}  // namespace

KeychainSecureStorage::KeychainSecureStorage(QString service) : service_(std::move(service)) {}

QCoro::Task<std::optional<QString>> KeychainSecureStorage::read(QString name) {
    auto* job = new QKeychain::ReadPasswordJob(service_);
    job->setKey(name);
    co_await runJob(job);
    if (job->error() == QKeychain::EntryNotFound) co_return std::nullopt;
    if (job->error() != QKeychain::NoError) throw SecureStorageError(job->errorString().toStdString());
    co_return job->textData();
}

QCoro::Task<void> KeychainSecureStorage::write(QString name, QString value) {
    auto* job = new QKeychain::WritePasswordJob(service_);
    job->setKey(name);
    job->setTextData(value);
    co_await runJob(job);
    if (job->error() != QKeychain::NoError) throw SecureStorageError(job->errorString().toStdString());
}

QCoro::Task<void> KeychainSecureStorage::remove(QString name) {
    auto* job = new QKeychain::DeletePasswordJob(service_);
    job->setKey(name);
    co_await runJob(job);
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) {
        throw SecureStorageError(job->errorString().toStdString());
    }
}

QCoro::Task<std::optional<QString>> MemorySecureStorage::read(QString name) {
    const auto it = entries.find(name);
    if (it == entries.end()) co_return std::nullopt;
    co_return std::optional<QString>(it->second);  // a copy: the entry stays stored
}

QCoro::Task<void> MemorySecureStorage::write(QString name, QString value) {
    if (failingNames.contains(name)) throw SecureStorageError("the credential store refused the write");
    entries[name] = value;
    co_return;
}

QCoro::Task<void> MemorySecureStorage::remove(QString name) {
    if (failingNames.contains(name)) throw SecureStorageError("the credential store refused the removal");
    entries.erase(name);
    co_return;
}

}  // namespace tovix
