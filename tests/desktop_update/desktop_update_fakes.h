/*
 * Stands in for everything the update controller talks to, so that a test decides each answer and
 * its moment. Public fields set the results and errors beforehand, while counters, the calls list
 * and the last delay record what the controller did. A gate, when set, suspends a coroutine until
 * the test completes it, which opens a window for a policy change or a close in mid-wait. Errors
 * are thrown after the gate, so a call can wait first and then fail.
 */
#pragma once

// Fakes of the update controller's collaborators: the policy repository, the update client, the
// next-check timer; and an observer that counts what reaches the error hook.

#include "core/async/completer.h"
#include "core/bloc/controller.h"
#include "features/desktop_update/presentation/desktop_update_cubit.h"

#include <QList>

namespace tovix::desktop_update::fakes {

inline DesktopUpdatePolicy policyOf(QString target, bool autoDownload = false, bool force = false, bool downgrade = false) {
    return {std::move(target), autoDownload, force, downgrade};
}
inline DesktopUpdate updateOf(QString version) { return {std::move(version), QStringLiteral("notes"), 1000, std::nullopt}; }

class FakePolicyRepository : public SelectableDesktopUpdatePolicyRepository {
public:
    std::optional<DesktopUpdatePolicy> policy;
    bool pending = false;
    std::exception_ptr error;
    bool internal = false;
    std::exception_ptr storeError;
    std::shared_ptr<async::Completer<>> storeGate;
    Listeners<> listeners;
    int reads = 0;

    // Counts the read before it can throw, so failed reads are included. pending wins over error
    // when both are set.
    std::optional<DesktopUpdatePolicy> read() override {
        ++reads;
        if (pending) throw DesktopUpdatePolicyPending{};
        if (error) std::rethrow_exception(error);
        return policy;
    }
    Subscription changes(std::function<void()> fn) override { return listeners.subscribe(std::move(fn)); }
    bool internalUpdates() const override { return internal; }
    QCoro::Task<void> setInternalUpdates(bool value) override {
        // The local copy keeps the completer alive during the wait, even if the test replaces or
        // clears the field meanwhile.
        if (auto gate = storeGate) co_await gate->wait();
        // Thrown before the assignment, so a failed write leaves the old track in place.
        if (storeError) throw DesktopUpdateError::from(storeError, DesktopUpdateFailure::trackStorage);
        internal = value;
    }
};

class FakeUpdateClient : public DesktopUpdateRepository, public StartupDesktopUpdateRepository {
public:
    std::optional<DesktopUpdate> found;
    std::exception_ptr checkError;
    std::shared_ptr<async::Completer<>> checkGate;
    QList<int> progress{100};
    std::exception_ptr downloadError;
    // Called before each progress value is reported.
    std::function<void(int)> beforeProgress;
    QString installed = QStringLiteral("2.0.0");
    std::exception_ptr scheduleError;
    // The outer optional tells whether the start-up step was called, the inner one holds the
    // target it was given.
    std::optional<std::optional<QString>> appliedWith;
    QStringList calls;
    bool downloadStopped = false;

    QCoro::Task<QString> installedVersion() override {
        calls << QStringLiteral("installedVersion");
        co_return QString(installed);
    }
    QCoro::Task<std::optional<DesktopUpdate>> check(bool, QString target) override {
        calls << QStringLiteral("check ") + target;
        if (auto gate = checkGate) co_await gate->wait();
        if (checkError) std::rethrow_exception(checkError);
        co_return std::optional<DesktopUpdate>(found);
    }
    QCoro::Task<void> download(DesktopUpdate, std::function<bool(int)> report) override {
        calls << QStringLiteral("download");
        // Works on a copy, because beforeProgress runs test code that may change the list during
        // the loop.
        const QList<int> values = progress;
        for (const int p : values) {
            if (beforeProgress) beforeProgress(p);
            // A false answer means the controller wants no more. The download then ends normally,
            // and downloadError is not thrown.
            if (!report(p)) {
                downloadStopped = true;
                co_return;
            }
        }
        if (downloadError) std::rethrow_exception(downloadError);
    }
    QCoro::Task<void> scheduleRestart() override {
        calls << QStringLiteral("scheduleRestart");
        if (scheduleError) std::rethrow_exception(scheduleError);
        co_return;
    }
    QCoro::Task<bool> applyCompletedAtStartup(std::optional<QString> target) override {
        appliedWith = target;
        co_return true;
    }
};

class FakeUpdateTimer : public UpdateTimer {
public:
    std::optional<std::chrono::seconds> delay;
    std::function<void()> fn;
    int scheduled = 0;
    // Holds a single pending call: a new one replaces the last, while scheduled keeps counting
    // across replacements and cancels.
    void schedule(std::chrono::seconds d, std::function<void()> f) override {
        delay = d;
        fn = std::move(f);
        ++scheduled;
    }
    void cancel() override {
        delay.reset();
        fn = nullptr;
    }
    void fire() {
        auto f = std::exchange(fn, nullptr);
        delay.reset();
        if (f) f();
    }
};

class ErrorCounter : public bloc::ControllerObserver {
public:
    int errors = 0;
    void onError(const bloc::ControllerBase&, std::exception_ptr) override { ++errors; }
};

}  // namespace tovix::desktop_update::fakes
