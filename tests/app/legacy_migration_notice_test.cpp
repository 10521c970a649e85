// The line about what the migration brought over: what it copied, and apart from that what it
// will send, counted as sales and customers rather than as the operations that carry them.

#include "app/legacy_migration_notice.h"

#include "core/localization/translator.h"

#include <QScopeGuard>

#include <gtest/gtest.h>

namespace tovix::app {
namespace {

// The expected texts use the ru translations from the source tree, so the plural forms are checked
// too: 1 продажа but 30 продаж, 2 клиента but 5 клиентов.
TEST(LegacyMigrationNotice, CountsWhatWillBeSentApartFromWhatWasCopied) {
    Translator::instance().load(QStringLiteral(TOVIX_SOURCE_DIR "/assets/translations"));
    Translator::instance().setLanguage(QStringLiteral("ru"));
    // The translator is a shared instance, so the guard points it away from these translations
    // when the test ends, on an early exit as well.
    const auto untranslated = qScopeGuard([] { Translator::instance().load(QStringLiteral("/nonexistent")); });
    const auto summary = [](qint64 orders, qint64 customers, qint64 debts, qint64 products, qint64 operations, qint64 unsentOrders,
                            qint64 unsentCustomers) {
        legacy::LegacyMigrationSummary s;
        s.orders = orders;
        s.customers = customers;
        s.clientDebts = debts;
        s.products = products;
        s.operations = operations;
        // The sum takes the five copied counts, 30 + 5 + 6 + 40 + 6 = 87 in the first row. The two
        // unsent counts stay out of it.
        s.held = orders + customers + debts + products + operations;
        s.unsentOrders = unsentOrders;
        s.unsentCustomers = unsentCustomers;
        return s;
    };
    // Counts of zero are left out of the sentence. The operations are named only in the third row,
    // which has no unsent sale or customer to name instead; the last row, with every count zero,
    // gets a text of its own.
    const struct {
        const char* what;
        legacy::LegacyMigrationSummary summary;
        QString text;
    } cases[] = {
        {"ten unsent sales and two customers behind six operations", summary(30, 5, 6, 40, 6, 10, 2),
         QStringLiteral("Данные прежней версии программы перенесены: 30 продаж, 5 клиентов, 6 долгов, 40 товаров. "
                        "На сервер будут отправлены: 10 продаж, 2 клиента.")},
        {"one unsent sale, nothing else copied", summary(1, 0, 0, 0, 1, 1, 0), QStringLiteral("Данные прежней версии программы перенесены: 1 продажа. На сервер будут отправлены: 1 продажа.")},
        {"an operation that names no sale or customer", summary(0, 0, 0, 0, 1, 0, 0),
         QStringLiteral("Данные прежней версии программы перенесены: 1 неотправленная операция.")},
        {"nothing new", summary(0, 0, 0, 0, 0, 0, 0), QStringLiteral("Данные прежней версии программы уже были перенесены: нового в них не нашлось.")},
    };
    for (const auto& k : cases) EXPECT_EQ(legacyMigrationNoticeText(k.summary), k.text) << k.what;
}

}  // namespace
}  // namespace tovix::app
