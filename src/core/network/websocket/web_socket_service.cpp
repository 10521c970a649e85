/*
 * Runs one websocket channel at a time and replaces it when it ends. Opening takes the current
 * token, starts the handshake and attaches the message handlers; an error or a close then leads
 * either to an immediate reconnect or to a plain close, after which the watchdog tries again once
 * it finds no channel. Incoming text is decoded off this object, emitted as a signal and then
 * cached by correlation id. Much of this runs in coroutines that nobody awaits, so after a
 * suspension the code checks that the service, and where it matters the same channel, still
 * exists.
 */
#include "core/network/websocket/web_socket_service.h"

#include "core/async/background_worker.h"
#include "core/debugging/debug_proxy_service.h"
#include "core/debugging/log.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QUrlQuery>
#include <QWebSocket>

namespace tovix::net {

namespace {

// The HTTP status of a refused handshake, from the socket's error text; 0 when none.
int handshakeStatus(const QString& errorText) {
    // An error text containing "status code: 401" gives 401; a text without this pattern, such as
    // a plain network failure, gives 0.
    static const QRegularExpression re(QStringLiteral("status code: (\\d{3})"));
    const auto m = re.match(errorText);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

QString maskTokens(QString text, const QString& token) {
    // Replacing an empty string would insert the mask between all characters, hence the check.
    if (!token.isEmpty()) text.replace(token, QStringLiteral("***"));
    return text;
}

}  // namespace

QString sanitizedWebSocketAddress(const QUrl& url) {
    QUrl copy(url);
    QUrlQuery query(copy);
    const auto items = query.queryItems();
    QUrlQuery masked;
    // The query is rebuilt item by item, so order and repeated keys survive. User info in the
    // address is dropped altogether.
    for (const auto& [key, value] : items) {
        masked.addQueryItem(key, key.compare(QLatin1String("Authorization"), Qt::CaseInsensitive) == 0 ? QStringLiteral("***") : value);
    }
    copy.setQuery(masked);
    copy.setUserInfo({});
    return copy.toString();
}

// The state of one connection attempt, from opening to closing. The socket is a plain pointer that
// the struct does not delete: closeConnection() or the service's destructor must do it.
struct WebSocketService::Channel {
    quint64 id = 0;
    QWebSocket* socket = nullptr;
    std::unique_ptr<WebSocketTrafficObserver> observer;
    QString token;  // masked out of every log line
    QTimer connectTimer;
    QElapsedTimer opened;
    bool listening = false;
    bool cancelled = false;  // the subscription ended on the first error
    // Stays true after the connection is lost, unlike connected_; it separates a dropped
    // connection from one that never came up.
    bool everConnected = false;
};

static quint64 nextChannelId = 0;

WebSocketService::WebSocketService(std::shared_ptr<NetworkCredentials> credentials, std::shared_ptr<const ApiUrls> urls,
                                   std::shared_ptr<const NetworkReachability> reachability,
                                   std::shared_ptr<TokenRefresher> refresher, ObserverFactory observers, Timing timing,
                                   QObject* parent)
    : QObject(parent), credentials_(std::move(credentials)), urls_(std::move(urls)), reachability_(std::move(reachability)),
      refresher_(std::move(refresher)), observers_(std::move(observers)), timing_(timing) {
    watchdog_.setInterval(timing_.watchdogInterval);
    QObject::connect(&watchdog_, &QTimer::timeout, this, &WebSocketService::watchdogTick);
}

WebSocketService::~WebSocketService() {
    if (channel_ && channel_->socket) {
        // Disconnected first, because abort() can emit signals that would call into an object
        // already being destroyed.
        QObject::disconnect(channel_->socket, nullptr, this, nullptr);
        channel_->socket->abort();
        delete channel_->socket;
    }
}

void WebSocketService::connect() {
    if (disposed_ || started_) return;
    started_ = true;
    startConnection();
    // Started even when no channel could be opened, for example without a token, so that a later
    // tick can try again.
    watchdog_.start();
}

void WebSocketService::startConnection() {
    if (disposed_) return;
    if (!channel_ && !openChannel()) return;
    if (channel_ && !channel_->listening) listen(channel_.get());
}

// Returns false and changes nothing when there is no access token. The token is read anew for each
// channel, which is how a reconnect picks up a renewed one.
bool WebSocketService::openChannel() {
    const QString token = credentials_->accessToken();
    if (token.isEmpty()) return false;
    QUrl url(urls_->webSocketUrl());
    QUrlQuery query(url);
    query.addQueryItem(QStringLiteral("Authorization"), token);
    url.setQuery(query);

    auto ch = std::make_unique<Channel>();
    ch->id = ++nextChannelId;
    ch->token = token;
    if (observers_) ch->observer = observers_(QUrl(sanitizedWebSocketAddress(url)));
    if (ch->observer) ch->observer->connecting();

    ch->socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest);
    // The debug proxy, when one is configured, carries the websocket too.
    GlobalHttpOverrides::prepareWebSocket(*ch->socket);
    const quint64 id = ch->id;
    Channel* raw = ch.get();
    QObject::connect(ch->socket, &QWebSocket::connected, this, [this, id, raw] {
        // The id is compared before the raw pointer is used: the pointer is valid only while this
        // same channel is the current one.
        if (!channel_ || channel_->id != id) return;
        raw->connectTimer.stop();
        raw->everConnected = true;
        connected_ = true;
        if (raw->observer) raw->observer->connected();
    });
    ch->connectTimer.setSingleShot(true);
    QObject::connect(&ch->connectTimer, &QTimer::timeout, this, [this, id, raw] {
        if (!channel_ || channel_->id != id || connected_) return;
        onChannelError(raw, QStringLiteral("WebSocket connection timed out"));
    });
    // The channel becomes current before open(), because the handlers above ignore signals of a
    // channel that is not in channel_.
    channel_ = std::move(ch);
    connected_ = false;
    raw->connectTimer.start(timing_.connectTimeout);
    raw->opened.start();
    raw->socket->open(url);
    return true;
}

// These handlers hold the bare channel pointer. That works because closeConnection() cuts every
// connection from the socket to this object before the channel is freed, so the context object
// must remain `this`.
void WebSocketService::listen(Channel* ch) {
    ch->listening = true;
    QWebSocket* socket = ch->socket;
    QObject::connect(socket, &QWebSocket::textMessageReceived, this, [this, ch](const QString& text) { onText(ch, text); });
    QObject::connect(socket, &QWebSocket::binaryMessageReceived, this, [this, ch](const QByteArray& bytes) {
        if (ch->cancelled) return;
        if (ch->observer) ch->observer->received(bytes);
        Log::e(QStringLiteral("websocket error"), LogError(QStringLiteral("a binary frame is not a message")));
    });
    QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this, ch, socket](QAbstractSocket::SocketError) {
        // An error is usually followed by a disconnect signal; the cancelled flag lets only the
        // first of the two decide what happens next.
        if (ch->cancelled) return;
        onChannelError(ch, socket->errorString());
    });
    QObject::connect(socket, &QWebSocket::disconnected, this, [this, ch] {
        if (ch->cancelled) return;
        onChannelDone(ch);
    });
}

void WebSocketService::onText(Channel* ch, const QString& text) {
    if (ch->cancelled) return;
    if (ch->observer) ch->observer->received(text);
    handleText(text);
}

// The text is taken by value because the coroutine outlives the signal that delivered it. Empty
// text, "connected" and "null" are skipped. Anything that is not a JSON object, such as [1,2] or
// broken JSON, becomes an empty object and is still emitted, though without a correlation id it is
// not cached.
QCoro::Task<void> WebSocketService::handleText(QString text) {
    if (text.isEmpty() || text == QLatin1String("connected") || text == QLatin1String("null")) co_return;
    QPointer<WebSocketService> self(this);
    try {
        auto decode = [bytes = text.toStdString()] {
            Json j = Json::parse(bytes, nullptr, false);
            return j.is_object() ? j : Json::object();
        };
        auto task = async::BackgroundWorker::execute(std::move(decode));
        const Json map = co_await std::move(task);
        if (!self || disposed_) co_return;
        Q_EMIT message(map);
        // Checked a second time because listeners run inside the emit and may dispose or delete
        // the service there.
        if (!self || disposed_) co_return;
        const QString id = correlationIdOf(map);
        // A later message with the same id replaces the earlier one. The entry is made after the
        // listeners have run, so they do not find this message in the cache during the signal.
        if (!id.isEmpty()) correlationCache_.insert_or_assign(id, WebsocketData::fromMap(map));
    } catch (...) {
        Log::e(QStringLiteral("websocket error"), LogError(std::current_exception()));
    }
}

// The masked text goes to the log and the observer, while the status is read from the raw text. An
// error from a channel that is no longer current is logged and otherwise ignored.
void WebSocketService::onChannelError(Channel* ch, const QString& text) {
    const QString safe = maskTokens(text, ch->token);
    Log::e(QStringLiteral("Server error"), LogError(safe));
    if (!channel_ || channel_.get() != ch) return;
    ch->cancelled = true;
    ch->connectTimer.stop();
    connected_ = false;
    if (ch->observer) ch->observer->error(std::make_exception_ptr(std::runtime_error(safe.toStdString())));
    if (handshakeStatus(text) == 401) {
        onHandshakeRejected(ch);
        return;
    }
    dropOrReconnect(*ch);
}

// While the refresh runs, channel_ stays set, which keeps the watchdog and awaitConnection() from
// opening another connection with the rejected token. Without a refresher, or when the refresh
// throws, renewed stays false and the channel is closed for the watchdog to retry.
QCoro::Task<void> WebSocketService::onHandshakeRejected(Channel* ch) {
    QPointer<WebSocketService> self(this);
    const quint64 id = ch->id;
    bool renewed = false;
    try {
        if (refresher_) {
            auto refresh = refresher_->refreshToken();
            renewed = co_await std::move(refresh);
        }
    } catch (...) {
        Log::e(QStringLiteral("websocket error"), LogError(std::current_exception()));
    }
    // The channel may have been replaced during the refresh, so it is looked up again by id; the
    // ch parameter must not be used from here on.
    if (!self || !channel_ || channel_->id != id) co_return;
    if (renewed && mayReconnectAtOnce(*channel_)) {
        co_await reconnect();
    } else {
        co_await closeConnection();
    }
}

void WebSocketService::onChannelDone(Channel* ch) {
    if (ch->observer) ch->observer->closed(ch->socket->closeCode(), ch->socket->closeReason());
    if (!channel_ || channel_.get() != ch) return;
    ch->cancelled = true;
    connected_ = false;
    dropOrReconnect(*ch);
}

// Either branch may free the channel before it returns, since the coroutines start at once and an
// unconnected socket needs no wait. Callers must not touch the channel afterwards.
// mayReconnectAtOnce() stands last in the condition because it records its result, and only
// channels that pass the other tests should count.
void WebSocketService::dropOrReconnect(const Channel& ch) {
    // A channel that never came up is left to the watchdog, so a server that refuses every
    // connection is retried every few seconds rather than in a tight loop.
    if (!reachability_->isOnline() || !ch.everConnected || !mayReconnectAtOnce(ch)) {
        closeConnection();
    } else {
        reconnect();
    }
}

// A server that ends every connection as soon as it is opened (or refuses every token, a
// renewed one too) gets one reconnect at once, then one a watchdog period.
bool WebSocketService::mayReconnectAtOnce(const Channel& ch) {
    const bool brief = ch.opened.elapsed() < timing_.briefChannel.count();
    const bool atOnce = !(brief && endedBriefly_);
    endedBriefly_ = brief;
    return atOnce;
}

// Static, with a weak pointer as its parameter, so the coroutine can outlive the service and
// notice that after the close.
QCoro::Task<void> WebSocketService::reconnectOnce(QPointer<WebSocketService> self) {
    if (!self) co_return;
    co_await self->closeConnection();
    if (self) self->startConnection();
}

// Closing can wait up to closeWait with channel_ already empty, and in that time a watchdog tick
// or awaitConnection() may ask for a reconnect too. Running through the single flight keeps those
// requests from opening channels side by side.
QCoro::Task<void> WebSocketService::reconnect() {
    QPointer<WebSocketService> self(this);
    std::function<QCoro::Task<void>()> once = [self]() { return reconnectOnce(self); };
    auto shared = reconnect_.run(std::move(once));
    co_await std::move(shared);
}

QCoro::Task<void> WebSocketService::closeConnection() {
    // Taken out of the member first: a second call then finds nothing to close, and the destructor
    // leaves this socket alone. From here this coroutine is responsible for the socket.
    std::unique_ptr<Channel> ch = std::move(channel_);
    connected_ = false;
    if (!ch) co_return;
    QPointer<WebSocketService> self(this);
    ch->cancelled = true;
    ch->connectTimer.stop();
    QPointer<QWebSocket> socket(ch->socket);
    QObject::disconnect(socket, nullptr, this, nullptr);
    // A socket that is already unconnected would emit no further disconnect signal, so waiting for
    // one would only run into the timeout.
    if (socket->state() != QAbstractSocket::UnconnectedState) {
        // Shared, because the handler on the socket can outlive this coroutine's frame. Either the
        // disconnect or the timer ends the wait.
        auto done = std::make_shared<async::Completer<void>>();
        QObject::connect(socket, &QWebSocket::disconnected, socket, [done] { done->complete(); });
        QTimer timer;
        timer.setSingleShot(true);
        bool timedOut = false;
        QObject::connect(&timer, &QTimer::timeout, &timer, [done, &timedOut] {
            timedOut = true;
            done->complete();
        });
        timer.start(timing_.closeWait);
        socket->close();
        co_await done->wait();
        if (timedOut) {
            Log::w(QStringLiteral("WebSocket close timed out"));
            if (socket) socket->abort();
        }
    }
    // Only locals are used after the wait, as the service may be gone by then.
    if (socket) {
        if (ch->observer) ch->observer->closed(socket->closeCode(), socket->closeReason());
        // Not deleted directly, because this can run inside one of the socket's own signals, as
        // when the server closes the connection.
        socket->deleteLater();
    }
    Q_UNUSED(self);
}

void WebSocketService::watchdogTick() {
    if (disposed_) return;
    // A channel still connecting is left to its own connect timer, and one waiting for a token
    // refresh is not disturbed.
    if (!channel_ && reachability_->isOnline()) reconnect();
}

bool WebSocketService::sendText(const QString& text) {
    // A channel exists from the start of the handshake, so connected_ is needed as well. True
    // means the text was handed to the socket, not that it arrived.
    if (!channel_ || !connected_) return false;
    channel_->socket->sendTextMessage(text);
    if (channel_->observer) channel_->observer->sent(text);
    return true;
}

// Polls the state: with the defaults, every 100 ms for up to 8 s. It opens a connection itself
// when there is none, and gives up at once when offline or disposed. The limit is checked between
// steps only, so a slow reconnect can carry the call past it.
QCoro::Task<bool> WebSocketService::awaitConnection(std::chrono::milliseconds timeout) {
    if (connected_) co_return true;
    QPointer<WebSocketService> self(this);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeout.count()) {
        if (connected_) co_return true;
        if (disposed_ || !reachability_->isOnline()) co_return false;
        if (!channel_) {
            co_await reconnect();
            if (!self) co_return false;
            if (connected_) co_return true;
        }
        co_await async::delay(timing_.pollInterval);
        if (!self) co_return false;
    }
    co_return bool(connected_);
}

QCoro::Task<void> WebSocketService::dispose() {
    if (disposed_) co_return;
    // Set before anything is awaited: a reconnect already under way then opens no new channel, and
    // a message still being decoded is dropped instead of refilling the cleared cache. A second
    // call returns at once without waiting for the close, so finished() is emitted at most once.
    disposed_ = true;
    QPointer<WebSocketService> self(this);
    watchdog_.stop();
    correlationCache_.clear();
    try {
        auto closing = closeConnection();
        co_await std::move(closing);
    } catch (...) {
        Log::e(QStringLiteral("WebSocketService: closing failed"), LogError(std::current_exception()));
    }
    if (self) Q_EMIT finished();
}

}  // namespace tovix::net
