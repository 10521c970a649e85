#pragma once

// Crash reporting: errors the program handled but that someone should look at. No reporting
// service exists on this machine, so the process-wide reporter writes each report to the
// application log; a test or a later service installs another one.

#include "core/services/logging/log.h"

#include <QString>

#include <memory>
#include <mutex>

namespace tovix {

class CrashReporter {
public:
    virtual ~CrashReporter() = default;
    // reason says where the error was handled ("Migration error").
    virtual void recordError(const QString& reason, const LogError& error, const QString& stackTrace) = 0;
};

// Every report as one error line of the application log.
class LogCrashReporter final : public CrashReporter {
public:
    void recordError(const QString& reason, const LogError& error, const QString& stackTrace) override {
        Log::e(QStringLiteral("Crash report: ") + reason, error, stackTrace);
    }
};

class CrashReporting {
public:
    // Never throws: a report must not turn a handled error into an unhandled one.
    static void recordError(const QString& reason, const LogError& error, const QString& stackTrace = {}) {
        std::shared_ptr<CrashReporter> reporter;
        {
            std::lock_guard guard(lock());
            reporter = slot();
        }
        try {
            reporter->recordError(reason, error, stackTrace);
        } catch (...) {
        }
    }
    // Null puts the log-backed reporter back.
    static void setReporter(std::shared_ptr<CrashReporter> reporter) {
        std::lock_guard guard(lock());
        slot() = reporter ? std::move(reporter) : std::make_shared<LogCrashReporter>();
    }

private:
    static std::mutex& lock() {
        static std::mutex m;
        return m;
    }
    static std::shared_ptr<CrashReporter>& slot() {
        static std::shared_ptr<CrashReporter> reporter = std::make_shared<LogCrashReporter>();
        return reporter;
    }
};

}  // namespace tovix
