#pragma once

// Collects what the application log writes to the console while it is alive, so a test can
// check that a failure was logged.

#include "core/debugging/log.h"

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace tovix::test {

class LogCapture {
public:
    LogCapture() {
        Log::initLogger();
        current() = this;
        previous_ = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() {
        qInstallMessageHandler(previous_);
        current() = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines() const {
        QMutexLocker lock(&mutex_);
        return lines_;
    }
    bool contains(const QString& text) const {
        QMutexLocker lock(&mutex_);
        for (const QString& line : lines_) {
            if (line.contains(text)) return true;
        }
        return false;
    }
    int count(const QString& text) const {
        QMutexLocker lock(&mutex_);
        int n = 0;
        for (const QString& line : lines_) n += line.contains(text) ? 1 : 0;
        return n;
    }

private:
    static LogCapture*& current() {
        static LogCapture* capture = nullptr;
        return capture;
    }
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message) {
        if (LogCapture* c = current()) {
            QMutexLocker lock(&c->mutex_);
            c->lines_.append(message);
        }
    }

    mutable QMutex mutex_;
    QStringList lines_;
    QtMessageHandler previous_ = nullptr;
};

}  // namespace tovix::test
