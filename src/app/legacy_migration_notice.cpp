#include "app/legacy_migration_notice.h"

#include "core/localization/translator.h"
#include "core/services/session_scope_controller.h"
#include "core/shared_ui/flash/app_flash_bar.h"

#include <QStringList>

namespace tovix::app {

QString legacyMigrationNoticeText(const legacy::LegacyMigrationSummary& summary) {
    const Translator& t = Translator::instance();
    if (summary.broughtOver() == 0) return t.tr(QStringLiteral("LEGACY_MIGRATION_NOTHING_NEW"));
    auto add = [&](QStringList& parts, const char* key, qint64 count) {
        if (count > 0) parts << t.plural(QString::fromLatin1(key), double(count), {{QStringLiteral("count"), QString::number(count)}});
    };
    QStringList copied;
    add(copied, "LEGACY_MIGRATION_SALES", summary.orders);
    add(copied, "LEGACY_MIGRATION_CUSTOMERS", summary.customers);
    add(copied, "LEGACY_MIGRATION_DEBTS", summary.clientDebts);
    add(copied, "LEGACY_MIGRATION_PRODUCTS", summary.products);
    // What goes to the server is counted by what it is, whichever operations will carry it.
    QStringList unsent;
    add(unsent, "LEGACY_MIGRATION_SALES", summary.unsentOrders);
    add(unsent, "LEGACY_MIGRATION_CUSTOMERS", summary.unsentCustomers);
    add(unsent, "LEGACY_MIGRATION_PRODUCTS", summary.unsentProducts);
    // Operations naming none of these (a goods receipt's acceptance) are counted as they are.
    if (unsent.isEmpty()) add(copied, "LEGACY_MIGRATION_OPERATIONS", summary.operations);
    QStringList sentences;
    if (!copied.isEmpty()) sentences << t.tr(QStringLiteral("LEGACY_MIGRATION_DONE"), {}, {{QStringLiteral("items"), copied.join(QStringLiteral(", "))}});
    if (!unsent.isEmpty()) sentences << t.tr(QStringLiteral("LEGACY_MIGRATION_TO_SEND"), {}, {{QStringLiteral("items"), unsent.join(QStringLiteral(", "))}});
    return sentences.join(QLatin1Char(' '));
}

void showLegacyMigrationNotice(QWidget* window, const legacy::AppDB& app, SessionScopeController* session) {
    const auto summary = app.broughtOver();
    if (!window || !summary) return;
    auto* notice = AppFlashBar::show(window, legacyMigrationNoticeText(*summary), FlashBarType::success, 640);
    if (!notice) return;
    notice->keepOn();
    if (!session) return;
    QObject::connect(session, &SessionScopeController::stateChanged, notice, [notice](SessionState state) {
        if (state == SessionState::active) notice->dismiss();
    });
}

}  // namespace tovix::app
