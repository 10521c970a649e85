#pragma once

// The application log: console and one text file a day. Callable from any thread; never throws
// and never blocks the caller on disk.

#include <QString>

#include <QCoroTask>

#include <exception>
#include <optional>

namespace tovix {

// The error part of a log entry: an exception (its safe text is logged, never the raw object)
// or a text that is already safe.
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
};

class Log {
public:
    // Creates the process-wide instance; until then every call but this one does nothing.
    static void initLogger();

    static void d(const QString& message);
    static void i(const QString& message, const LogError& error = {}, const QString& stackTrace = {});
    static void w(const QString& message, const LogError& error = {}, const QString& stackTrace = {});
    static void e(const QString& message, const LogError& error = {}, const QString& stackTrace = {});

    static void logSessionStart(const QString& version, const QString& build, const QString& osVersion,
                                const QString& deviceName);

    // Waits until the day file is flushed, at most 2 seconds; never fails.
    static QCoro::Task<void> flushApplicationLogs();
};

}  // namespace tovix
