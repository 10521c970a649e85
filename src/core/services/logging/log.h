#pragma once

// The application log: console and one text file a day. Callable from any thread; never throws
// and never blocks the caller on disk.

#include "core/services/logging/application_log.h"

#include <QString>

#include <QCoroTask>

#include <exception>
#include <memory>
#include <optional>

namespace tovix {

namespace network_debugger {
class NetworkDebugger;
}

// The error part of a log entry: an exception (its safe text is logged, never the raw object)
// or a text (sanitised and bounded like any error text).
class LogError {
public:
    LogError() = default;
    LogError(std::exception_ptr error) : error_(std::move(error)) {}  // NOLINT(implicit)
    LogError(const std::exception& error);                            // NOLINT(implicit)
    LogError(const QString& text) : text_(text) {}                    // NOLINT(implicit)
    LogError(const char* text) : text_(QString::fromUtf8(text)) {}    // NOLINT(implicit)

    bool isEmpty() const { return !error_ && !text_; }
    // The text written to the log: sanitised and bounded.
    QString safeText() const;

private:
    std::exception_ptr error_;
    std::optional<QString> text_;
    bool safe_ = false;  // text_ already is a safe error text
};

class Log {
public:
    // Creates the process-wide instance on the Documents folder; until then every call but this
    // one does nothing.
    static void initLogger();

    static void d(const QString& message);
    static void i(const QString& message, const LogError& error = {}, const QString& stackTrace = {});
    static void w(const QString& message, const LogError& error = {}, const QString& stackTrace = {});
    static void e(const QString& message, const LogError& error = {}, const QString& stackTrace = {});

    // The session header, to the file only.
    static void logSessionStart(const QString& version, const QString& build, const QString& osVersion,
                                const QString& deviceName);

    // Waits until the day file is flushed, at most 2 seconds; never fails.
    static QCoro::Task<void> flushApplicationLogs();
    // Waits until every entry logged so far has been written out (console included), at most 2 s.
    static QCoro::Task<void> drain();

    // The console blocks kept in memory for the log viewer (empty before initLogger).
    static QList<ConsoleLogEntry> history();
    // The day file of this run, "" when file logging is off or not set up yet.
    static QString logFilePath();

    // The traffic capture of the process, set once by its set-up; a second set is refused.
    static std::shared_ptr<network_debugger::NetworkDebugger> network();
    static bool setNetwork(std::shared_ptr<network_debugger::NetworkDebugger> network);
};

}  // namespace tovix
