#pragma once

// The demo server on a free port with a small catalogue, and an HTTP client signed in as its
// first user, for the tests that talk to the server in their own process.

#include "core/network/http/http_client.h"
#include "server/demo_server.h"
#include "tovix_client/shared/isolate_compute.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace tovix::test {

inline std::unique_ptr<demo::DemoServer> startDemoServer() {
    api::setComputeHook(api::backgroundWorkerHook());
    demo::ServerOptions options;
    options.seed.products = 20;
    auto server = std::make_unique<demo::DemoServer>(options);
    EXPECT_TRUE(server->start());
    return server;
}

inline QString demoAccessToken(demo::DemoServer& server) { return server.tokens().issue(server.store().users.front().id).accessToken; }

inline std::shared_ptr<net::HttpClient> demoHttpClient(const QString& token, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    net::HttpClientOptions o;
    o.connectTimeout = timeout;
    o.receiveTimeout = timeout;
    o.sendTimeout = timeout;
    o.defaultHeaders.push_back({"Authorization", "Bearer " + token.toUtf8()});
    return net::HttpClient::create(o);
}

}  // namespace tovix::test
