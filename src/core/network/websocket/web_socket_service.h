#pragma once

// The session's one authenticated websocket: connects with the access token, decodes every
// message on the shared background worker, publishes it, and remembers every answer that
// carries a correlation id so that a waiter that comes late still finds it. A connection the
// server closes is opened again at once, unless it and the one before it both ended briefly;
// the watchdog reconnects the rest. A handshake refused with 401 goes through the session's
// shared token refresh.

#include "core/network/api_urls.h"
#include "core/network/contracts/network_contracts.h"
#include "core/network/interceptors/auth_interceptor.h"
#include "core/network/websocket/websocket_data.h"
#include "core/network/websocket_traffic_observer.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QWebSocket;

namespace tovix::net {

// The websocket address with the value of every query item named "Authorization" masked.
QString sanitizedWebSocketAddress(const QUrl& url);

struct WebSocketTiming {
    std::chrono::milliseconds connectTimeout{5000};
    std::chrono::milliseconds watchdogInterval{5000};
    std::chrono::milliseconds closeWait{5000};
    std::chrono::milliseconds pollInterval{100};
    // A channel that ends sooner than this after it was opened ended briefly.
    std::chrono::milliseconds briefChannel{5000};
};

class WebSocketService : public QObject {
    Q_OBJECT
public:
    // The factory gets the connection address with the token masked.
    using ObserverFactory = WebSocketTrafficObserverFactory;

    using Timing = WebSocketTiming;

    WebSocketService(std::shared_ptr<NetworkCredentials> credentials, std::shared_ptr<const ApiUrls> urls,
                     std::shared_ptr<const NetworkReachability> reachability, std::shared_ptr<TokenRefresher> refresher,
                     ObserverFactory observers = {}, Timing timing = {}, QObject* parent = nullptr);
    ~WebSocketService() override;

    // Once: opens the connection and starts the watchdog. Later calls do nothing.
    void connect();
    QCoro::Task<bool> awaitConnection(std::chrono::milliseconds timeout = std::chrono::seconds(8));
    QCoro::Task<void> dispose();

    bool isConnected() const { return connected_; }
    bool isDisposed() const { return disposed_; }
    bool hasChannel() const { return channel_ != nullptr; }

    // Shared with the request/answer client and the screens; consumers remove what they use.
    std::map<QString, WebsocketData>& correlationCache() { return correlationCache_; }

    // Sends a text frame on the open connection; false when there is none.
    bool sendText(const QString& text);

Q_SIGNALS:
    // Every decoded message, delivered synchronously to every listener.
    void message(const tovix::Json& map);
    // The stream ended (the service was disposed).
    void finished();

private:
    struct Channel;

    void startConnection();
    bool openChannel();
    void listen(Channel* channel);
    void onText(Channel* channel, const QString& text);
    QCoro::Task<void> handleText(QString text);
    void onChannelError(Channel* channel, const QString& text);
    QCoro::Task<void> onHandshakeRejected(Channel* channel);
    void onChannelDone(Channel* channel);
    void dropOrReconnect(const Channel& channel);
    bool mayReconnectAtOnce(const Channel& channel);
    QCoro::Task<void> reconnect();
    static QCoro::Task<void> reconnectOnce(QPointer<WebSocketService> self);
    QCoro::Task<void> closeConnection();
    void watchdogTick();

    std::shared_ptr<NetworkCredentials> credentials_;
    std::shared_ptr<const ApiUrls> urls_;
    std::shared_ptr<const NetworkReachability> reachability_;
    std::shared_ptr<TokenRefresher> refresher_;
    ObserverFactory observers_;
    Timing timing_;

    std::map<QString, WebsocketData> correlationCache_;
    std::unique_ptr<Channel> channel_;
    QTimer watchdog_;
    async::SingleFlight<void> reconnect_;
    bool connected_ = false;
    bool started_ = false;
    bool disposed_ = false;
    bool endedBriefly_ = false;  // the last channel that was to reconnect at once ended briefly
};

}  // namespace tovix::net
