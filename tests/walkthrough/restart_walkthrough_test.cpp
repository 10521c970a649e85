// A till restarted as a power cut restarts it, on the real pages: without a credential service it
// signs in again as the same device, so the server's list of devices does not grow; with one (a
// D-Bus session of the test's own with an unlocked keyring, as a desktop has) a restart in the
// middle of an outage opens on the stored sign-in, sells offline, and every sale reaches the
// server once the outage ends.

#include "walkthrough_fixture.h"

#include "core/shared_ui/print/receipt_printing.h"
#include "core/local_source/local_storage.h"
#include "features/new_sale/presentation/pages/sale_page.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace tovix::app {
namespace {

using namespace std::chrono_literals;
using test::pumpEvents;
using test::waitUntil;
using walkthrough::ShellWalkthrough;

class RestartWalkthrough : public ShellWalkthrough {};

// No credential service at all: the credential store lives in memory and a restart forgets the
// sign-in, but not the device.
class RestartWithoutKeyring : public RestartWalkthrough {
protected:
    RestartWithoutKeyring() : noBus_("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tovix-walkthrough-bus") {}
    test::ScopedEnv noBus_;
};

// The power goes while the administrator's sale has a line on the screen; after the second
// restart the cashier signs in on what the till kept: the sale waits among the drafts, and her
// first sale is numbered past it (the server, which never saw the draft, numbers on behind it).
TEST_F(RestartWithoutKeyring, EveryRestartSignsInAsTheSameDevice) {
    const QString tag = QStringLiteral("restart_device");
    ASSERT_NO_FATAL_FAILURE(signIn(QStringLiteral("901112233"), QStringLiteral("demo1234"), tag));
    const QString guid = storage()->store().get(storage_keys::deviceGuid).value_or(QString());
    ASSERT_FALSE(guid.isEmpty()) << "the device GUID is kept in the settings";
    ASSERT_EQ(server_->store().deviceNumbers.size(), 1);
    ASSERT_NO_FATAL_FAILURE(firstDownload(tag));
    new_sale::NewSalePage* page = nullptr;
    ASSERT_NO_FATAL_FAILURE(openSalePage(tag, QStringLiteral("MENU_NEW_SALE"), routes::newSale, page));
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().order.orderId.has_value(); }, 15s));
    const QString draftId = *page->bloc()->state().order.orderId;
    const QString draftNumber = page->bloc()->state().order.orderNumber.value_or(QString());
    window_.activateWindow();
    scan(page, pieceBarcode(4));
    ASSERT_TRUE(waitUntil([&] { return !page->bloc()->state().order.items.isEmpty(); }, 15s)) << "the scan gives its line";
    shot(tag + QStringLiteral("_line_on_screen"));

    const QStringList users[] = {{QStringLiteral("901112233"), QStringLiteral("demo1234")}, {QStringLiteral("902223344"), QStringLiteral("kassa1234")}};
    for (int restart = 1; restart <= 2; ++restart) {
        ASSERT_NO_FATAL_FAILURE(restartProgram());
        ASSERT_TRUE(waitUntil([&] { return router().location() == routes::authDomain; }, 15s))
            << "without a credential service the sign-in is asked again; at " << router().location().toStdString();
        const QStringList& user = users[restart - 1];
        ASSERT_NO_FATAL_FAILURE(signIn(user[0], user[1], tag + QString::number(restart)));
        EXPECT_EQ(storage()->store().get(storage_keys::deviceGuid), std::optional<QString>(guid)) << "restart " << restart;
        EXPECT_EQ(server_->store().deviceNumbers.size(), 1) << "the server knows one device after restart " << restart;
    }

    // The cashier: her own first download, the administrator's shift joined, a sale of her own.
    ASSERT_NO_FATAL_FAILURE(firstDownload(tag + QStringLiteral("_cashier")));
    ASSERT_NO_FATAL_FAILURE(openSalePage(tag + QStringLiteral("_cashier"), QStringLiteral("MENU_NEW_SALE"), routes::newSale, page));
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().order.orderId.has_value(); }, 15s));
    const QString number = page->bloc()->state().order.orderNumber.value_or(QString());
    shot(tag + QStringLiteral("_cashier_sale"));
    EXPECT_NE(*page->bloc()->state().order.orderId, draftId);
    EXPECT_EQ(number.size(), draftNumber.size());
    EXPECT_GT(number, draftNumber) << "numbered past the draft: " << number.toStdString() << " after " << draftNumber.toStdString();

    auto* drafts = openDraftsAndParked(page);
    ASSERT_NE(drafts, nullptr);
    const auto listed = [&] {
        for (const auto& o : drafts->bloc()->state().drafts) {
            if (o.id == draftId) return o.orderNumber == std::optional<QString>(draftNumber) && o.orderDetail && o.orderDetail->orderItems && !o.orderDetail->orderItems->isEmpty();
        }
        return false;
    };
    EXPECT_TRUE(waitUntil([&] { return drafts->tab() == 0 && listed(); }, 15s)) << "the sale the power cut left is among the drafts, with its line";
    shot(tag + QStringLiteral("_drafts"));
}

// A D-Bus session of the test's own with gnome-keyring unlocked in it, in the test's home; the
// program reaches it through DBUS_SESSION_BUS_ADDRESS, never the desktop's session.
class PrivateKeyring {
public:
    ~PrivateKeyring() { stop(); }

    // Empty when it runs; otherwise why it cannot.
    QString start(const QString& home) {
        const QString busProgram = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        const QString keyringProgram = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
        if (busProgram.isEmpty() || keyringProgram.isEmpty()) {
            return QStringLiteral("needs dbus-daemon and gnome-keyring-daemon (Debian packages dbus and gnome-keyring)");
        }
        QDir(home).mkpath(QStringLiteral("run"));
        QFile::setPermissions(home + QStringLiteral("/run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        bus_.setProcessEnvironment(env);
        bus_.start(busProgram, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
        if (!bus_.waitForStarted(5000)) return QStringLiteral("dbus-daemon did not start");
        if (!waitUntil([&] { return bus_.canReadLine(); }, 10s)) return QStringLiteral("dbus-daemon gave no address");
        address = QString::fromUtf8(bus_.readLine()).trimmed();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        keyring_.setProcessEnvironment(env);
        keyring_.start(keyringProgram, {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
        if (!keyring_.waitForStarted(5000)) return QStringLiteral("gnome-keyring-daemon did not start");
        keyring_.write("walkthrough");
        keyring_.closeWriteChannel();
        // The secret service answers once the daemon took its name on the bus.
        const QString ask = QStandardPaths::findExecutable(QStringLiteral("dbus-send"));
        if (ask.isEmpty()) {
            // Nothing here can ask the bus who owns the name: the daemon's usual start-up time.
            pumpEvents(1500ms);
            return {};
        }
        const bool named = waitUntil(
            [&] {
                QProcess probe;
                probe.setProcessEnvironment(env);
                probe.start(ask, {QStringLiteral("--session"), QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("--print-reply"),
                                  QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
                                  QStringLiteral("string:org.freedesktop.secrets")});
                probe.waitForFinished(3000);
                return probe.readAllStandardOutput().contains("boolean true");
            },
            10s);
        return named ? QString() : QStringLiteral("gnome-keyring-daemon did not offer the secret service");
    }

    void stop() {
        for (QProcess* p : {&keyring_, &bus_}) {
            if (p->state() == QProcess::NotRunning) continue;
            p->kill();
            p->waitForFinished(3000);
        }
    }

    QString address;

private:
    QProcess bus_;
    QProcess keyring_;
};

class RestartWithKeyring : public RestartWalkthrough {
protected:
    void SetUp() override {
        const QString why = keyring_.start(tempPath(QStringLiteral("keyring_home")));
        if (!why.isEmpty()) GTEST_SKIP() << "no credential service for this walkthrough: " << why.toStdString();
        bus_ = std::make_unique<test::ScopedEnv>("DBUS_SESSION_BUS_ADDRESS", keyring_.address.toUtf8());
        RestartWalkthrough::SetUp();
    }
    void TearDown() override {
        if (!bus_) return;
        RestartWalkthrough::TearDown();
        keyring_.stop();
        bus_.reset();
    }

    PrivateKeyring keyring_;
    std::unique_ptr<test::ScopedEnv> bus_;
};

TEST_F(RestartWithKeyring, APowerCutDuringAnOutageOpensOnTheStoredSignInAndSellsOffline) {
    const QString tag = QStringLiteral("restart_outage");
    ASSERT_NO_FATAL_FAILURE(signIn(QStringLiteral("901112233"), QStringLiteral("demo1234"), tag));
    ASSERT_NO_FATAL_FAILURE(firstDownload(tag));
    ASSERT_TRUE(waitUntil([&] { return mainPage()->bloc()->state().user.currentShopId.has_value(); }, 10s));
    new_sale::NewSalePage* page = nullptr;
    ASSERT_NO_FATAL_FAILURE(openSalePage(tag, QStringLiteral("MENU_NEW_SALE"), routes::newSale, page));
    test::runTask(storage()->store().put(QStringLiteral("receiptPrintMode"), printing::receiptPrintModeName(printing::ReceiptPrintMode::never)));
    const QString barcode = pieceBarcode(10);
    ASSERT_FALSE(barcode.isEmpty());
    QStringList paid;
    paid << payOneSaleByF1(page, barcode);

    // The service fails everything, and the power goes while it does.
    demo::FaultBook::Failure outage;
    outage.path = QStringLiteral("*");
    outage.status = 503;
    outage.remaining = 1000000;
    server_->faults().addFailure(outage);
    paid << payOneSaleByF1(page, barcode);
    shot(tag + QStringLiteral("_before_the_cut"));
    ASSERT_NO_FATAL_FAILURE(restartProgram());

    ASSERT_TRUE(waitUntil([&] { return router().location() == routes::dashboardPage; }, 20s))
        << "the stored sign-in opens the till; at " << router().location().toStdString();
    EXPECT_EQ(getIt().get<SessionScopeController>()->state(), SessionState::active);
    shot(tag + QStringLiteral("_restarted"));
    ASSERT_NO_FATAL_FAILURE(openSalePage(tag + QStringLiteral("_after"), QStringLiteral("MENU_NEW_SALE"), routes::newSale, page));
    paid << payOneSaleByF1(page, barcode);
    paid << payOneSaleByF1(page, barcode);
    shot(tag + QStringLiteral("_sold_offline"));
    for (const auto& id : paid) ASSERT_FALSE(id.isEmpty());
    for (const auto& id : paid.mid(1)) EXPECT_EQ(uploadsOf(id), 0) << "nothing reached the server during the outage";

    server_->faults().clear();
    ASSERT_NO_FATAL_FAILURE(expectEachUploadedOnce(paid));
    shot(tag + QStringLiteral("_uploaded"));
}

}  // namespace
}  // namespace tovix::app
