// Test entry point: a QApplication on the offscreen platform, so widget tests run headless, and
// a Documents folder of the run's own, so logs never land in the user's folder, and no session
// bus of the desktop, so no credential ever lands in the user's keyring. A run that names a screen
// size in TOVIX_TEST_XVFB draws on a private X server of that size instead.
#include <gtest/gtest.h>

#include "core/services/logging/documents_folder.h"
#include "desktop_session.h"
#include "xvfb_server.h"

#include <QApplication>
#include <QTemporaryDir>

int main(int argc, char** argv) {
    // Before any child process (the private X server among them) inherits the environment.
    tovix::test::leaveDesktopSession();
    // Outlives the application, which talks to it until the end.
    const auto xvfb = tovix::test::XvfbServer::startIfAsked();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir documents;
    tovix::setDocumentsFolderOverride(documents.path());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
