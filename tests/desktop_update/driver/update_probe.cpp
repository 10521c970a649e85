// A throwaway program built in two versions for the apply-cycle test. Each start appends its
// version to the report file; the first version then updates itself through the installer layer
// against the given feed (check, download, hand-over to the helper) and exits.
//
// update_probe --feed URL --staging DIR --report FILE --helper PROGRAM

#include "features/desktop_update/data/installer_desktop_update_repository.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QFile>
#include <QTimer>

namespace {

QString argumentOf(const QStringList& args, const char* name) {
    const qsizetype i = args.indexOf(QString::fromLatin1(name));
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : QString();
}

QCoro::Task<int> updateItself(QStringList args) {
    using namespace tovix::desktop_update;
    FeedInstallerFramework::Options o;
    o.installedVersion = QStringLiteral(PROBE_VERSION);
    o.stagingFolder = argumentOf(args, "--staging");
    o.helperProgram = argumentOf(args, "--helper");
    o.targetExecutable = QCoreApplication::applicationFilePath();
    o.restartArguments = args.mid(1);
    o.allowLoopbackHttp = true;
    InstallerDesktopUpdateRepository repository(std::make_shared<FeedInstallerFramework>(o),
                                                {QUrl(argumentOf(args, "--feed")), hostRuntimeIdentifier(), true});
    try {
        co_await repository.initialize(tovix::DesktopDistribution::pilot);
        const auto update = co_await repository.check(false, QStringLiteral("2.0.0"));
        if (!update) co_return 2;
        co_await repository.download(*update, [](int) { return true; });
        co_await repository.scheduleRestart();
    } catch (const std::exception& e) {
        QFile report(argumentOf(args, "--report"));
        if (report.open(QIODevice::Append)) report.write(QByteArray("failed ") + e.what() + '\n');
        co_return 3;
    }
    co_return 0;
}

QCoro::Task<void> runProbe(QStringList args) {
    const int code = co_await updateItself(std::move(args));
    QCoreApplication::exit(code);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QFile report(argumentOf(args, "--report"));
    if (report.open(QIODevice::Append)) report.write(QByteArray(PROBE_VERSION) + '\n');
    report.close();
    if (QStringLiteral(PROBE_VERSION) != QLatin1String("1.0.0")) return 0;
    QTimer::singleShot(0, [args] { runProbe(args); });
    return app.exec();
}
