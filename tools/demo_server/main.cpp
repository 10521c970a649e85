// tovix_demo_server [--port N] [--fiscal-port N] [--label-scale-port N] [--products N] [--customers N] [--orders N] [--seed N]
//                   [--token-ttl S] [--gs1-version N] [--gs1-records N] [--no-epos] [--verbose]
// Listens on 127.0.0.1 only. With --port 0 a free port is taken; the ports are printed as
// "port=<n>", "fiscal_port=<n>" and "label_scale_port=<n>" lines first, so a caller can read
// them. The label scale is a fake one on UDP, 1111 unless told otherwise.

#include "server/demo_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <csignal>
#include <cstdio>

namespace {

// An option that was not given leaves *out untouched and counts as success, so the caller's
// initial value is the default that takes effect. Both bounds are inclusive: for a port limited to
// 65535, 65535 is stored, while 65536 prints the allowed range to stderr, returns false and again
// leaves *out as it was.
bool readNumber(const QCommandLineParser& p, const QString& name, qint64 min, qint64 max, qint64* out) {
    if (!p.isSet(name)) return true;
    bool ok = false;
    // ok turns false for empty text, for text with anything but a number in it and for a value
    // beyond 64 bits, so one test below covers malformed and out-of-range input.
    const qint64 v = p.value(name).toLongLong(&ok);
    if (!ok || v < min || v > max) {
        std::fprintf(stderr, "--%s must be a number from %lld to %lld\n", qPrintable(name), static_cast<long long>(min),
                     static_cast<long long>(max));
        return false;
    }
    *out = v;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tovix_demo_server"));
    std::signal(SIGTERM, [](int) { QCoreApplication::quit(); });
    std::signal(SIGINT, [](int) { QCoreApplication::quit(); });

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local stand-in of the retail service for the demo and the tests"));
    parser.addHelpOption();
    // The default text given to an option shows up in the help, but readNumber asks isSet, which
    // is false for a default. The numbers really used are the initial values further down, so a
    // changed default has to be changed in both places.
    parser.addOption({QStringLiteral("port"), QStringLiteral("HTTP and websocket port (0: a free one)"), QStringLiteral("n"), QStringLiteral("8080")});
    parser.addOption({QStringLiteral("fiscal-port"), QStringLiteral("Fiscal service port (0: a free one, -1: none)"), QStringLiteral("n"),
                      QStringLiteral("0")});
    parser.addOption({QStringLiteral("label-scale-port"), QStringLiteral("Fake label scale's UDP port (0: a free one, -1: none)"),
                      QStringLiteral("n"), QStringLiteral("1111")});
    parser.addOption({QStringLiteral("products"), QStringLiteral("Products in the catalogue"), QStringLiteral("n"), QStringLiteral("2000")});
    parser.addOption({QStringLiteral("customers"), QStringLiteral("Customers of the company (at least 10)"), QStringLiteral("n"), QStringLiteral("40")});
    parser.addOption({QStringLiteral("orders"), QStringLiteral("Orders in the history, returns among them (at least 10)"), QStringLiteral("n"), QStringLiteral("44")});
    parser.addOption({QStringLiteral("seed"), QStringLiteral("Seed of the demo data"), QStringLiteral("n"), QStringLiteral("20240601")});
    parser.addOption({QStringLiteral("token-ttl"), QStringLiteral("Access token lifetime in seconds"), QStringLiteral("s"), QStringLiteral("900")});
    parser.addOption({QStringLiteral("gs1-version"), QStringLiteral("Version of the classifier snapshot served first"), QStringLiteral("n"),
                      QStringLiteral("1")});
    parser.addOption({QStringLiteral("gs1-records"), QStringLiteral("Records of the classifier snapshot (0: no snapshot)"), QStringLiteral("n"),
                      QStringLiteral("1000")});
    parser.addOption({QStringLiteral("no-epos"), QStringLiteral("The company without its fiscal module's application (marked goods sold without codes)")});
    parser.addOption({QStringLiteral("verbose"), QStringLiteral("One line per request (method, path, status)")});
    // Ends the process itself for --help and for an unknown option, so the code below runs only
    // with a command line the parser accepted.
    parser.process(app);

    tovix::demo::ServerOptions options;
    // Everything is read as qint64, so one reader serves each option and a value too large for its
    // final type is still seen and refused instead of wrapping.
    qint64 port = 8080, fiscal = 0, labelScale = 1111, products = 2000, customers = 40, orders = 44, seed = 20240601, ttl = 900, gs1Version = 1,
           gs1Records = 1000;
    // The chain stops at the first bad option, so one message is printed even when several are
    // wrong. The lower bound of -1 for the fiscal and label scale ports lets "none" through, while
    // the main port starts at 0 because the server cannot do without it.
    if (!readNumber(parser, QStringLiteral("port"), 0, 65535, &port) ||
        !readNumber(parser, QStringLiteral("fiscal-port"), -1, 65535, &fiscal) ||
        !readNumber(parser, QStringLiteral("label-scale-port"), -1, 65535, &labelScale) ||
        !readNumber(parser, QStringLiteral("products"), 0, 5000000, &products) ||
        !readNumber(parser, QStringLiteral("customers"), 10, 1000000, &customers) ||
        !readNumber(parser, QStringLiteral("orders"), 10, 1000000, &orders) ||
        !readNumber(parser, QStringLiteral("seed"), 0, 0xffffffffLL, &seed) ||
        !readNumber(parser, QStringLiteral("token-ttl"), 1, 365LL * 24 * 3600, &ttl) ||
        !readNumber(parser, QStringLiteral("gs1-version"), 1, 1LL << 40, &gs1Version) ||
        !readNumber(parser, QStringLiteral("gs1-records"), 0, 2000000, &gs1Records)) {
        // Exit code 2 stands for a bad option and 1 for a server that could not listen, so a
        // calling script can tell them apart.
        return 2;
    }
    // These narrowing casts lose nothing because of the ranges checked above: 65535 fits quint16,
    // 5000000 fits int and 0xffffffff fits quint32. Widening a range means looking at the type
    // here as well.
    options.port = quint16(port);
    options.fiscalPort = int(fiscal);
    options.labelScalePort = int(labelScale);
    options.seed.products = int(products);
    options.seed.customers = int(customers);
    options.seed.orders = int(orders);
    options.seed.seed = quint32(seed);
    options.accessTokenSeconds = ttl;
    options.gs1Version = gs1Version;
    options.gs1Records = gs1Records;
    options.quiet = !parser.isSet(QStringLiteral("verbose"));
    options.eposApplication = !parser.isSet(QStringLiteral("no-epos"));

    // Declared after app, so it is destroyed before it: the server goes away while the application
    // object still exists.
    tovix::demo::DemoServer server(options);
    // Has to come before the ports are printed, because a port asked for as 0 has no number until
    // the server listens. The message below shows the numbers asked for, so a 0 in it means a free
    // port was wanted.
    if (!server.start()) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%lld (or the fiscal port %lld, or the label scale's UDP port %lld)\n",
                     static_cast<long long>(port), static_cast<long long>(fiscal), static_cast<long long>(labelScale));
        return 1;
    }
    // With a label scale to upload to, the demo company has the label-scale application.
    if (options.labelScalePort >= 0) {
        // Changes the seeded records in place, after the start but before the event loop is
        // entered. Port 0 counts as having a scale, and -1 leaves the application as the seed made
        // it.
        for (auto& a : server.store().applications) {
            // The default in value makes a record without an id compare unequal instead of
            // throwing. If no record has this id, nothing changes.
            if (a.value("id", std::string()) == "b1ab72a1-1327-449f-b669-3ac34cfcadd2") a["app_company_status"] = 1;
        }
    }
    // Taken from the server and not from the options: with --port 0 the option still says 0, while
    // the server knows the port it got.
    std::printf("port=%u\nfiscal_port=%u\nlabel_scale_port=%u\n", server.port(), server.fiscalPort(), server.labelScalePort());
    std::printf("demo server on %s (company \"demo\", %lld products)\n", qPrintable(server.baseUrl()),
                static_cast<long long>(products));
    // Standard output into a pipe is buffered in blocks, and exec does not return while the server
    // runs. Without the flush a caller waiting for the port lines could wait for good.
    std::fflush(stdout);
    // Blocks until quit is called, and its result becomes the exit code.
    return app.exec();
}
