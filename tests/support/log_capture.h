#pragma once

// Collects what the application log writes to the console while it lives, so a test can check
// that something was (or was not) logged. Reading waits for the log's writer thread first.

#include "coro_test.h"
#include "core/services/logging/log.h"

#include <QMutex>
#include <QRegularExpression>
#include <QStringList>
#include <QtGlobal>

namespace tovix::test {

class LogCapture {
public:
    LogCapture() {
        Log::initLogger();
        runTask(Log::drain());  // what earlier tests logged stays out
        {
            QMutexLocker lock(&mutex());
            lines_().clear();
        }
        previous_ = qInstallMessageHandler(&LogCapture::handler);
    }
    ~LogCapture() { qInstallMessageHandler(previous_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Every block as "[LEVEL] message" followed by its error and stack lines.
    QStringList all() const {
        runTask(Log::drain());
        QMutexLocker lock(&mutex());
        return lines_();
    }
    QStringList lines() const { return all(); }

    // Blocks that start with "[LEVEL] message".
    qsizetype count(const QString& level, const QString& message) const {
        const QString head = QLatin1Char('[') + level + QStringLiteral("] ") + message;
        qsizetype n = 0;
        for (const auto& line : all()) {
            if (line == head || line.startsWith(head + QLatin1Char('\n'))) ++n;
        }
        return n;
    }
    // Blocks that contain `text` anywhere.
    int count(const QString& text) const {
        int n = 0;
        for (const auto& line : all()) n += line.contains(text) ? 1 : 0;
        return n;
    }
    bool contains(const QString& text) const { return count(text) > 0; }

private:
    static void handler(QtMsgType, const QMessageLogContext&, const QString& message) {
        static const QRegularExpression decoration(QStringLiteral("^(\\x1b\\[[0-9;]*m)?\\[[0-9: .-]+\\] |\\x1b\\[0m$"));
        QString block = message;
        block.remove(decoration);
        block.remove(decoration);
        QMutexLocker lock(&mutex());
        lines_().append(block);
    }
    static QMutex& mutex() {
        static QMutex m;
        return m;
    }
    static QStringList& lines_() {
        static QStringList l;
        return l;
    }
    QtMessageHandler previous_ = nullptr;
};

}  // namespace tovix::test
