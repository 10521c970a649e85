#pragma once

// Server actions accepted over REST are confirmed later on the session's websocket by a message
// carrying the action's correlation id. The websocket keeps every such message in its
// correlation cache, so a waiter first looks there and otherwise waits on the message stream,
// at most for a time-out. Each flow keeps its side effects outside the waiter.

#include "core/network/websocket/websocket_data.h"

#include <QObject>
#include <QPointer>

#include <QCoroTask>

#include <chrono>
#include <map>
#include <memory>
#include <optional>

class QTimer;

namespace tovix {

namespace net {
class WebSocketService;
}

// What the waiter needs of the websocket: the cache and the stream of decoded messages.
class ConfirmationSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual std::map<QString, net::WebsocketData>& correlationCache() = 0;

Q_SIGNALS:
    void message(const tovix::Json& map);
};

// The session's websocket as a confirmation source.
class WebSocketConfirmationSource final : public ConfirmationSource {
public:
    explicit WebSocketConfirmationSource(std::shared_ptr<net::WebSocketService> socket, QObject* parent = nullptr);
    std::map<QString, net::WebsocketData>& correlationCache() override;

private:
    std::shared_ptr<net::WebSocketService> socket_;
    std::map<QString, net::WebsocketData> empty_;
};

enum class ConfirmationOutcome { confirmed,
                                 refused,
                                 timedOut,
                                 cancelled };

struct Confirmation {
    ConfirmationOutcome outcome = ConfirmationOutcome::cancelled;
    std::optional<net::WebsocketData> answer;  // set when confirmed or refused
    // True when the answer was already in the cache when the wait began.
    bool fromCache = false;
    // The message's "status_code" as sent, for answers that came over the stream.
    std::optional<Json> statusCode;

    bool ok() const { return outcome == ConfirmationOutcome::confirmed; }
    // The "message" of a refusal's error object, if any.
    std::optional<QString> refusalMessage() const;
};

// Waits for confirmations of one owner (a controller). Each settled answer is removed from the
// cache. cancelAll() (or destroying the waiter) ends every wait with `cancelled` and stops its
// timer, so nothing fires for a closed owner.
class ConfirmationWaiter : public QObject {
    Q_OBJECT
public:
    explicit ConfirmationWaiter(ConfirmationSource* source, QObject* parent = nullptr);
    ~ConfirmationWaiter() override;

    // The answer from the cache at once when it is there (checked before anything suspends),
    // else the first message with that id, else `timedOut` after `timeout`. An empty id never
    // gets an answer: it waits for the time-out.
    QCoro::Task<Confirmation> await(QString correlationId, std::chrono::milliseconds timeout);

    // Looks in the cache only: the answer (removed from the cache) or none.
    std::optional<net::WebsocketData> takeCached(const QString& correlationId);

    void cancelAll();
    int pendingCount() const { return int(pending_.size()); }
    bool isPending(const QString& correlationId) const { return pending_.count(correlationId) > 0; }

private:
    struct Pending;
    void onMessage(const Json& map);
    void settle(const QString& id, Confirmation result);

    QPointer<ConfirmationSource> source_;
    std::map<QString, std::shared_ptr<Pending>> pending_;
};

}  // namespace tovix
