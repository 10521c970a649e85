// A bare Qt Widgets window: shown, its first frame rendered to a PNG file, then the program exits,
// as the application does with --screenshot. The yardstick for the application's cold start
// (process start to the first frame of the sign-in page), timed whole-process, the two in turn:
//
//   export QT_QPA_PLATFORM=offscreen HOME=$(mktemp -d); export XDG_DATA_HOME=$HOME/data XDG_CONFIG_HOME=$HOME/config
//   for i in $(seq 30); do
//     /usr/bin/time -f 'app %e s' build/ci/bin/tovix_desktop --screenshot /tmp/signin.png
//     /usr/bin/time -f 'bare %e s' build/ci/bin/bare_window --screenshot /tmp/bare.png
//   done
//
// The empty home makes the application start signed out, so its first frame is the sign-in page.

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QString path;
    const QStringList args = QCoreApplication::arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--screenshot"));
    if (at >= 0 && at + 1 < args.size()) path = args[at + 1];

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Hello")));
    window.resize(1440, 900);  // the main window's size
    window.show();
    QTimer::singleShot(0, &window, [&window, path] {
        const bool ok = path.isEmpty() || window.grab().save(path, "PNG");
        QCoreApplication::exit(ok ? 0 : 1);
    });
    return app.exec();
}
