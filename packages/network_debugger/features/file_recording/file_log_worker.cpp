/*
 * Queues captured records in memory and has a dedicated thread write them to disk, so callers
 * never wait for the file system. Batches and export requests travel to the writer as queued
 * calls, and its answers come back as messages handled on the worker's thread, so the queue and
 * counters need no lock. One batch is out at a time; its answer frees the slot for the next. A
 * disk failure pauses writing for a while, whereas a lost writer or folder lock ends it, and
 * records not written are counted. Starting must come first, since it creates the thread and the
 * timer that drains small queues.
 */
#include "network_debugger/features/file_recording/file_log_worker.h"

#include "network_debugger/features/file_recording/network_log_store.h"

#include "core/async/async.h"
#include "core/async/completer.h"
#include "core/services/logging/log.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaMethod>
#include <QThread>
#include <QTimer>

#include <mutex>
#include <set>

#if defined(_WIN32)
#include <io.h>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <sys/file.h>
#endif

namespace tovix::network_debugger {

namespace {

const QString kReady = QStringLiteral("ready");
const QString kUnavailable = QStringLiteral("worker unavailable");
const QString kBackoff = QStringLiteral("disk backoff");
const QString kBudget = QStringLiteral("storage budget exhausted");
// Least time between two log lines about records not written.
constexpr std::chrono::milliseconds kReportPause{60000};

// Folders for which a writer thread was started in this process.
std::mutex g_claimedMutex;
std::set<QString> g_claimed;

// Tries once without waiting: when another process holds the lock this returns false at once.
// Closing the file releases the lock, so the QFile must stay open as long as the folder is owned.
bool lockExclusively(QFile& file) {
#if defined(_WIN32)
    auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
    OVERLAPPED overlapped{};
    return LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &overlapped) != 0;
#else
    return ::flock(file.handle(), LOCK_EX | LOCK_NB) == 0;
#endif
}

}  // namespace

// The writer thread's side: owns the store and the folder's lock.
class FileLogWriter : public QObject {
public:
    FileLogWriter(QString directory, FileLogWorker* service, FileLogWorker::Options options)
        : directory_(std::move(directory)), service_(service), options_(std::move(options)), store_(directory_) {
        if (options_.writeRecord) store_.writeRecord = options_.writeRecord;
    }

    // Runs on the writer thread. The folder lock is taken before anything is written, and failing
    // to get it ends the thread.
    void open() {
        if (!QDir().mkpath(directory_)) return unavailable();
        lock_.setFileName(directory_ + QStringLiteral("/.writer.lock"));
        if (!lock_.open(QIODevice::WriteOnly | QIODevice::Append) || !lockExclusively(lock_)) return unavailable();
        clock_.start();
        // Sent before the first maintenance, so a slow cleanup does not use up the start timeout.
        send({FileLogWorker::Message::Kind::ready});
        maintain();
        // Created here and not in the constructor, because a QTimer must be started and stopped on
        // the thread it belongs to.
        maintenance_ = new QTimer(this);
        QObject::connect(maintenance_, &QTimer::timeout, this, [this] {
            if (!inBackoff()) maintain();
        });
        maintenance_->start(options_.maintenancePeriod);
    }

    // Counts the records that were not written. If the third of five throws, it is counted and the
    // last two are skipped while the pause lasts, giving 3 and the backoff status. A refused
    // record only sets the budget status, and the loop goes on.
    void write(const std::vector<Json>& batch) {
        qint64 count = 0;
        QString status = kReady;
        for (const auto& record : batch) {
            if (inBackoff()) {
                ++count;
                status = kBackoff;
                continue;
            }
            try {
                if (!record.is_object() || !store_.append(record, QDateTime::currentDateTime())) {
                    ++count;
                    status = kBudget;
                }
            } catch (...) {
                backOff();
                ++count;
                status = kBackoff;
            }
        }
        if (!inBackoff()) {
            try {
                store_.flush();
            } catch (...) {
                backOff();
                // After a failed flush none of the batch is taken as written. Assigning, not
                // adding, keeps records already refused from being counted twice.
                count = qint64(batch.size());
                status = kBackoff;
            }
        }
        // Sent whatever happened above, because the worker dispatches nothing more until this
        // answer clears its in-flight count.
        send({FileLogWorker::Message::Kind::written, status, count});
    }

    void exportArchive(int id, const QString& archivePath, const std::optional<QString>& password,
                       const std::optional<QString>& applicationLogFolder,
                       const std::vector<std::pair<QString, QString>>& extraFiles, qint64 workerDropped,
                       qint64 captureDropped, const QString& folderName) {
        try {
            NetworkLogStore::ExportOptions options;
            // With 3 events dropped by the worker and 2 by the capture side, the manifest says 5,
            // 3 and 2.
            options.manifest = Json{{"droppedEvents", workerDropped + captureDropped},
                                    {"workerDroppedEvents", workerDropped},
                                    {"captureDroppedEvents", captureDropped}};
            store_.exportArchive(archivePath, password, applicationLogFolder, folderName, extraFiles, options);
            send({FileLogWorker::Message::Kind::reply, {}, 0, id, true});
        } catch (...) {
            // Removes a half-written archive before the failure is reported. Only the flag false
            // is sent back, not the error itself.
            QFile::remove(archivePath);
            send({FileLogWorker::Message::Kind::reply, {}, 0, id, false});
        }
    }

    void shutdown() {
        lock_.close();
        QThread::currentThread()->quit();
    }

    // Runs on the writer thread as it ends.
    void stopTimers() {
        delete maintenance_;
        maintenance_ = nullptr;
        lock_.close();
    }

private:
    void unavailable() {
        lock_.close();
        send({FileLogWorker::Message::Kind::unavailable});
        QThread::currentThread()->quit();
    }

    void maintain() {
        try {
            store_.maintain(QDateTime::currentDateTime());
        } catch (...) {
            // A failed cleanup is treated like a failed write: writing pauses too, as both use the
            // same disk.
            backOff();
            send({FileLogWorker::Message::Kind::status, kBackoff});
        }
    }

    // The deadline is in milliseconds on `clock_`. With a backoff of 5000 ms, a failure at 10000
    // pauses until 15000, when writing is tried again. Taking the larger value means a new failure
    // can extend a pause but not shorten it.
    bool inBackoff() const { return clock_.isValid() && clock_.elapsed() < deadline_; }
    void backOff() { deadline_ = std::max(deadline_, clock_.elapsed() + qint64(options_.diskBackoff.count())); }

    // Hands the message to the worker's thread. The lambda holds the service pointer and a copy of
    // the message, so it does not touch the writer when it runs later.
    void send(FileLogWorker::Message message) {
        FileLogWorker* service = service_;
        QMetaObject::invokeMethod(
            service, [service, message] { service->onMessage(message); }, Qt::QueuedConnection);
    }

    QString directory_;
    FileLogWorker* service_;
    FileLogWorker::Options options_;
    NetworkLogStore store_;
    QFile lock_;
    QElapsedTimer clock_;
    qint64 deadline_ = 0;
    QTimer* maintenance_ = nullptr;
};

FileLogWorker::FileLogWorker(QString directory, Options options, QObject* parent)
    : QObject(parent), directory_(std::move(directory)), options_(std::move(options)) {}

// The order matters. Disconnecting first stops a late "gone" from reaching a half-destroyed
// worker, and the writer may be deleted only after its thread has ended, since that thread still
// calls into it while finishing. Waiting exports are then failed so that their coroutines do not
// hang.
FileLogWorker::~FileLogWorker() {
    if (thread_) {
        QObject::disconnect(thread_, nullptr, this, nullptr);
        thread_->quit();
        thread_->wait();
    }
    writer_.reset();
    for (auto& [id, completer] : pending_) {
        completer->completeError(std::make_exception_ptr(StateError("Network log worker unavailable")));
    }
    if (started_) started_->complete();
}

// Estimates the compact JSON size without building the whole text, counting a separator after
// every item. {"a":1} gives 2 + 3 + 1 + 2 = 8 against 7 real bytes. Invalid UTF-8 is replaced
// instead of throwing.
qint64 FileLogWorker::encodedSize(const Json& value) {
    if (value.is_object()) {
        qint64 size = 2;
        for (auto it = value.begin(); it != value.end(); ++it) {
            size += qint64(Json(it.key()).dump(-1, ' ', false, Json::error_handler_t::replace).size()) +
                    encodedSize(it.value()) + 2;
        }
        return size;
    }
    if (value.is_array()) {
        qint64 size = 2;
        for (const auto& item : value) size += encodedSize(item) + 1;
        return size;
    }
    return qint64(value.dump(-1, ' ', false, Json::error_handler_t::replace).size());
}

// Repeated calls share one completer, so the thread is started once and all callers wait for the
// same result. An unavailable writer also completes it normally; callers learn of that from the
// status.
QCoro::Task<void> FileLogWorker::start() {
    if (!started_) {
        started_ = std::make_shared<async::Completer<void>>();
        runStart();
    }
    // The local copy keeps the completer alive if the worker is destroyed during the wait.
    auto started = started_;
    co_await started->wait();
}

void FileLogWorker::runStart() {
    // Different spellings of one folder must give one claim: logs and logs/../logs both become the
    // same absolute path.
    const QString normalised = directory_.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(directory_).absoluteFilePath());
    bool claimed = false;
    if (!normalised.isEmpty()) {
        std::lock_guard lock(g_claimedMutex);
        // The insert is test and claim in one step under the mutex. Claims are not given back, so
        // a second worker for this folder stays unavailable for the life of the process.
        claimed = g_claimed.insert(normalised).second;
    }
    if (!claimed) {
        publishStatus(kUnavailable);
        startFinished_ = true;
        started_->complete();
        return;
    }
    thread_ = new QThread(this);
    thread_->setObjectName(QStringLiteral("network log writer"));
    writer_ = std::make_unique<FileLogWriter>(directory_, this, options_);
    writer_->moveToThread(thread_);
    FileLogWriter* writer = writer_.get();
    // Without a context object the lambda runs directly on the finishing thread, where the timer
    // has to be deleted. The next connection has one, so its message arrives on the worker's
    // thread.
    QObject::connect(thread_, &QThread::finished, [writer] { writer->stopTimers(); });
    QObject::connect(thread_, &QThread::finished, this, [this] { onMessage({Message::Kind::gone}); });
    thread_->start();
    QMetaObject::invokeMethod(
        writer, [writer] { writer->open(); }, Qt::QueuedConnection);
    QTimer::singleShot(options_.startTimeout, this, [this] {
        if (startFinished_) return;
        // No ready signal in time: give the thread up.
        thread_->quit();
        ready_ = false;
        publishStatus(kUnavailable);
        finishStart();
    });
}

// Reached by the ready signal, the timeout or the loss of the writer, whichever comes first. The
// guard keeps later ones from creating a second dispatch timer.
void FileLogWorker::finishStart() {
    if (startFinished_) return;
    startFinished_ = true;
    dispatchTimer_ = new QTimer(this);
    QObject::connect(dispatchTimer_, &QTimer::timeout, this, [this] { dispatch(); });
    dispatchTimer_->start(options_.dispatchPeriod);
    // A "gone" can arrive for a worker that was never started: there is nobody to tell then.
    if (started_ && !started_->isCompleted()) started_->complete();
}

void FileLogWorker::reportStatus(const QString& status) {
    if (status == QLatin1String("starting")) return;
    if (status == kReady) {
        if (reportedStatus_ == kBackoff) Log::i(QStringLiteral("network log: traffic is written to ") + directory_ + QStringLiteral(" again"));
        reportedStatus_ = kReady;
        return;
    }
    // A writer gone or a disk failing is said at once; refused records at most once a pause, as
    // an oversized answer now and then would otherwise put a line in the log for every batch.
    const bool due = !reportedAt_.isValid() || reportedAt_.elapsed() >= kReportPause.count();
    // An invalid timer means nothing was logged yet, so the first report always passes. If the
    // budget status comes, clears and returns after 30 s, the second is silent; after 60 s it is
    // logged again.
    if (status == kUnavailable || (status == kBackoff && reportedStatus_ != kBackoff) || due) {
        Log::w(QStringLiteral("network log: traffic is not written to ") + (directory_.isEmpty() ? QStringLiteral("disk") : directory_) +
               QStringLiteral(": ") + status + QStringLiteral(" (%1 records left out so far)").arg(droppedEvents_));
        reportedAt_.start();
    }
    reportedStatus_ = status;
}

// Also called with an unchanged status to tell listeners that the dropped count rose. Several
// calls before the event loop runs give one `changed` signal, and none is queued when nobody
// listens.
void FileLogWorker::publishStatus(const QString& status) {
    if (status != status_) reportStatus(status);
    status_ = status;
    if (notificationPending_ || !isSignalConnected(QMetaMethod::fromSignal(&FileLogWorker::changed))) return;
    notificationPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before emitting, so a change made by a listener can schedule the next
            // notification.
            notificationPending_ = false;
            if (isSignalConnected(QMetaMethod::fromSignal(&FileLogWorker::changed))) Q_EMIT changed();
        },
        Qt::QueuedConnection);
}

qint64 FileLogWorker::queuedBytes() const {
    qint64 total = 0;
    for (const auto& [record, size] : queue_) total += size;
    return total;
}

void FileLogWorker::add(Json record) {
    try {
        if (status_ == kUnavailable) {
            ++droppedEvents_;
            publishStatus(status_);
            return;
        }
        // Charges every queued or in-flight record at the largest record size, so the bound is
        // really a number of records. If the limits allow 100, the 101st forces a drop.
        if ((qint64(queue_.size()) + inFlight_ + 1) * maxRecordBytes > maxQueuedBytes) {
            // Picks the oldest record not marked as failed, so failures are kept longest. When all
            // queued records are failures, the new one is dropped instead; either way one drop is
            // counted.
            auto victim = std::find_if(queue_.begin(), queue_.end(), [](const auto& held) {
                const auto failed = held.first.find("failed");
                return !(failed != held.first.end() && failed->is_boolean() && failed->template get<bool>());
            });
            ++droppedEvents_;
            if (victim == queue_.end()) {
                publishStatus(status_);
                return;
            }
            queue_.erase(victim);
        }
        const qint64 size = encodedSize(record);
        queue_.emplace_back(std::move(record), size);
        // A full batch leaves at once; anything smaller waits for the dispatch timer.
        if (queuedBytes() >= batchBytes) dispatch();
    } catch (...) {
        ++droppedEvents_;
    }
}

void FileLogWorker::dispatch() {
    if (isGone() || inFlight_ != 0 || queue_.empty()) return;
    std::vector<Json> batch;
    qint64 sum = 0;
    // The size is checked before each take, so the last record may overshoot and one oversized
    // record still goes out. With a limit of 100 and three records of 60, the batch holds two.
    while (!queue_.empty() && sum < batchBytes) {
        sum += queue_.front().second;
        batch.push_back(std::move(queue_.front().first));
        queue_.pop_front();
    }
    inFlight_ = int(batch.size());
    FileLogWriter* writer = writer_.get();
    QMetaObject::invokeMethod(
        writer, [writer, batch = std::move(batch)] { writer->write(batch); },
        Qt::QueuedConnection);
}

// Polls until the queue is empty and the last batch is answered. It returns false on timeout, when
// the writer is gone, or when the worker is destroyed during a pause.
QCoro::Task<bool> FileLogWorker::flush() {
    QElapsedTimer clock;
    clock.start();
    QPointer<FileLogWorker> self(this);
    while (self && (!self->queue_.empty() || self->inFlight_ != 0)) {
        self->dispatch();
        // The limit itself already counts as too late: with 2000 ms, 1999999 µs goes on and
        // 2000000 µs stops.
        if (clock.nsecsElapsed() / 1000 > qint64(options_.flushLimit.count()) * 1000 - 1 || self->isGone()) co_return false;
        co_await async::delay(options_.flushPoll);
    }
    co_return bool(self);
}

QCoro::Task<void> FileLogWorker::exportArchive(QString archivePath, std::optional<QString> password,
                                               std::optional<QString> applicationLogFolder,
                                               std::vector<std::pair<QString, QString>> extraFiles,
                                               qint64 captureDroppedEvents, QString applicationLogFolderName) {
    QPointer<FileLogWorker> self(this);
    // Flushing first puts the records queued so far ahead of the export on the writer thread.
    if (!co_await flush()) throw StateError("Network log flush timed out");
    // An empty queue makes the flush succeed even without a writer, so this has to be checked
    // separately.
    if (!self || self->isGone()) throw StateError("Network log worker unavailable");
    const int id = ++lastRequestId_;
    auto completer = std::make_shared<async::Completer<bool>>();
    pending_[id] = completer;
    FileLogWriter* writer = writer_.get();
    // Read here because the counter belongs to this thread; the writer gets a copy.
    const qint64 workerDropped = droppedEvents_;
    QMetaObject::invokeMethod(
        writer,
        [=] {
            writer->exportArchive(id, archivePath, password, applicationLogFolder, extraFiles, workerDropped,
                                  captureDroppedEvents, applicationLogFolderName);
        },
        Qt::QueuedConnection);
    QTimer::singleShot(options_.exportTimeout, this, [completer] {
        completer->completeError(std::make_exception_ptr(TimeoutError("Network log export timed out")));
    });
    bool result = false;
    auto replied = completer->wait();
    try {
        result = co_await replied;
    } catch (...) {
        // With the id removed, a reply that arrives after the timeout finds no entry and is
        // ignored.
        if (self) self->pending_.erase(id);
        throw;
    }
    if (self) self->pending_.erase(id);
    if (!result) throw StateError("Network log export failed");
}

void FileLogWorker::onMessage(const Message& message) {
    switch (message.kind) {
    case Message::Kind::ready:
        // A ready signal after the start timeout must not revive a worker whose thread was already
        // told to quit.
        if (startFinished_ && !ready_ && status_ == kUnavailable) return;  // given up already
        ready_ = true;
        publishStatus(kReady);
        finishStart();
        return;
    case Message::Kind::status:
        publishStatus(message.text);
        return;
    case Message::Kind::written:
        inFlight_ = 0;
        droppedEvents_ += message.count;
        publishStatus(message.text);
        if (queuedBytes() >= batchBytes) dispatch();
        return;
    case Message::Kind::reply:
        if (auto it = pending_.find(message.id); it != pending_.end()) {
            auto completer = it->second;
            pending_.erase(it);
            completer->complete(message.result);
        }
        return;
    case Message::Kind::unavailable:
    case Message::Kind::gone:
        break;
    }
    // Everything not confirmed is lost: 4 in flight and 6 queued add 10. A writer that reports
    // itself unavailable is followed by "gone" when its thread ends; both counts are zero by then,
    // so nothing is added twice.
    droppedEvents_ += inFlight_ + qint64(queue_.size());
    queue_.clear();
    inFlight_ = 0;
    ready_ = false;
    publishStatus(kUnavailable);
    // Moved out first, so a waiter that resumes and erases its id does not change the map being
    // walked.
    auto pending = std::move(pending_);
    pending_.clear();
    for (auto& [id, completer] : pending) {
        completer->completeError(std::make_exception_ptr(StateError("Network log worker unavailable")));
    }
    // Lets a start still waiting end when the writer failed before it was ready.
    finishStart();
}

}  // namespace tovix::network_debugger
