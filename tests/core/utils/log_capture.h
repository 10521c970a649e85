/*
 * Replaces the process-wide Qt message handler with one that appends to a static list, and
 * restores the previous handler on destruction. The list is shared by every instance and emptied
 * by each constructor, so captures should not overlap.
 */
#pragma once

// Collects the application log's console lines while it lives.

#include "core/debugging/log.h"

#include <QMutex>
#include <QStringList>
#include <QtGlobal>

namespace tovix::test {

class LogCapture {
public:
    LogCapture() {
        Log::initLogger();
        {
            // The mutex is not recursive; the inner scope frees it before the handler, which locks
            // it too, goes in.
            QMutexLocker lock(&mutex());
            lines().clear();
        }
        previous_ = qInstallMessageHandler(&LogCapture::handler);
    }
    ~LogCapture() { qInstallMessageHandler(previous_); }

    QStringList all() const {
        QMutexLocker lock(&mutex());
        return lines();
    }
    // Lines that start with "[LEVEL] message".
    qsizetype count(const QString& level, const QString& message) const {
        const QString head = QLatin1Char('[') + level + QStringLiteral("] ") + message;
        qsizetype n = 0;
        for (const auto& line : all()) {
            // For "x" at ERROR, "[ERROR] x" and "[ERROR] x" plus further lines count; "[ERROR] xy"
            // does not.
            if (line == head || line.startsWith(head + QLatin1Char('\n'))) ++n;
        }
        return n;
    }

private:
    static void handler(QtMsgType, const QMessageLogContext&, const QString& message) {
        QMutexLocker lock(&mutex());
        lines().append(message);
    }
    static QMutex& mutex() {
        static QMutex m;
        return m;
    }
    static QStringList& lines() {
        static QStringList l;
        return l;
    }
    QtMessageHandler previous_ = nullptr;
};

}  // namespace tovix::test
