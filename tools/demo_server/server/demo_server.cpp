/*
 * Runs the demo service on the loopback address: it wires the store, tokens, faults and websocket
 * hub to the route families and answers their HTTP requests. The constructor only fills the
 * routers and sets callbacks; start() opens the ports, and the port and base URL mean something
 * after that. A request passes through handle(), which asks the fault book what should go wrong,
 * lets answer() run the route and hands the result to respond(), at once or from a timer.
 * Websocket upgrades take their own way through openWebSocket().
 */
#include "server/demo_server.h"

#include "fake_label_scale.h"

#include "routes/routes.h"
#include "server/front_door.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpSocket>
#include <QTextStream>
#include <QTimer>
#include <QUrlQuery>

#include <cstdio>

namespace tovix::demo {

namespace {

// Routers compare methods as text, so these spellings must match those used at registration.
// Methods not listed become "OTHER".
QString methodName(QHttpServerRequest::Method m) {
    switch (m) {
    case QHttpServerRequest::Method::Get: return QStringLiteral("GET");
    case QHttpServerRequest::Method::Put: return QStringLiteral("PUT");
    case QHttpServerRequest::Method::Delete: return QStringLiteral("DELETE");
    case QHttpServerRequest::Method::Post: return QStringLiteral("POST");
    case QHttpServerRequest::Method::Head: return QStringLiteral("HEAD");
    case QHttpServerRequest::Method::Options: return QStringLiteral("OPTIONS");
    case QHttpServerRequest::Method::Patch: return QStringLiteral("PATCH");
    default: return QStringLiteral("OTHER");
    }
}

// Writes the answer piece by piece in the order HTTP demands: status line, headers, body. The
// caller makes sure the socket still exists.
void respond(QHttpServerResponder& responder, const DemoResponse& r) {
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(r.status));
    responder.writeHeader("Content-Type", r.contentType);
    for (const auto& [name, value] : r.headers) responder.writeHeader(name, value);
    // The full length, even when the body is cut below: with 1000 bytes and a cut at 400 the
    // client is promised 1000 and gets 400, which is how it can tell that the transfer broke off.
    responder.writeHeader("Content-Length", QByteArray::number(r.body.size()));
    if (r.cutAfter < 0 || r.cutAfter >= r.body.size()) {
        responder.writeBody(r.body);
        // Sent now, as a server of its own would, rather than once the requests queued behind
        // this one on the thread have been answered too.
        if (QTcpSocket* socket = responder.socket()) socket->flush();
        return;
    }
    // A transfer that breaks off: the announced length, part of the body, and the line goes.
    responder.writeBody(r.body.left(r.cutAfter));
    // disconnectFromHost() still sends what is buffered before closing; abort() would throw the
    // partial body away.
    if (QTcpSocket* socket = responder.socket()) socket->disconnectFromHost();
}

// One pass is not enough for longer runs, hence the loop: "/api///v1" becomes "/api//v1" and then
// "/api/v1".
QString collapseSlashes(QString path) {
    while (path.contains(QLatin1String("//"))) path.replace(QLatin1String("//"), QLatin1String("/"));
    return path;
}

}  // namespace

DemoServer::DemoServer(ServerOptions options, QObject* parent)
    : QObject(parent),
      options_(options),
      store_(std::make_unique<DemoStore>(options.seed)),
      tokens_(options.accessTokenSeconds, options.refreshTokenSeconds),
      ws_(new WsHub(this)),
      http_(new QHttpServer(this)),
      door_(new FrontDoor(this)),
      gs1_(std::make_unique<DemoGs1Snapshots>(options.seed.seed, options.gs1Version, options.gs1Records)) {
    // The context refers to this object's own members, options_ included, and the route handlers
    // keep a reference to the context. It therefore has to exist before the routes are added and
    // must not be replaced afterwards.
    context_ = std::make_unique<DemoContext>(DemoContext{*store_, tokens_, faults_, *ws_, options_});
    context_->gs1 = gs1_.get();
    addAuthRoutes(apiRouter_, *context_);
    addUsersRoutes(apiRouter_, *context_);
    addShopsRoutes(apiRouter_, *context_);
    addCashboxRoutes(apiRouter_, *context_);
    addCompanyRoutes(apiRouter_, *context_);
    addCustomersRoutes(apiRouter_, *context_);
    addDebtsRoutes(apiRouter_, *context_);
    addServiceRoutes(apiRouter_, *context_);
    addOrdersRoutes(apiRouter_, *context_);
    addProductsRoutes(apiRouter_, *context_);
    addInspectionRoutes(rootRouter_, *context_);
    addChunkRoutes(rootRouter_, *context_);
    addGs1SnapshotRoutes(apiRouter_, rootRouter_, *context_);
    addUpdateRoutes(rootRouter_, *context_);
    // The same fiscal handlers are registered twice: on the main port for the development
    // endpoint, and in the router that only the fiscal port uses.
    addFiscalRoutes(rootRouter_, *context_, QStringLiteral("/epos/uzpos"));
    addFiscalRoutes(fiscalRouter_, *context_, QStringLiteral("/v1/send-epos"));

    // No route is registered with QHttpServer itself, so every request ends in this handler and
    // the server's own routers do the matching.
    http_->setMissingHandler([this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
        const QString path = collapseSlashes(request.url().path());
        // The trailing slash counts: "/api/v1/shop" goes to the API router, while "/api" alone or
        // "/apix" goes to the root router.
        const bool api = path.startsWith(QLatin1String("/api/"));
        handle(request, std::move(responder), api ? apiRouter_ : rootRouter_, api);
    });
    door_->setUpgradeGate([this](QTcpSocket* socket, const QByteArray& target) { openWebSocket(socket, target); });
    context_->refuseConnectionsFor = [this](std::chrono::milliseconds span) {
        // The answer to the switch itself leaves first.
        QTimer::singleShot(200, this, [this, span] {
            suspend();
            // The span runs from the suspension, not from the call: for 1000 ms the port is back
            // about 1200 ms after the request. Both timers are tied to this object and lapse if it
            // is destroyed.
            QTimer::singleShot(span, this, [this] {
                if (!resume()) qWarning("demo server: could not listen again on port %u", unsigned(port_));
            });
        });
    };
}

DemoServer::~DemoServer() = default;

bool DemoServer::start() {
    // Listening comes before bind(), which needs a server that already listens, and before the
    // port is read, since port 0 lets the system choose one.
    if (!door_->listen(QHostAddress::LocalHost, options_.port)) return false;
    http_->bind(door_);
    port_ = door_->serverPort();
    context_->port = port_;
    // Needs the real port, so it cannot be done in the constructor.
    store_->publishFilesAt(QStringLiteral("http://127.0.0.1:%1").arg(port_));
    if (options_.fiscalPort >= 0) {
        fiscalHttp_ = new QHttpServer(this);
        fiscalHttp_->setMissingHandler([this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
            handle(request, std::move(responder), fiscalRouter_, false);
        });
        fiscalPort_ = fiscalHttp_->listen(QHostAddress::LocalHost, quint16(options_.fiscalPort));
        // Zero is the failure value of listen(), not a port.
        if (fiscalPort_ == 0) return false;
    }
    if (options_.labelScalePort >= 0) {
        labelScale_ = new test::FakeLabelScale(this);
        if (!labelScale_->start(quint16(options_.labelScalePort))) return false;
        // Set only after the scale has started, so the routes see a null pointer when there is no
        // working scale.
        context_->labelScale = labelScale_;
    }
    return true;
}

quint16 DemoServer::labelScalePort() const {
    return labelScale_ ? labelScale_->port() : 0;
}

void DemoServer::suspend() {
    // The door closes first so that no new connection slips in while the open ones are cut.
    // Answers still waiting on a timer find their socket gone and are dropped.
    door_->close();
    ws_->dropAll();
    for (QTcpSocket* socket : door_->findChildren<QTcpSocket*>()) socket->abort();
}

bool DemoServer::resume() {
    if (door_->isListening()) return true;
    // Uses the port obtained by start(), not the one from the options: with option 0 the system
    // could pick another, and clients would not find the server again.
    return door_->listen(QHostAddress::LocalHost, port_);
}

int DemoServer::heldAnswers(const QString& pathPrefix) const {
    int count = 0;
    for (auto it = held_.cbegin(); it != held_.cend(); ++it) {
        // Several paths can share the prefix, and one path can hold several answers, so the counts
        // are added up.
        if (it.key().startsWith(pathPrefix)) count += it.value();
    }
    return count;
}

QString DemoServer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:") + QString::number(port_);
}

// Looks up the route, checks the token and runs the handler. The route comes first, so an unknown
// path gives 404, and a known path with the wrong method 405, even without a token.
DemoResponse DemoServer::answer(DemoRequest& req, const Router& router) {
    Router::Match match = router.find(req);
    if (!match.handler) {
        return match.pathKnown ? DemoResponse::error(405, QStringLiteral("Method not allowed")) : DemoResponse::notFound(QStringLiteral("Route"));
    }
    // The condition also stores the token's user in the request for the handler; an empty id means
    // the token is not accepted.
    if (match.access == Router::Access::signedIn && (req.userId = tokens_.userOfAccess(req.bearer())).isEmpty()) return DemoResponse::unauthorized();
    if (match.access == Router::Access::signedIn) req.deviceNumber = tokens_.deviceOfAccess(req.bearer());
    // Raised before the handler runs, so a change request that the handler refuses counts as well.
    // A request stopped by the checks above does not.
    if (req.method != QLatin1String("GET")) ++store_->revision;
    try {
        return (*match.handler)(req);
    } catch (const std::exception& e) {
        // A body of the wrong shape: the client's fault, never a crash of the service.
        return DemoResponse::error(400, QStringLiteral("Bad request: ") + QString::fromUtf8(e.what()));
    }
}

void DemoServer::logAnswer(const DemoRequest& req, const QString& fullPath, const QString& outcome) const {
    if (options_.quiet) return;
    // Method, path and outcome only: never a token or a payload.
    std::fprintf(stdout, "%s %s -> %s\n", qPrintable(req.method), qPrintable(fullPath), qPrintable(outcome));
    // Shows the line at once even when the output goes to a pipe or a file, where it would
    // otherwise be buffered.
    std::fflush(stdout);
}

// Faults apply in a fixed order: a failure replaces the route's answer, otherwise an answer fault
// may change how it is applied or delivered, and a delay comes last. The responder is moved into a
// timer when the answer has to wait, so it must not be used here after that.
void DemoServer::handle(const QHttpServerRequest& request, QHttpServerResponder&& responder, const Router& router, bool api) {
    ++requestCount_;
    DemoRequest req;
    req.method = methodName(request.method());
    const QString fullPath = collapseSlashes(request.url().path());
    // Drops "/api" and keeps the slash: "/api/v1/shop" becomes "/v1/shop", the form routes are
    // registered in. Faults are matched against the full path instead.
    req.path = api ? fullPath.mid(4) : fullPath;
    // The decoded path turns %2F into a plain slash; the encoded one keeps it apart from the real
    // separators.
    const QString encoded = collapseSlashes(request.url().path(QUrl::FullyEncoded));
    req.encodedPath = api ? encoded.mid(4) : encoded;
    req.query = request.query();
    req.headers = request.headers();
    req.body = request.body();

    // The inspection interface is never faulted: it is how faults are cleared again.
    const bool inspection = fullPath.startsWith(QLatin1String("/demo/"));
    // The fiscal service: the till's own on its port, or the development fiscal endpoint that the
    // environments other than production post to, which this server also answers.
    const bool fiscal = &router == &fiscalRouter_ || fullPath.startsWith(QLatin1String("/epos/uzpos"));
    std::optional<DemoResponse> failure;
    if (!inspection) failure = faults_.takeFailure(req.method, fullPath, fiscal);
    std::optional<FaultBook::AnswerFault> fault;
    // Asked only when no failure was taken, so one request does not use up both kinds of fault.
    if (!inspection && !failure) fault = faults_.takeAnswerFault(req.method, fullPath, fiscal);
    using Mode = FaultBook::AnswerFault::Mode;

    if (fault && fault->mode == Mode::applyLate) {
        // Taken in only after the hold; the answer then goes to a client still waiting, if any.
        auto held = std::make_shared<QHttpServerResponder>(std::move(responder));
        // Watches the socket, which may be deleted during the hold; the pointer then turns null.
        QPointer<QTcpSocket> socket(held->socket());
        auto late = std::make_shared<DemoRequest>(std::move(req));
        const Router* routes = &router;
        QTimer::singleShot(fault->hold, this, [this, held, socket, late, routes, fullPath] {
            // The route runs now whether or not the client is still there, so the store changes
            // either way. The token is checked at this moment too, and one that expired during the
            // hold is refused.
            const DemoResponse response = answer(*late, *routes);
            logAnswer(*late, fullPath, QString::number(response.status) + QStringLiteral(" (applied late)"));
            if (!socket || socket->state() != QAbstractSocket::ConnectedState) return;
            respond(*held, response);
        });
        return;
    }
    if (fault && fault->mode == Mode::dropAfterReading) {
        // The answer is thrown away on purpose: the client cannot tell from the cut connection
        // whether its change was made.
        if (fault->apply) answer(req, router);
        logAnswer(req, fullPath, fault->apply ? QStringLiteral("dropped after applying") : QStringLiteral("dropped unapplied"));
        if (QTcpSocket* socket = responder.socket()) socket->abort();
        return;
    }

    // With a failure the route does not run, so the store stays as it was.
    DemoResponse response = failure ? *failure : answer(req, router);
    // Here the route has run and its changes stay, though the client is told that the request
    // failed.
    if (fault && fault->mode == Mode::failAfterApplying) response = DemoResponse::error(fault->status, QStringLiteral("Service unavailable"));
    // The longer delay wins, they are not added: 150 ms of the route's own and a fault of 500 ms
    // give 500 ms.
    const auto delay = inspection ? response.delay : std::max(response.delay, faults_.takeDelay(fullPath, fiscal));
    logAnswer(req, fullPath, QString::number(response.status));
    if (delay.count() > 0) {
        auto held = std::make_shared<QHttpServerResponder>(std::move(responder));
        // A client that went away during the delay gets no answer (writing to its gone socket
        // would bring the whole service down).
        QPointer<QTcpSocket> socket(held->socket());
        ++held_[fullPath];
        QTimer::singleShot(delay, this, [this, held, socket, response, fullPath] {
            // Counted down before the socket check, so a client that left does not stay in
            // heldAnswers(). Removing the key at zero keeps the table from growing with every
            // path.
            if (--held_[fullPath] <= 0) held_.remove(fullPath);
            if (!socket || socket->state() != QAbstractSocket::ConnectedState) return;
            respond(*held, response);
        });
        return;
    }
    respond(responder, response);
}

// Decides on an upgrade request before the hub takes the socket over: path, then token, then an
// optional delay.
void DemoServer::openWebSocket(QTcpSocket* socket, const QByteArray& target) {
    // The target holds just path and query; the host in front makes it a full URL that QUrl can
    // split.
    const QUrl url(QStringLiteral("http://127.0.0.1") + QString::fromLatin1(target));
    if (collapseSlashes(url.path()) != QLatin1String("/ws")) {
        refuseHandshake(socket, 404, "Not Found");
        return;
    }
    // The token travels in the query, not in a header.
    const QString token = QUrlQuery(url).queryItemValue(QStringLiteral("Authorization"), QUrl::FullyDecoded);
    const QString user = tokens_.userOfAccess(token);
    if (user.isEmpty()) {
        refuseHandshake(socket, 401, "Unauthorized");
        return;
    }
    // A delay set for "/ws" holds the handshake's answer, as a slow line would.
    const auto delay = faults_.takeDelay(QStringLiteral("/ws"));
    if (delay.count() <= 0) return ws_->adopt(socket, token, user);
    QPointer<QTcpSocket> held(socket);
    QTimer::singleShot(delay, this, [this, held, token, user] {
        // The client may have hung up during the delay, so the socket is checked again before the
        // hub gets it. The token is not: it counts as it stood when the request came in.
        if (held && held->state() == QAbstractSocket::ConnectedState) ws_->adopt(held, token, user);
    });
}

}  // namespace tovix::demo
