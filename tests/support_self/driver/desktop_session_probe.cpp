// A test program like every other, on the main they all share: started by DesktopSession.*
// (support_tests) under a desktop session's variables, it must meet no session bus and no
// credential store, and draw with the toolkit's plain look.
#include "core/local_source/secure_storage.h"

#include "coro_test.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDialogButtonBox>
#include <QPushButton>

namespace tovix {
namespace {

using namespace std::chrono_literals;

TEST(DesktopSessionProbe, MeetsNoSessionBusAndNoCredentialStore) {
    EXPECT_FALSE(QDBusConnection::sessionBus().isConnected());
    // The application's own store answers at once that there is none to keep the entry.
    KeychainSecureStorage keychain(QStringLiteral("tovix_desktop_probe"));
    EXPECT_THROW(test::runTask(keychain.write(QStringLiteral("probe"), QStringLiteral("kept")), 20s), SecureStorageError);
}

TEST(DesktopSessionProbe, DrawsWithTheToolkitsPlainLook) {
    // A desktop's theme gives the standard buttons texts of its own ("&Cancel").
    QDialogButtonBox buttons(QDialogButtonBox::Cancel);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancel"));
}

}  // namespace
}  // namespace tovix
