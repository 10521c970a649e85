#include "core/services/logging/application_log.h"

#include "core/async/completer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTimer>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

#if defined(_WIN32)
#include <io.h>
#define TOVIX_ISATTY _isatty
#define TOVIX_FILENO _fileno
#else
#include <unistd.h>
#define TOVIX_ISATTY isatty
#define TOVIX_FILENO fileno
#endif

Q_LOGGING_CATEGORY(tovixConsole, "Tovix")

namespace tovix {

namespace {

const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");

const char* colourOf(LogLevel level) {
    switch (level) {
    case LogLevel::debug: return "\x1b[36m";
    case LogLevel::info: return "\x1b[32m";
    case LogLevel::warning: return "\x1b[33m";
    case LogLevel::error: return "\x1b[31m";
    }
    return "";
}

void toDeveloperConsole(LogLevel level, const QString& block) {
    static const bool coloured = TOVIX_ISATTY(TOVIX_FILENO(stderr)) != 0;
    const QString text = coloured ? QString::fromLatin1(colourOf(level)) + block + QStringLiteral("\x1b[0m") : block;
    switch (level) {
    case LogLevel::debug: qCDebug(tovixConsole).noquote() << text; break;
    case LogLevel::info: qCInfo(tovixConsole).noquote() << text; break;
    case LogLevel::warning: qCWarning(tovixConsole).noquote() << text; break;
    case LogLevel::error: qCCritical(tovixConsole).noquote() << text; break;
    }
}

// Lines for the debug console about the log itself.
void debugConsole(const QString& text) { qCDebug(tovixConsole).noquote() << text; }

}  // namespace

QDateTime applicationLogClock() { return QDateTime::currentDateTime(); }

struct ApplicationLog::State {
    struct Command {
        std::optional<ConsoleLogEntry> console;           // a console block, when the entry has one
        QByteArray fileText;                              // the file entry; empty for console-only entries
        std::shared_ptr<async::Completer<void>> flushed;  // a flush request
        bool quietFailure = false;                        // a failed write leaves no message (the session header)
    };

    Options options;
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::deque<Command> queue;
    bool stopping = false;
    bool fileOff = false;  // set-up failed: file logging is off for this run
    QString filePath;
    std::deque<ConsoleLogEntry> history;
    qint64 dropped = 0;
    std::thread thread;

    QDateTime now() const { return options.now ? options.now() : applicationLogClock(); }

    void push(Command command) {
        {
            std::lock_guard lock(mutex);
            if (stopping) return;
            if (queue.size() >= std::size_t(queueLimit) && !command.flushed) {
                if (dropped++ == 0) std::fprintf(stderr, "Log queue full: entries are dropped\n");
                return;
            }
            queue.push_back(std::move(command));
        }
        wake.notify_one();
    }

    void run() {
        QFile file;
        const bool sink = setUp(file);
        for (;;) {
            std::deque<Command> batch;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return stopping || !queue.empty(); });
                if (queue.empty() && stopping) break;
                batch.swap(queue);
            }
            bool wrote = false;
            for (auto& command : batch) {
                if (command.console) {
                    if (options.console) toDeveloperConsole(command.console->level, command.console->text);
                    std::lock_guard lock(mutex);
                    history.push_back(*command.console);
                    while (history.size() > std::size_t(historyLimit)) history.pop_front();
                }
                if (sink && !command.fileText.isEmpty()) {
                    if (options.beforeFileWrite) options.beforeFileWrite();
                    if (file.write(command.fileText) != command.fileText.size()) {
                        if (!command.quietFailure) debugConsole(QStringLiteral("Error writing to log file: ") + file.errorString());
                        file.unsetError();
                    }
                    wrote = true;
                }
                if (command.flushed) {
                    if (sink) file.flush();
                    wrote = false;
                    command.flushed->complete();
                }
            }
            // Hand every batch to the system at once: a crash then loses nothing already logged.
            if (sink && wrote) file.flush();
        }
        if (sink) file.close();
    }

    bool setUp(QFile& file) {
        const auto fail = [&](const QString& why) {
            debugConsole(QStringLiteral("Error setting up file logging: ") + why);
            std::lock_guard lock(mutex);
            fileOff = true;
            return false;
        };
        if (options.documentsFolder.isEmpty()) return fail(QStringLiteral("no Documents folder"));
        const QString folder = options.documentsFolder + QStringLiteral("/tovix_logs");
        if (!QDir().mkpath(folder)) return fail(QStringLiteral("cannot create ") + folder);
        const QString path = folder + QStringLiteral("/tovix_log_") + now().date().toString(QStringLiteral("yyyy-MM-dd")) +
                             QStringLiteral(".txt");
        file.setFileName(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return fail(file.errorString());
        {
            std::lock_guard lock(mutex);
            filePath = path;
        }
        cleanOldLogs(folder);
        return true;
    }

    void cleanOldLogs(const QString& folder) const {
        const QDateTime present = now();
        const auto entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
        for (const QFileInfo& entry : entries) {
            const QDateTime modified = entry.lastModified();
            if (!modified.isValid()) {
                debugConsole(QStringLiteral("Error cleaning old logs: no time for ") + entry.filePath());
                return;
            }
            const qint64 days = modified.secsTo(present) / 86400;  // whole days, rounded down
            if (days > 5 && !QFile::remove(entry.filePath())) {
                debugConsole(QStringLiteral("Error cleaning old logs: cannot delete ") + entry.filePath());
                return;
            }
        }
    }
};

ApplicationLog::ApplicationLog(Options options) : state_(std::make_shared<State>()) {
    state_->options = std::move(options);
    state_->thread = std::thread([state = state_.get()] { state->run(); });
}

ApplicationLog::~ApplicationLog() {
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    state_->wake.notify_one();
    if (state_->thread.joinable()) state_->thread.join();
}

QString ApplicationLog::levelName(LogLevel level) {
    switch (level) {
    case LogLevel::debug: return QStringLiteral("DEBUG");
    case LogLevel::info: return QStringLiteral("INFO");
    case LogLevel::warning: return QStringLiteral("WARNING");
    case LogLevel::error: return QStringLiteral("ERROR");
    }
    return {};
}

void ApplicationLog::write(LogLevel level, const QString& message, const QString& errorText, const QString& stackTrace) {
    try {
        const QDateTime time = state_->now();
        const QString head = QStringLiteral("[") + time.toString(kTimeFormat) + QStringLiteral("] [") + levelName(level) +
                             QStringLiteral("] ") + message;
        QString block = head;
        if (!errorText.isEmpty()) block += QStringLiteral("\nError: ") + errorText;
        if (!stackTrace.isEmpty()) block += QStringLiteral("\nStackTrace: ") + stackTrace;
        State::Command command;
        command.console = ConsoleLogEntry{time, level, block};
        if (level != LogLevel::debug) command.fileText = (block + QStringLiteral("\n\n")).toUtf8();
        state_->push(std::move(command));
    } catch (...) {
    }
}

void ApplicationLog::writeSessionHeader(const QString& version, const QString& build, const QString& osVersion,
                                        const QString& deviceName) {
    try {
        const QString time = QStringLiteral("[") + state_->now().toString(kTimeFormat) + QStringLiteral("] [INFO] ");
        const QString text = QStringLiteral("\n") + time + QStringLiteral("========== SESSION START ==========\n") + time +
                             QStringLiteral("version=") + version + QStringLiteral(" build=") + build +
                             QStringLiteral(" os=") + osVersion + QStringLiteral(" device=") + deviceName +
                             QStringLiteral("\n\n");
        State::Command command;
        command.fileText = text.toUtf8();
        command.quietFailure = true;
        state_->push(std::move(command));
    } catch (...) {
    }
}

QCoro::Task<void> ApplicationLog::flush(std::chrono::milliseconds limit) {
    {
        std::lock_guard lock(state_->mutex);
        if (state_->fileOff || state_->stopping) co_return;
    }
    co_await drain(limit);
}

QCoro::Task<void> ApplicationLog::drain(std::chrono::milliseconds limit) {
    {
        std::lock_guard lock(state_->mutex);
        if (state_->stopping) co_return;
    }
    auto flushed = std::make_shared<async::Completer<void>>();
    State::Command command;
    command.flushed = flushed;
    state_->push(std::move(command));
    QTimer::singleShot(limit, [flushed] { flushed->complete(); });
    co_await flushed->wait();
}

QString ApplicationLog::logFilePath() const {
    std::lock_guard lock(state_->mutex);
    return state_->filePath;
}

QList<ConsoleLogEntry> ApplicationLog::history() const {
    std::lock_guard lock(state_->mutex);
    return QList<ConsoleLogEntry>(state_->history.begin(), state_->history.end());
}

}  // namespace tovix
