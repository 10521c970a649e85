/*
 * Keeps the session's traffic in entries_, with the size of each entry at the same index in sizes_
 * and their sum in totalBytes_; the three must change together. begin() appends a start record,
 * finish() puts the completed record in its place, and webSocketEvent() merges each event into the
 * single entry of its connection. The file worker gets the separate records instead, never the
 * merged entry. After a change enforceLimits() evicts the oldest data and notify() queues one
 * signal. Open calls are checked against the session id and generation_ when they finish, as the
 * list may have been cleared or the session replaced meanwhile.
 */
#include "network_debugger/features/capture/data/network_log_service.h"

#include "network_debugger/features/file_recording/file_log_worker.h"
#include "network_debugger/features/file_recording/network_log_store.h"

#include "core/network/http/http_types.h"
#include "core/services/logging/log.h"

#include <QDateTime>
#include <QMetaMethod>
#include <QUuid>

namespace tovix::network_debugger {

namespace {

std::string newUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); }

// The length of the compact JSON text, used as the measure for the byte limit. Invalid UTF-8 is
// replaced, because dump() would otherwise throw.
qint64 byteSize(const Json& record) { return qint64(record.dump(-1, ' ', false, Json::error_handler_t::replace).size()); }

// An exception_ptr can only be examined by rethrowing it. Null and exceptions of other types count
// as not cancelled.
bool isCancel(const std::exception_ptr& error) {
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const net::HttpError& e) {
        return e.type == net::HttpErrorType::Cancel;
    } catch (...) {
    }
    return false;
}

// Other events still update their connection's entry, but are neither counted nor kept as
// messages.
bool isMessageEvent(const std::string& event) { return event == "sent" || event == "received"; }

// A writable copy of a stored record; the record itself is taken over when nobody else holds it.
// Stored records are made as non-const objects (shared as const), so taking one over is sound.
Json takeOrCopy(NetworkLogRecord& record) {
    if (record.use_count() == 1) {
        Json out = std::move(const_cast<Json&>(*record));
        // Leaves a null pointer in the caller's slot, so the caller must refill or erase that slot
        // before the list is read again.
        record.reset();
        return out;
    }
    return *record;
}

// A missing counter reads as 0, which lets the first event of a connection start from an empty
// object.
qint64 intOf(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_number_integer() ? it->get<qint64>() : 0;
}

}  // namespace

NetworkLogService::NetworkLogService(FileLogWorker* worker, QObject* parent)
    : QObject(parent), worker_(worker), sessionId_(QUuid::createUuid().toString(QUuid::WithoutBraces)) {
    if (worker_) QObject::connect(worker_, &FileLogWorker::changed, this, [this] { notify(); });
}

// Fixed width, so the texts sort in order of time. For example, 14:05 at UTC+2 ends in
// "T12:05:00.000Z".
QString NetworkLogService::isoUtc(const QDateTime& time) {
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QStringLiteral("Z");
}

// A failure in the worker stops here; the entry in memory stays and the traffic goes on.
void NetworkLogService::toWorker(const Json& record) {
    if (!worker_) return;
    try {
        worker_->add(record);
    } catch (...) {
    }
}

std::shared_ptr<NetworkLogCall> NetworkLogService::begin(const QString& method, const QUrl& url, const Json& headers,
                                                         const CaptureValue& body, std::optional<QString> requestId,
                                                         int attempt) {
    auto call = std::make_shared<NetworkLogCall>();
    // Only begin() raises this count, while handles may lower it from other threads. It can thus
    // only fall between this test and the increment below, and the limit holds.
    if (inFlight_->count.load() >= config_.activeLimit) {
        ++droppedCount_;
        // One warning for each stretch of dropped calls; the next recorded call ends the stretch.
        if (!limitReported_) {
            limitReported_ = true;
            Log::w(QStringLiteral("network log: %1 calls are in flight; further calls are not recorded until some finish")
                       .arg(config_.activeLimit));
        }
        call->dropped = true;
        // Makes finish() return at once for this handle. It holds no in-flight counter, so it
        // gives no place back either.
        call->finished = true;
        call->record = Json::object();
        return call;
    }
    if (limitReported_) {
        limitReported_ = false;
        Log::i(QStringLiteral("network log: calls are recorded again (%1 were left out)").arg(droppedCount_));
    }
    const QDateTime now = QDateTime::currentDateTime();
    call->stopwatch.start();
    Json record = Json::object();
    record["schemaVersion"] = 2;
    record["eventId"] = newUuid();
    record["sessionId"] = sessionId_.toStdString();
    record["requestId"] = requestId ? requestId->toStdString() : newUuid();
    record["attempt"] = attempt;
    // finish() copies the start record, so attemptId is the same in both records of an attempt,
    // while eventId is new in each.
    record["attemptId"] = newUuid();
    record["event"] = "request";
    record["transport"] = "http";
    record["startedAt"] = isoUtc(now).toStdString();
    // A method name of more than 16 characters is left out whole.
    record["method"] = method.size() <= 16 ? method.toStdString() : std::string("[omitted]");
    record["url"] = NetworkLogSanitizer::url(url).toStdString();
    record["requestHeaders"] = NetworkLogSanitizer::headers(headers.is_null() ? Json::object() : headers);
    record["requestBody"] = NetworkLogSanitizer::snapshot(body);
    call->generation = generation_;
    call->record = record;
    // Set after the record is built, so an exception above takes up no place. From here on the
    // handle's destructor returns the place if finish() is never called.
    call->inFlight = inFlight_;
    inFlight_->count.fetch_add(1);
    remember(record, false);
    // Added after remember(), so the start entry in the list has no "day"; only the worker's copy
    // does.
    record["day"] = NetworkLogStore::day(now).toStdString();
    toWorker(record);
    return call;
}

void NetworkLogService::finish(const std::shared_ptr<NetworkLogCall>& call, std::optional<int> status,
                               const Json& headers, const CaptureValue& body, std::exception_ptr error) {
    // A second finish of the same call changes nothing.
    if (!call || call->finished) return;
    call->finished = true;
    // A call of an earlier session gives its place back to that session's count.
    call->leaveInFlight();
    // Does nothing if the caller marked the arrival already; otherwise it fills the optional read
    // on the next line.
    call->markArrived();
    const qint64 micros = *call->arrivedMicros;
    // A call begun before resetSession() ends here and reaches neither the list nor the worker.
    if (call->record.value("sessionId", std::string()) != sessionId_.toStdString()) return;

    const QDateTime now = call->arrivedAt;
    // A 404 without an exception is failed with outcome "httpError". A cancelled call also counts
    // as failed, but its outcome is "cancelled".
    const bool failed = bool(error) || (status && *status >= 400);
    Json record = call->record;
    record["eventId"] = newUuid();
    record["event"] = "response";
    record["finishedAt"] = isoUtc(now).toStdString();
    // The day of the answer, not of the start, so a call that runs past midnight can have
    // different days in its two records.
    record["day"] = NetworkLogStore::day(now).toStdString();
    record["status"] = status ? Json(*status) : Json(nullptr);
    record["durationMicros"] = micros;
    record["failed"] = failed;
    record["outcome"] = !error ? (failed ? "httpError" : "success") : (isCancel(error) ? "cancelled" : "error");
    record["responseHeaders"] = NetworkLogSanitizer::headers(headers.is_null() ? Json::object() : headers);
    record["responseBody"] = NetworkLogSanitizer::snapshot(body);
    record["errorType"] = error ? Json(NetworkLogSanitizer::typeName(error).toStdString()) : Json(nullptr);
    record["error"] = error ? Json(NetworkLogSanitizer::safeError(error).toStdString()) : Json(nullptr);

    // After clearRequests() the completed record stays out of the list but still goes to the
    // worker.
    if (call->generation == generation_) {
        const Json& requestId = record["requestId"];
        const Json& attempt = record["attempt"];
        // Finds the start record by request id and attempt; websocket entries have no attempt and
        // are passed over. If the start record has been evicted, nothing matches and only the
        // worker gets the completion.
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            const Json& entry = *entries_[i];
            const auto id = entry.find("requestId");
            const auto number = entry.find("attempt");
            if (id == entry.end() || number == entry.end() || *id != requestId || *number != attempt) continue;
            const qint64 size = byteSize(record);
            // Swaps the old size for the new one: a start record of 300 bytes completed at 1200
            // raises the total by 900.
            totalBytes_ -= sizes_[i];
            sizes_[i] = size;
            totalBytes_ += size;
            Json stored = record;
            // Added to the list's copy only, so the worker's record stays without this field.
            stored["_recordBytes"] = size;
            entries_[i] = std::make_shared<Json>(std::move(stored));
            enforceLimits();
            notify();
            // The loop must end here, because enforceLimits() may have removed entries and shifted
            // the indexes.
            break;
        }
    }
    toWorker(record);
}

void NetworkLogService::webSocketEvent(const CaptureValue& body, std::optional<int> closeCode,
                                       const QString& connectionId, qint64 elapsedMicros, std::exception_ptr error,
                                       const QString& event, int sequence, const QUrl& url) {
    const QDateTime now = QDateTime::currentDateTime();
    // Any close code but 1000 and 1001 marks the event as failed, even without an exception. No
    // close code and no exception means not failed.
    const bool failed = bool(error) || (closeCode && *closeCode != 1000 && *closeCode != 1001);
    const std::string time = isoUtc(now).toStdString();
    Json record = Json::object();
    record["transport"] = "websocket";
    record["schemaVersion"] = 2;
    record["eventId"] = newUuid();
    record["sessionId"] = sessionId_.toStdString();
    // Each event has its own request id; connectionId is what ties the events of one connection
    // together.
    record["requestId"] = newUuid();
    record["connectionId"] = connectionId.toStdString();
    record["sequence"] = sequence;
    record["event"] = event.toStdString();
    record["startedAt"] = time;
    record["finishedAt"] = time;
    record["day"] = NetworkLogStore::day(now).toStdString();
    record["url"] = NetworkLogSanitizer::url(url).toStdString();
    record["connectionElapsedMicros"] = elapsedMicros;
    record["body"] = NetworkLogSanitizer::snapshot(body);
    record["closeCode"] = closeCode ? Json(*closeCode) : Json(nullptr);
    record["failed"] = failed;
    record["errorType"] = error ? Json(NetworkLogSanitizer::typeName(error).toStdString()) : Json(nullptr);
    record["error"] = error ? Json(NetworkLogSanitizer::safeError(error).toStdString()) : Json(nullptr);
    remember(record, true);
    toWorker(record);
}

// Takes the record by value because it is extended here, while the caller passes its own copy on
// to the worker.
void NetworkLogService::remember(Json record, bool websocket) {
    const qint64 size = byteSize(record);
    record["_recordBytes"] = size;
    qint64 accounted = size;
    if (websocket) {
        const std::string connection = record.value("connectionId", std::string());
        const std::string event = record.value("event", std::string());
        std::optional<std::size_t> found;
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            const auto id = entries_[i]->find("connectionId");
            if (id != entries_[i]->end() && id->is_string() && id->get_ref<const std::string&>() == connection) {
                found = i;
                break;
            }
        }
        // Empties or copies the connection's present entry, which is erased further down once the
        // merged one is built.
        Json old = found ? takeOrCopy(entries_[*found]) : Json::object();
        Json messages = old.contains("messages") ? std::move(old["messages"]) : Json::array();
        qint64 messageBytes = intOf(old, "_messageBytes");
        qint64 evictedMessages = intOf(old, "evictedMessages");
        qint64 sent = intOf(old, "sentCount") + (event == "sent" ? 1 : 0);
        qint64 received = intOf(old, "receivedCount") + (event == "received" ? 1 : 0);
        if (isMessageEvent(event)) {
            // The message carries its own "_recordBytes", which is the amount subtracted when it
            // is evicted later.
            messages.push_back(record);
            messageBytes += size;
        }
        // One event adds at most one message, so removing one is enough. With a limit of 3, the
        // fourth message pushes out the first.
        if (qint64(messages.size()) > config_.messagesPerConnection) {
            messageBytes -= intOf(messages.front(), "_recordBytes");
            messages.erase(messages.begin());
            ++evictedMessages;
            ++evictedCount_;
        }
        // The newest event supplies the entry's fields, such as event and closeCode. The start
        // time stays that of the first event, and a failure once seen stays set.
        Json merged = std::move(record);
        if (found && old.contains("startedAt")) merged["startedAt"] = old["startedAt"];
        merged["failed"] = merged.value("failed", false) || old.value("failed", false);
        merged["sentCount"] = sent;
        merged["receivedCount"] = received;
        merged["evictedMessages"] = evictedMessages;
        merged["messages"] = std::move(messages);
        merged["_messageBytes"] = messageBytes;
        // The old entry goes and the merged one is appended, so a connection with recent events
        // moves to the end and is evicted later.
        if (found) {
            totalBytes_ -= sizes_[*found];
            entries_.erase(entries_.begin() + std::ptrdiff_t(*found));
            sizes_.erase(sizes_.begin() + std::ptrdiff_t(*found));
        }
        // The latest message counts twice, as it is held both in the entry's own fields and in
        // "messages". A 300-byte message after 700 bytes of earlier ones gives 300 + 1000 + 256 =
        // 1556.
        accounted = size + messageBytes + 256;
        record = std::move(merged);
    }
    entries_.push_back(std::make_shared<Json>(std::move(record)));
    sizes_.push_back(accounted);
    totalBytes_ += accounted;
    enforceLimits();
    notify();
}

// Drops whole entries from the front until both count and bytes fit, then single messages until
// the total over all connections fits. A record larger than historyBytes on its own empties the
// list, itself included.
void NetworkLogService::enforceLimits() {
    while (!entries_.empty() && (qint64(entries_.size()) > config_.historyLimit || totalBytes_ > config_.historyBytes)) {
        totalBytes_ -= sizes_.front();
        entries_.erase(entries_.begin());
        sizes_.erase(sizes_.begin());
        ++evictedCount_;
    }
    qint64 messages = 0;
    for (const auto& entry : entries_) {
        const auto it = entry->find("messages");
        if (it != entry->end() && it->is_array()) messages += qint64(it->size());
    }
    while (messages > config_.messageLimit) {
        // The first entry that still has messages belongs to the connection whose last event is
        // the oldest.
        std::size_t i = 0;
        for (; i < entries_.size(); ++i) {
            const auto it = entries_[i]->find("messages");
            if (it != entries_[i]->end() && it->is_array() && !it->empty()) break;
        }
        // With no message left to remove, the loop has to stop rather than index past the end.
        if (i == entries_.size()) break;
        Json entry = takeOrCopy(entries_[i]);
        Json& held = entry["messages"];
        const qint64 bytes = intOf(held.front(), "_recordBytes");
        held.erase(held.begin());
        entry["_messageBytes"] = intOf(entry, "_messageBytes") - bytes;
        entry["evictedMessages"] = intOf(entry, "evictedMessages") + 1;
        // Lowered by the same amount as "_messageBytes", so the entry's size still matches the sum
        // made in remember().
        sizes_[i] -= bytes;
        totalBytes_ -= bytes;
        entries_[i] = std::make_shared<Json>(std::move(entry));
        ++evictedCount_;
        --messages;
    }
}

// Several changes in one turn of the event loop share one queued call, and nothing is queued while
// nobody listens.
void NetworkLogService::notify() {
    if (notificationPending_ || !isSignalConnected(QMetaMethod::fromSignal(&NetworkLogService::changed))) return;
    notificationPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the signal goes out, so a change made by a listener queues another
            // one. The listeners are checked again because the last may have disconnected since.
            notificationPending_ = false;
            if (isSignalConnected(QMetaMethod::fromSignal(&NetworkLogService::changed))) Q_EMIT changed();
        },
        Qt::QueuedConnection);
}

void NetworkLogService::countFiltered() {
    ++filteredCount_;
    notify();
}

void NetworkLogService::clearRequests() {
    // Marks open calls as belonging to an earlier list. The dropped, evicted and filtered counts
    // are kept.
    ++generation_;
    entries_.clear();
    sizes_.clear();
    totalBytes_ = 0;
    notify();
}

void NetworkLogService::resetSession() {
    sessionId_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Open calls keep the old counter through their own pointer, so their endings cannot push the
    // new session's count below zero.
    inFlight_ = std::make_shared<NetworkLogInFlight>();
    clearRequests();
}

QList<NetworkLogRecord> NetworkLogService::requests() const {
    // Copies the pointers only. Later changes put new objects into the list, so the returned
    // records stay as they were.
    return QList<NetworkLogRecord>(entries_.begin(), entries_.end());
}

QCoro::Task<void> NetworkDebugger::start() {
    // Without a worker the task completes at once.
    if (FileLogWorker* w = worker()) co_await w->start();
}

}  // namespace tovix::network_debugger
