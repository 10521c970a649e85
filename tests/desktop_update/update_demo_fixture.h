/*
 * Starts a demo server in the test process before a test body runs and gives the test the parts of
 * an update round trip. publish() uploads a package over HTTP, and repository() is pointed at the
 * feed of that same server. channel() is built from the pilot distribution and the host's runtime
 * identifier, the same pair repository() starts with, so a test can publish to it. framework() has
 * to come first, since repository() takes its result.
 */
#pragma once

// The demo server in the test's process with its update routes: publishing a package, setting
// the policy and faults, and the framework and repository pointed at its release feed.

#include "coro_test.h"
#include "features/desktop_update/data/installer_desktop_update_repository.h"
#include "server/demo_server.h"

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

namespace tovix::desktop_update::fakes {

class UpdateDemoServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        demo::ServerOptions options;
        options.seed.products = 20;
        options.gs1Records = 0;
        options.fiscalPort = -1;
        server = std::make_unique<demo::DemoServer>(options);
        // A server that did not start is a fatal failure, and gtest then skips the test body, so
        // the helpers can rely on baseUrl().
        ASSERT_TRUE(server->start());
    }

    // Sends one request and waits for its end, at most 10 s. An HTTP error is not told apart: its
    // body comes back like any other.
    QByteArray call(const QByteArray& verb, const QString& pathAndQuery, const QByteArray& body = {}) {
        QNetworkRequest request(QUrl(server->baseUrl() + pathAndQuery));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply* reply = nam.sendCustomRequest(request, verb, body);
        tovix::test::waitUntil([reply] { return reply->isFinished(); }, std::chrono::seconds(10));
        const QByteArray bytes = reply->readAll();
        reply->deleteLater();
        return bytes;
    }
    void post(const QString& path, const QByteArray& json) { call("POST", path, json); }
    void publish(const QString& channel, const QString& version, const QByteArray& package) {
        // Channel and version enter the query as given, so they need characters that are valid in
        // a URL.
        call("POST", QStringLiteral("/demo/update/publish?channel=%1&version=%2&notes=Fixes").arg(channel, version), package);
    }
    QUrl feed() const { return QUrl(server->baseUrl() + QStringLiteral("/demo-updates")); }

    QString channel() const { return QStringLiteral("pilot-") + hostRuntimeIdentifier(); }

    std::shared_ptr<FeedInstallerFramework> framework(const QString& installed, const QString& staging, QString helper = {}) {
        FeedInstallerFramework::Options o;
        o.installedVersion = installed;
        o.stagingFolder = staging;
        o.helperProgram = std::move(helper);
        // The target lies inside the staging folder, so an update aims at a path the test chose
        // and not at the running test program.
        o.targetExecutable = staging + QStringLiteral("/program");
        o.allowLoopbackHttp = true;
        return std::make_shared<FeedInstallerFramework>(o);
    }
    std::shared_ptr<InstallerDesktopUpdateRepository> repository(std::shared_ptr<FeedInstallerFramework> f) {
        auto r = std::make_shared<InstallerDesktopUpdateRepository>(
            std::move(f), InstallerDesktopUpdateRepository::Settings{feed(), hostRuntimeIdentifier(), true});
        // Initialization is run to its end here, so the caller gets a repository that has already
        // been started.
        tovix::test::runTask(r->initialize(DesktopDistribution::pilot));
        return r;
    }

    std::unique_ptr<demo::DemoServer> server;
    // Declared after the server and so destroyed before it: the client side goes first.
    QNetworkAccessManager nam;
};

}  // namespace tovix::desktop_update::fakes
