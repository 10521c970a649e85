/*
 * Builds a LocalStorage whose rows live in memory, and keeps the backend and the secure storage
 * within reach, so a test can seed rows before creation and inspect them afterwards.
 */
#pragma once

// Settings over the in-memory table and a credential store, for the session shell's tests.

#include "core/local_source/key_value_backend.h"
#include "core/local_source/key_value_store.h"
#include "core/local_source/local_storage.h"
#include "core/local_source/secure_storage.h"
#include "coro_test.h"

#include <map>
#include <memory>

namespace tovix::test {

struct MemorySettings {
    std::shared_ptr<MemoryKeyValueBackend> backend;
    std::shared_ptr<MemorySecureStorage> secure = std::make_shared<MemorySecureStorage>();
    std::shared_ptr<LocalStorage> storage;

    explicit MemorySettings(std::map<QString, QString> rows = {}) : backend(std::make_shared<MemoryKeyValueBackend>(std::move(rows))) {
        auto kv = std::make_shared<KeyValueStore>(backend, std::make_shared<NoLegacyStorageMirror>());
        storage = runTask(LocalStorage::create(kv, secure));
    }

    // Reads the backend's map rather than asking the storage; a missing key gives nullopt, which
    // stays distinct from a row holding an empty string.
    std::optional<QString> row(const QString& key) const {
        const auto it = backend->rows().find(key);
        if (it == backend->rows().end()) return std::nullopt;
        return it->second;
    }
};

}  // namespace tovix::test
