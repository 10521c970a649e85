#pragma once

// The HTTP calls and websocket connections of the running session: a bounded in-memory list for
// the traffic viewer, and every traffic record handed to the file worker. Runs on the thread
// that owns it (the UI thread); it never throws on the traffic path.

#include "network_debugger/features/capture/domain/network_debugger_config.h"

#include "core/services/logging/network_log_sanitizer.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <atomic>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tovix::network_debugger {

class FileLogWorker;

// A record in the list; never changed once stored, so readers keep it without copying.
using NetworkLogRecord = std::shared_ptr<const Json>;

// The HTTP calls of one session that are recorded and not yet finished.
struct NetworkLogInFlight {
    std::atomic<int> count{0};
};

// The handle of one recorded HTTP attempt. One that goes away unfinished (its request was
// dropped on a path that never reported the answer) gives its place among the calls in flight
// back, so such calls never use up the limit and stop the recording.
struct NetworkLogCall {
    quint64 generation = 0;
    Json record;  // the start record
    QElapsedTimer stopwatch;
    bool dropped = false;
    bool finished = false;
    // When the answer came, if its record is finished later (its body read off the UI thread):
    // the record's time and duration are the answer's, not those of the reading.
    std::optional<qint64> arrivedMicros;
    QDateTime arrivedAt;
    std::shared_ptr<NetworkLogInFlight> inFlight;  // none for a dropped call

    NetworkLogCall() = default;
    NetworkLogCall(const NetworkLogCall&) = delete;
    NetworkLogCall& operator=(const NetworkLogCall&) = delete;
    ~NetworkLogCall() { leaveInFlight(); }
    // Gives the place back once; the handle may go on another thread than the service's.
    void leaveInFlight() {
        if (auto held = std::exchange(inFlight, nullptr)) held->count.fetch_sub(1);
    }
    void markArrived() {
        if (arrivedMicros) return;
        arrivedMicros = stopwatch.isValid() ? stopwatch.nsecsElapsed() / 1000 : 0;
        arrivedAt = QDateTime::currentDateTime();
    }
};

class NetworkLogService : public QObject {
    Q_OBJECT
public:
    // The worker receives every record; it is not owned.
    explicit NetworkLogService(FileLogWorker* worker, QObject* parent = nullptr);

    std::shared_ptr<NetworkLogCall> begin(const QString& method, const QUrl& url, const Json& headers = Json::object(),
                                          const CaptureValue& body = Json(), std::optional<QString> requestId = {},
                                          int attempt = 1);
    void finish(const std::shared_ptr<NetworkLogCall>& call, std::optional<int> status = {}, const Json& headers = Json(),
                const CaptureValue& body = Json(), std::exception_ptr error = {});
    void webSocketEvent(const CaptureValue& body, std::optional<int> closeCode, const QString& connectionId,
                        qint64 elapsedMicros, std::exception_ptr error, const QString& event, int sequence,
                        const QUrl& url);

    void countFiltered();
    void clearRequests();
    void resetSession();

    QList<NetworkLogRecord> requests() const;
    qint64 droppedCount() const { return droppedCount_; }
    qint64 evictedCount() const { return evictedCount_; }
    qint64 filteredCount() const { return filteredCount_; }
    int activeCount() const { return inFlight_->count.load(); }
    const QString& sessionId() const { return sessionId_; }
    const NetworkDebuggerConfig& config() const { return config_; }
    FileLogWorker* worker() const { return worker_; }

    // ISO 8601 text of a time in UTC with milliseconds and "Z".
    static QString isoUtc(const QDateTime& time);

Q_SIGNALS:
    // At most one per turn of the event loop, and only while someone listens.
    void changed();

private:
    void remember(Json record, bool websocket);
    void enforceLimits();
    void notify();
    void toWorker(const Json& record);

    const NetworkDebuggerConfig config_;
    FileLogWorker* worker_;
    std::vector<NetworkLogRecord> entries_;
    std::vector<qint64> sizes_;
    qint64 totalBytes_ = 0;
    quint64 generation_ = 0;
    std::shared_ptr<NetworkLogInFlight> inFlight_ = std::make_shared<NetworkLogInFlight>();
    bool limitReported_ = false;  // the log says once why calls are no longer recorded
    qint64 droppedCount_ = 0;
    qint64 evictedCount_ = 0;
    qint64 filteredCount_ = 0;
    QString sessionId_;
    bool notificationPending_ = false;
};

// The program's one traffic capture; `start` starts its file worker.
class NetworkDebugger : public NetworkLogService {
    Q_OBJECT
public:
    using NetworkLogService::NetworkLogService;
    QCoro::Task<void> start();
};

}  // namespace tovix::network_debugger
