/*
 * Forwards the static calls to one process-wide ApplicationLog. initLogger creates it under the
 * mutex and publishes it through an atomic pointer, which the other log calls load without
 * locking; while it is null they do nothing. Errors become sanitised text before the entry is
 * handed over. The traffic capture shares the holder and stays under the mutex.
 */
#include "core/services/logging/log.h"

#include "core/services/logging/documents_folder.h"
#include "core/services/logging/network_log_sanitizer.h"

#include <atomic>
#include <mutex>

namespace tovix {

namespace {

// Holds the one instance; destroyed at exit, which writes out what is still queued.
struct Instance {
    std::mutex mutex;
    std::unique_ptr<ApplicationLog> log;
    std::atomic<ApplicationLog*> current{nullptr};
    std::shared_ptr<network_debugger::NetworkDebugger> network;

    // Runs before the members are destroyed, so a call made while log writes out its queue finds
    // null and returns.
    ~Instance() { current = nullptr; }
};

// Built on first use, which C++ makes thread-safe, so calls from other static initialisers find a
// ready holder.
Instance& instance() {
    static Instance holder;
    return holder;
}

void entry(LogLevel level, const QString& message, const LogError& error, const QString& stack) {
    // Sanitising or formatting may throw, and a log call must not disturb its caller.
    try {
        ApplicationLog* log = instance().current.load();
        if (!log) return;
        log->write(level, message, error.isEmpty() ? QString() : error.safeText(), stack);
    } catch (...) {
    }
}

}  // namespace

LogError::LogError(const std::exception& error) : text_(NetworkLogSanitizer::safeError(error)), safe_(true) {}

QString LogError::safeText() const {
    // Text taken from a std::exception was sanitised in the constructor; a second pass would turn
    // "token=[omitted]" into "token=[omitted]]".
    if (text_) return safe_ ? *text_ : NetworkLogSanitizer::safeError(*text_);
    if (!error_) return {};
    return NetworkLogSanitizer::safeError(error_);
}

void Log::initLogger() {
    auto& holder = instance();
    std::lock_guard lock(holder.mutex);
    // A repeated call keeps the first log.
    if (holder.log) return;
    holder.log = std::make_unique<ApplicationLog>(ApplicationLog::Options{documentsFolder(), {}, true});
    // Stored last, so other threads only ever see a fully built log.
    holder.current = holder.log.get();
}

void Log::d(const QString& message) { entry(LogLevel::debug, message, {}, {}); }
void Log::i(const QString& message, const LogError& error, const QString& stack) { entry(LogLevel::info, message, error, stack); }
void Log::w(const QString& message, const LogError& error, const QString& stack) { entry(LogLevel::warning, message, error, stack); }
void Log::e(const QString& message, const LogError& error, const QString& stack) { entry(LogLevel::error, message, error, stack); }

void Log::logSessionStart(const QString& version, const QString& build, const QString& osVersion,
                          const QString& deviceName) {
    if (ApplicationLog* log = instance().current.load()) log->writeSessionHeader(version, build, osVersion, deviceName);
}

QCoro::Task<void> Log::drain() {
    ApplicationLog* log = instance().current.load();
    if (!log) co_return;
    try {
        auto draining = log->drain();
        co_await std::move(draining);
    } catch (...) {
    }
}

QCoro::Task<void> Log::flushApplicationLogs() {
    ApplicationLog* log = instance().current.load();
    if (!log) co_return;
    try {
        auto flushing = log->flush();
        co_await std::move(flushing);
    } catch (...) {
    }
}

QList<ConsoleLogEntry> Log::history() {
    ApplicationLog* log = instance().current.load();
    return log ? log->history() : QList<ConsoleLogEntry>{};
}

QString Log::logFilePath() {
    ApplicationLog* log = instance().current.load();
    return log ? log->logFilePath() : QString();
}

std::shared_ptr<network_debugger::NetworkDebugger> Log::network() {
    auto& holder = instance();
    std::lock_guard lock(holder.mutex);
    return holder.network;
}

bool Log::setNetwork(std::shared_ptr<network_debugger::NetworkDebugger> network) {
    auto& holder = instance();
    std::lock_guard lock(holder.mutex);
    // A null argument is refused as well, so the holder can't be cleared through here.
    if (holder.network || !network) return false;
    holder.network = std::move(network);
    return true;
}

}  // namespace tovix
