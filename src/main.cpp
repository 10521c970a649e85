/*
 * Starts the desktop application: command line, fonts and translations first, then the main
 * window, then an asynchronous start-up that runs while the event loop turns. The window and the
 * start-up object live on main's stack and the coroutine borrows them by pointer. Shutdown is
 * awaited after the loop ends, while both still exist.
 */
#include "app/di/injection.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "core/localization/translator.h"
#include "core/shared_ui/styles/app_fonts.h"
#include "core/utils/functions/free_memory.h"

#include <QApplication>
#include <QCoroTask>
#include <QCommandLineParser>
#include <QScreen>
#include <QTimer>

namespace {

// Runs start-up; with a screenshot path, renders the first frame after it and exits.
QCoro::Task<void> launch(tovix::app::Startup* startup, tovix::app::MainWindow* window, QString screenshotPath) {
    co_await startup->run();
    if (screenshotPath.isEmpty()) co_return;
    // The zero timer puts the grab off to a turn of the event loop. QCoreApplication::exit does
    // nothing before exec has begun, so a start-up that finished without suspending would
    // otherwise not end the program. A failed save gives exit code 1.
    QTimer::singleShot(0, window, [window, screenshotPath] {
        const bool ok = window->grab().save(screenshotPath, "PNG");
        window->closeNow();
        QCoreApplication::exit(ok ? 0 : 1);
    });
}

}  // namespace

int main(int argc, char** argv) {
    tovix::configureHeap();
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("TOVIX 2.0 Desktop"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TOVIX_VERSION));

    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                  QStringLiteral("Render the first frame to a PNG file and exit."),
                                  QStringLiteral("file"));
    parser.addOption(screenshot);
    // Ends the process itself for --help or an unknown option, so no window appears in those
    // cases.
    parser.process(app);

    tovix::loadAppFonts();
    tovix::Translator::instance().load(tovix::Translator::defaultFolder());

    tovix::app::MainWindow window;
    window.setWindowTitle(tovix::app::MainWindow::windowTitleFor(QStringLiteral(TOVIX_VERSION),
                                                                 QStringLiteral(TOVIX_BUILD_NUMBER)));
    // The pages are laid out for 1440x900; a smaller screen gets the window at its own size
    // (narrower ones draw the pages scaled).
    if (const QScreen* screen = window.screen()) window.resize(window.size().boundedTo(screen->availableGeometry().size()));
    window.show();

    // Declared after the window it refers to, so it is destroyed first.
    tovix::app::Startup startup(window, tovix::app::getIt(), {});
    auto running = launch(&startup, &window, parser.isSet(screenshot) ? parser.value(screenshot) : QString());
    const int code = app.exec();
    // waitFor spins an event loop of its own, which lets the shutdown coroutine finish although
    // exec has returned.
    QCoro::waitFor(startup.shutDown());
    return code;
}
