#pragma once

// The application's own composition (root and session scopes, a real database file in a
// temporary home) against the demo server in the test's process on a free port: the steps a
// cashier takes from sign-in to a paid sale, each through the controllers the pages use.

#include "app/di/injection.h"
#include "core/config/server_environment.h"
#include "core/di/container.h"
#include "core/value/value.h"

#include "coro_test.h"
#include "log_capture.h"
#include "scoped_env.h"
#include "temp_dir.h"

#include "server/demo_server.h"

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QWidget>

#include <memory>

namespace tovix::sale {
class SaleBloc;
}

namespace tovix::e2e {

using namespace std::chrono_literals;

// A product of the demo catalogue chosen for a scan, with the code the scanner sends.
struct Scan {
    QString productId;
    QString code;
    double quantity = 1;
};

class MainRoadTest : public test::TempDirTest {
protected:
    MainRoadTest();
    ~MainRoadTest() override;
    void SetUp() override;
    void TearDown() override;

    // The application's root over this home, its development addresses at the test's server.
    void openRoot(di::Container& in);
    // Sign-in with the company "dev:demo" and the demo administrator, then the session begins.
    void signIn();
    // The same on another instance's container over this home, as the given demo user.
    void signInOn(di::Container& in, const QString& phone = QStringLiteral("998901112233"),
                  const QString& password = QStringLiteral("demo1234"));
    // Ends the session as the profile sheet's sign-out does.
    void signOut();
    // The same sign-in typed into the sign-in pages the router shows.
    void signInThroughPages();
    // The first data download through the dialog's progress, until it reports completion.
    void firstDownload();
    // Starts the first download and waits until it has completed or failed (false: neither).
    bool startFirstDownloadToItsEnd();
    // Opens the shift of the shop's fiscal cash box and joins this device to it.
    void openShift();
    // Three scans: two counted products and one weighed product by its scale barcode.
    QList<Scan> chooseScans(int offset);
    // A new sale with the scans in it; answers the order id.
    QString sell(sale::SaleBloc& bloc, const QList<Scan>& scans);
    // Pays the open order of `bloc`: `cash` in cash, the rest by card; fiscalised when asked.
    void pay(sale::SaleBloc& bloc, double cash, bool fiscalise);

    // The server API clients made from here on give up on an answer after `receive`.
    void shortenApiTimeouts(std::chrono::milliseconds receive);

    // The inspection interface of the demo server.
    Json demoState();
    // Orders the server holds with this id.
    QList<Json> uploadedOrders(const QString& orderId);
    // Wakes the outbound engine and waits until the server holds the order (or the limit passes).
    bool awaitUpload(const QString& orderId, std::chrono::milliseconds limit = 30s);
    // One pass of the outbound engine to its end, after the one under way.
    void runOutboundPass();
    double serverStock(const QString& productId);
    // Saves what `widget` shows as "<name>.png" in the build folder's e2e_screenshots.
    void saveScreenshot(QWidget* widget, const QString& name);

    // The demo catalogue's size; a fixture sets it in its constructor.
    int seedProducts = 300;
    test::ScopedEnv home_, profile_, data_, config_;
    test::LogCapture log;
    std::unique_ptr<demo::DemoServer> server;
    // The process's container, which the router's page builders look things up in.
    di::Container& c;
    QNetworkAccessManager nam;
    QString shopId;
    QString cashboxId;
    QString historyId;
};

}  // namespace tovix::e2e
