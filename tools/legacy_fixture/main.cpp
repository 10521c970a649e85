// tovix_legacy_fixture [--orders N] [--products N]: writes the legacy store "tovix_db" into the
// store folder of this profile ("USERPROFILE", or the platform's local data folder), as an
// earlier release of the till would have left it for the demo company (demo_legacy_store.h).
// Refuses to write over a store that is already there.

#include "demo_legacy_store.h"

#include "database/app_db.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption ordersOption(QStringLiteral("orders"), QStringLiteral("Sales to write."), QStringLiteral("n"), QStringLiteral("30"));
    QCommandLineOption productsOption(QStringLiteral("products"), QStringLiteral("Catalogue products to copy."), QStringLiteral("n"),
                                      QStringLiteral("200"));
    parser.addOption(ordersOption);
    parser.addOption(productsOption);
    parser.process(app);
    try {
        const auto written = tovix::legacy::writeDemoLegacyStore(tovix::legacy::AppDB::storeFolder(), parser.value(ordersOption).toInt(),
                                                                 parser.value(productsOption).toInt());
        std::printf("store=%s\nproducts=%d\norders=%d\nunsent=%lld\nqueued=%lld\nreturns=%lld\ncustomers=5\ndebts=%lld\ncashbox=%s\n",
                    qPrintable(written.file), written.products, written.orders, qlonglong(written.unsentOrderIds.size()),
                    qlonglong(written.queuedOrderIds.size()), qlonglong(written.returnIds.size()), qlonglong(written.debtIds.size()),
                    qPrintable(written.cashboxId));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s; remove it first.\n", e.what());
        return 1;
    }
    return 0;
}
