#pragma once

// The instance behind Log: a console block and a day-file entry for every call, written by one
// writer thread in call order. Callers only format the entry and queue it.

#include <QDateTime>
#include <QList>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

namespace tovix {

enum class LogLevel { debug,
                      info,
                      warning,
                      error };

// One console block as the debug menu's log viewer shows it.
struct ConsoleLogEntry {
    QDateTime time;
    LogLevel level = LogLevel::info;
    QString text;
};

// The clock the log stamps its lines and names its files by: the machine's. Whatever is named
// after the log (the support archive) takes it too, so a name matches the lines inside it before
// and after the company's zone is known.
QDateTime applicationLogClock();

class ApplicationLog {
public:
    struct Options {
        // The Documents folder; empty means none (console only).
        QString documentsFolder;
        // The present local time; applicationLogClock when not set.
        std::function<QDateTime()> now;
        // Whether blocks also go to the developer console (tests keep it quiet).
        bool console = true;
        // Called by the writer before each file write (tests stand for a stalled disk with it).
        std::function<void()> beforeFileWrite;
    };

    static constexpr int historyLimit = 1000;
    static constexpr int queueLimit = 10000;

    explicit ApplicationLog(Options options);
    ~ApplicationLog();  // writes what is queued, then stops the writer
    ApplicationLog(const ApplicationLog&) = delete;
    ApplicationLog& operator=(const ApplicationLog&) = delete;

    // `errorText` is already the safe error text.
    void write(LogLevel level, const QString& message, const QString& errorText, const QString& stackTrace);
    void writeSessionHeader(const QString& version, const QString& build, const QString& osVersion,
                            const QString& deviceName);
    // Waits until every entry queued so far is handed to the file, at most `limit`.
    QCoro::Task<void> flush(std::chrono::milliseconds limit = std::chrono::seconds(2));
    // Waits until every entry queued so far reached the console and the file, also when file
    // logging is off, at most `limit`.
    QCoro::Task<void> drain(std::chrono::milliseconds limit = std::chrono::seconds(2));

    // The day file ("" until set-up has chosen it, and for a run without file logging).
    QString logFilePath() const;
    QList<ConsoleLogEntry> history() const;

    static QString levelName(LogLevel level);

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace tovix
