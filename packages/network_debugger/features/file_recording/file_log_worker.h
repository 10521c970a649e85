#pragma once

// Records captured traffic to files without ever blocking or failing the caller. The UI side
// keeps a small bounded queue and sends batches to a writer thread, the only writer of the
// traffic folder, which answers each batch with the number of records it could not store.

#include "core/value/value.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

class QThread;
class QTimer;

namespace tovix::async {
template <class T>
class Completer;
}

namespace tovix::network_debugger {

class FileLogWriter;

// The worker or its thread is in a state that does not allow the operation.
class StateError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

class TimeoutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class FileLogWorker : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 maxRecordBytes = 24576;
    static constexpr qint64 maxQueuedBytes = 1048576;
    static constexpr qint64 batchBytes = 65536;

    struct Options {
        std::chrono::milliseconds startTimeout{2000};
        std::chrono::milliseconds dispatchPeriod{1000};
        std::chrono::milliseconds flushLimit{2000};
        std::chrono::milliseconds flushPoll{10};
        std::chrono::milliseconds exportTimeout{600000};
        std::chrono::milliseconds maintenancePeriod{60000};
        std::chrono::milliseconds diskBackoff{5000};
        // Replaces the store's append-to-file step (tests use it to stand for a failing disk).
        std::function<void(const QString& path, const QByteArray& bytes)> writeRecord;
    };

    explicit FileLogWorker(QString directory, QObject* parent = nullptr) : FileLogWorker(std::move(directory), Options{}, parent) {}
    FileLogWorker(QString directory, Options options, QObject* parent = nullptr);
    ~FileLogWorker() override;

    // Starts the writer thread once; every call waits for the first. Never fails.
    QCoro::Task<void> start();
    // Takes one record; never blocks and never throws.
    void add(Json record);
    // True when nothing is held any more; false when the flush limit passed first or the
    // writer is gone while records are held.
    QCoro::Task<bool> flush();
    // Builds the diagnostic archive on the writer thread.
    QCoro::Task<void> exportArchive(QString archivePath, std::optional<QString> password,
                                    std::optional<QString> applicationLogFolder,
                                    std::vector<std::pair<QString, QString>> extraFiles, qint64 captureDroppedEvents,
                                    QString applicationLogFolderName = QStringLiteral("tovix_logs"));

    const QString& directory() const { return directory_; }
    const QString& status() const { return status_; }
    qint64 droppedEvents() const { return droppedEvents_; }
    int queuedCount() const { return int(queue_.size()); }
    int inFlightCount() const { return inFlight_; }

    // An estimate of the record's JSON length in bytes, without encoding it.
    static qint64 encodedSize(const Json& value);

    // What the writer thread reports back.
    struct Message {
        enum class Kind { ready,
                          unavailable,
                          status,
                          written,
                          reply,
                          gone };
        Kind kind = Kind::gone;
        QString text;
        qint64 count = 0;
        int id = 0;
        bool result = false;
    };
    // Handles one report; public so that the reply handling can be driven directly.
    void onMessage(const Message& message);

Q_SIGNALS:
    void changed();

private:
    void runStart();
    void finishStart();
    void dispatch();
    void publishStatus(const QString& status);
    void reportStatus(const QString& status);
    bool isGone() const { return !ready_; }
    qint64 queuedBytes() const;

    QString directory_;
    Options options_;
    std::deque<std::pair<Json, qint64>> queue_;  // records with their estimated sizes
    std::map<int, std::shared_ptr<async::Completer<bool>>> pending_;
    QThread* thread_ = nullptr;
    std::unique_ptr<FileLogWriter> writer_;
    bool ready_ = false;  // the writer thread is ready and not gone
    int inFlight_ = 0;
    int lastRequestId_ = 0;
    qint64 droppedEvents_ = 0;
    QString status_ = QStringLiteral("starting");
    std::shared_ptr<async::Completer<void>> started_;
    QTimer* dispatchTimer_ = nullptr;
    bool notificationPending_ = false;
    bool startFinished_ = false;
    // The last status the log was told about, and when: the log says why records are not
    // written, and that they are again, without a line for every batch.
    QString reportedStatus_ = QStringLiteral("ready");
    QElapsedTimer reportedAt_;
};

}  // namespace tovix::network_debugger
