#pragma once

// Every settings write repeated in the legacy store after SQLite, strictly one after another in
// the order they were asked for, each in its own legacy write. A write that fails is logged;
// the caller never sees it fail. Secrets are never mirrored.

#include "core/local_source/key_value_backend.h"

#include <functional>
#include <memory>

namespace tovix::legacy {

class LegacyObjectStore;

class IsarStorageMirror : public LegacyStorageMirror {
public:
    explicit IsarStorageMirror(std::shared_ptr<LegacyObjectStore> store);

    QCoro::Task<void> put(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

private:
    QCoro::Task<void> serialize(QString label, std::function<void(LegacyObjectStore&)> action);

    std::shared_ptr<LegacyObjectStore> store_;
    async::SequentialChain tail_;
};

}  // namespace tovix::legacy
