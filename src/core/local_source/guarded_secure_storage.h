#pragma once

// The platform's credential store with a limit on how long the program stands behind it. A call
// that takes longer than a moment (a keyring prompt, a slow service) is announced, so start-up can
// say what it waits for; no call waits past the limit. Until the store has given back a value or
// kept one, a refusal, a missing service or no answer moves the run to an in-memory store, as on a
// machine without a credential service, and the log says why. Once it has, its failures are
// passed on as they come: the run relies on what it keeps (a token that could not be removed must
// never look removed).

#include "core/local_source/secure_storage.h"

#include <chrono>
#include <functional>
#include <memory>

namespace tovix {

class GuardedSecureStorage : public SecureStorage {
public:
    struct Options {
        // A wait shorter than this goes unannounced.
        std::chrono::milliseconds patience = std::chrono::seconds(1);
        // Time enough for a person to answer the credential service's prompt (the waiting text
        // says "a minute").
        std::chrono::milliseconds limit = std::chrono::seconds(60);
        // Told true once a call has waited `patience`, false when no announced call waits any more.
        std::function<void(bool waiting)> waiting;
    };

    GuardedSecureStorage(std::shared_ptr<SecureStorage> platform, Options options);

    QCoro::Task<std::optional<QString>> read(QString name) override;
    QCoro::Task<void> write(QString name, QString value) override;
    QCoro::Task<void> remove(QString name) override;

    // Whether the run keeps its credentials in memory from now on.
    bool inMemory() const { return memory_ != nullptr; }

    struct Announcer;

private:
    // Moves the run to memory when the platform has not yet proven itself; true when it did.
    bool fallBack(const std::exception_ptr& failure);

    std::shared_ptr<SecureStorage> platform_;
    std::shared_ptr<MemorySecureStorage> memory_;
    std::shared_ptr<Announcer> announcer_;
    std::chrono::milliseconds limit_;
    bool proven_ = false;
};

}  // namespace tovix
