#include "database/local_storage/isar_storage_mirror.h"

#include "core/debugging/log.h"
#include "database/local_storage/isar_storage.h"
#include "database/local_storage/secret_setting_keys.h"

namespace tovix::legacy {

namespace {

QCoro::Task<void> runMirrored(std::shared_ptr<LegacyObjectStore> store, QString label, std::function<void(LegacyObjectStore&)> action) {
    std::exception_ptr failure;
    try {
        // The job holds no owner of the store: the store must never be destroyed on its own thread.
        LegacyObjectStore* raw = store.get();
        auto writing = raw->run([raw, action] { raw->writeTxn([&] { action(*raw); }); });
        co_await std::move(writing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) Log::e(QStringLiteral("IsarStorageMirror: ") + label + QStringLiteral(" did not reach the legacy store"), failure);
}

}  // namespace

IsarStorageMirror::IsarStorageMirror(std::shared_ptr<LegacyObjectStore> store) : store_(std::move(store)) {}

QCoro::Task<void> IsarStorageMirror::serialize(QString label, std::function<void(LegacyObjectStore&)> action) {
    if (!store_) co_return;
    std::function<QCoro::Task<void>()> link = [store = store_, label, action] { return runMirrored(store, label, action); };
    auto queued = tail_.enqueue<void>(std::move(link));
    co_await std::move(queued);
}

QCoro::Task<void> IsarStorageMirror::put(QString key, QString value) {
    if (isSecretSettingKey(key)) co_return;
    auto queued = serialize(QStringLiteral("put ") + key, [key, value](LegacyObjectStore& store) { isarStorages(store).put(IsarStorage{value, key}); });
    co_await std::move(queued);
}

QCoro::Task<void> IsarStorageMirror::remove(QString key) {
    auto queued = serialize(QStringLiteral("remove ") + key, [key](LegacyObjectStore& store) {
        auto storages = isarStorages(store);
        const auto found = storages.get(fastHash(key));
        if (found && found->id == key) storages.remove(fastHash(key));
    });
    co_await std::move(queued);
}

}  // namespace tovix::legacy
