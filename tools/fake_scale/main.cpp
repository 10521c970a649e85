// Serves one checkout scale on a pseudo-terminal until it is stopped: prints "device=<name>"
// first, so that a script can list that name among the scale ports.
//   tovix_fake_scale --protocol pos2m --weight 0.750 [--unstable] [--pounds]

#include "fake_scale_device.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A checkout scale on a pseudo-terminal"));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("protocol"), QStringLiteral("generic, pos2m, casM or casMPassive"), QStringLiteral("name"), QStringLiteral("pos2m")});
    parser.addOption({QStringLiteral("weight"), QStringLiteral("the weight in kilograms"), QStringLiteral("kg"), QStringLiteral("1.250")});
    parser.addOption({QStringLiteral("unstable"), QStringLiteral("the weight never settles")});
    parser.addOption({QStringLiteral("pounds"), QStringLiteral("CAS-M frames in pounds")});
    parser.process(app);

    const auto protocol = tovix::fake_scale::fakeScaleProtocolFromName(parser.value(QStringLiteral("protocol")));
    bool ok = false;
    const double weight = parser.value(QStringLiteral("weight")).toDouble(&ok);
    if (!protocol || !ok) {
        std::fprintf(stderr, "unknown protocol or weight\n");
        return 2;
    }
    tovix::fake_scale::FakeScaleDevice device(*protocol, weight);
    if (parser.isSet(QStringLiteral("unstable"))) device.setBehaviour(tovix::fake_scale::FakeScaleBehaviour::unstable);
    device.setPounds(parser.isSet(QStringLiteral("pounds")));
    std::fprintf(stdout, "device=%s\n", qPrintable(device.deviceName()));
    std::fflush(stdout);
    return app.exec();
}
