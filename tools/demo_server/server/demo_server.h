#pragma once

// The demo server: REST under "/api", the websocket at "/ws", the inspection and fault
// interface under "/demo", and the local fiscal service on a port of its own.

#include "server/faults.h"
#include "server/router.h"
#include "server/tokens.h"
#include "server/ws_hub.h"
#include "store/demo_store.h"
#include "store/gs1_snapshots.h"

#include <QHash>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

class QHttpServer;
class QHttpServerRequest;
class QHttpServerResponder;

namespace tovix::test {
class FakeLabelScale;
}

namespace tovix::demo {

class FrontDoor;

struct ServerOptions {
    quint16 port = 0;         // 0: a free port
    int fiscalPort = 0;       // 0: a free port; -1: no fiscal service
    int labelScalePort = -1;  // the fake label scale's UDP port; 0: a free one, -1: none
    SeedOptions seed;
    qint64 accessTokenSeconds = 15 * 60;
    qint64 refreshTokenSeconds = 30 * 24 * 3600;
    bool quiet = true;      // one line per request on standard output when false
    qint64 gs1Version = 1;  // the classifier snapshot served first
    qint64 gs1Records = 1000;
    // The fiscal module's application, active as the company's fiscal cash box implies; off for a
    // company that sells without it (marked goods are then sold without their codes).
    bool eposApplication = true;
    // How long the service takes to build a cache's chunk list (products, customers, orders)
    // before its answer comes on the websocket.
    std::chrono::milliseconds cacheAnswerDelay{150};
};

// What the route families share.
struct DemoContext {
    DemoStore& store;
    TokenBook& tokens;
    FaultBook& faults;
    WsHub& ws;
    const ServerOptions& options;
    quint16 port = 0;
    DemoGs1Snapshots* gs1 = nullptr;
    test::FakeLabelScale* labelScale = nullptr;  // none unless started
    // Stops listening on the main port, as a host that is down, and listens again after `span`.
    std::function<void(std::chrono::milliseconds span)> refuseConnectionsFor;
};

class DemoServer : public QObject {
    Q_OBJECT
public:
    explicit DemoServer(ServerOptions options = {}, QObject* parent = nullptr);
    ~DemoServer() override;

    // Listens on 127.0.0.1 only.
    bool start();
    // Goes away as a crashed or unplugged server would, keeping its data: the port stops
    // listening and every open connection (HTTP and websocket) is cut. resume() listens again on
    // the same port.
    void suspend();
    bool resume();
    quint16 port() const { return port_; }
    quint16 fiscalPort() const { return fiscalPort_; }
    // 0 when no label scale was asked for.
    quint16 labelScalePort() const;
    test::FakeLabelScale* labelScale() const { return labelScale_; }
    QString baseUrl() const;  // "http://127.0.0.1:<port>"

    DemoStore& store() { return *store_; }
    TokenBook& tokens() { return tokens_; }
    FaultBook& faults() { return faults_; }
    WsHub& ws() { return *ws_; }
    DemoGs1Snapshots& gs1() { return *gs1_; }
    int requestCount() const { return requestCount_; }
    // Answers a delay fault holds back now, of the paths that start with `pathPrefix` (the full
    // path, "/api/..." included): a test tells "before the server answered" by it.
    int heldAnswers(const QString& pathPrefix) const;

private:
    void handle(const QHttpServerRequest& request, QHttpServerResponder&& responder, const Router& router, bool api);
    // The route's answer to the request (the store changes as the route says).
    DemoResponse answer(DemoRequest& req, const Router& router);
    void logAnswer(const DemoRequest& req, const QString& fullPath, const QString& outcome) const;
    void openWebSocket(QTcpSocket* socket, const QByteArray& target);

    ServerOptions options_;
    std::unique_ptr<DemoStore> store_;
    TokenBook tokens_;
    FaultBook faults_;
    WsHub* ws_;
    QHttpServer* http_;
    FrontDoor* door_;
    QHttpServer* fiscalHttp_ = nullptr;
    std::unique_ptr<DemoGs1Snapshots> gs1_;
    test::FakeLabelScale* labelScale_ = nullptr;
    std::unique_ptr<DemoContext> context_;
    Router apiRouter_;
    Router rootRouter_;    // "/demo/..." and the development fiscal endpoint
    Router fiscalRouter_;  // the fiscal service's own port
    quint16 port_ = 0;
    quint16 fiscalPort_ = 0;
    int requestCount_ = 0;
    QHash<QString, int> held_;  // full path -> answers held back by a delay
};

}  // namespace tovix::demo
