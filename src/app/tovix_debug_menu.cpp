#include "app/tovix_debug_menu.h"

#include "app/di/injection.h"
#include "core/debugging/presentation/debug_page_dialog.h"
#include "core/debugging/presentation/log_viewer_page.h"
#include "core/debugging/presentation/proxy_settings_dialog.h"
#include "core/di/container.h"
#include "core/local_source/local_storage.h"
#include "core/services/logging/log.h"
#include "core/services/session_scope_controller.h"
#include "core/shared_ui/buttons/widget_button.h"
#include "core/utils/ui_helpers/modal_helpers.h"
#include "features/debugging/presentation/outbound_sync_queue_dialog.h"
#include "features/desktop_update/desktop_update_setup.h"
#include "features/desktop_update/presentation/desktop_update_widgets.h"
#include "features/gs1_snapshot/domain/gs1_snapshot_contracts.h"
#include "features/gs1_snapshot/presentation/gs1_snapshot_debug_dialog.h"
#include "features/sync_engine/presentation/outbound_sync_bloc.h"
#include "network_debugger/features/capture/data/network_log_service.h"
#include "network_debugger/features/inspection/network_page.h"

#include <QKeyEvent>
#include <QLabel>
#include <QShortcut>
#include <QVBoxLayout>

namespace tovix::app {

namespace {

// The menu's own access policy: it grants at once.
class DebugMenuNetworkAccess : public network_debugger::NetworkAccessPolicy {
public:
    bool isGranted() const override { return true; }
};

QAbstractButton* menuEntry(const QString& title, const QString& subtitle, bool enabled, QWidget* parent) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(4, 2, 4, 2);
    column->setSpacing(2);
    auto* t = new QLabel(title, content);
    t->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 600; color: %1;").arg(enabled ? QStringLiteral("#222222") : QStringLiteral("#9E9E9E")));
    auto* s = new QLabel(subtitle, content);
    s->setStyleSheet(QStringLiteral("font-size: 12px; color: #71717A;"));
    column->addWidget(t);
    column->addWidget(s);
    auto* button = new WidgetButton(content, parent);
    button->setPadding(12);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setEnabled(enabled);
    button->setMinimumWidth(420);
    return button;
}

// Opens the chosen target once the menu has gone, on the window the menu was shown over.
QCoro::Task<void> openDebugTarget(QPointer<QWidget> context, DebugMenuDialog::Entry entry, DebugMenuServices services) {
    if (!context) co_return;
    using Entry = DebugMenuDialog::Entry;
    switch (entry) {
    case Entry::logs: {
        auto showing = showDebugPage(context.data(), new LogViewerPage());
        co_await std::move(showing);
        break;
    }
    case Entry::network: {
        network_debugger::NetworkLogService* source = services.network ? services.network() : nullptr;
        auto* page = new network_debugger::NetworkPage(source, std::make_shared<DebugMenuNetworkAccess>(), [](const QString& s) { return s; });
        auto showing = showDebugPage(context.data(), page);
        co_await std::move(showing);
        break;
    }
    case Entry::proxy: {
        auto showing = showProxySettingsDialog(context.data());
        co_await std::move(showing);
        break;
    }
    case Entry::queue: {
        OutboundSyncBloc* bloc = services.queueBloc ? services.queueBloc() : nullptr;
        if (!bloc) break;
        auto showing = showOutboundSyncQueueDialog(context.data(), bloc, services.mayInspect);
        co_await std::move(showing);
        break;
    }
    case Entry::classifier: {
        if (!services.classifier) break;
        auto showing = gs1::showGs1SnapshotDebugDialog(context.data(), services.classifier);
        co_await std::move(showing);
        break;
    }
    case Entry::releaseTrack:
        break;
    }
}

}  // namespace

DebugMenuServices DebugMenuServices::current() {
    DebugMenuServices s;
    auto& c = getIt();
    if (c.isRegistered<SessionScopeController>()) s.sessionActive = c.get<SessionScopeController>()->state() == SessionState::active;
    bool admin = false;
    if (s.sessionActive && c.isRegistered<LocalStorage>()) {
        // The stored flag, or an administrator role among the signed-in user's roles (kept by
        // the company download, as the downloads' own check reads it).
        auto storage = c.get<LocalStorage>();
        admin = storage->isAdmin() || storage->store().getBool(QStringLiteral("syncAdminByRoleName")).value_or(false);
    }
#ifndef NDEBUG
    admin = true;  // a developer build
#endif
    s.mayInspect = admin;
    s.network = [] { return static_cast<network_debugger::NetworkLogService*>(Log::network().get()); };
    if (s.sessionActive && c.isRegistered<OutboundSyncEngine>() && c.isRegistered<OutboundQueueRepository>()) {
        s.queueBloc = [] {
            auto& c = getIt();
            auto storage = c.isRegistered<LocalStorage>() ? c.get<LocalStorage>() : nullptr;
            return new OutboundSyncBloc(c.get<OutboundSyncEngine>(), c.get<OutboundQueueRepository>(),
                                        [storage] { return storage ? storage->companyId() : QString(); });
        };
    }
    s.updater = desktop_update::runningDesktopUpdater();
    if (s.sessionActive && c.isRegistered<gs1::Gs1SnapshotRepository>()) s.classifier = c.get<gs1::Gs1SnapshotRepository>();
    return s;
}

DebugMenuDialog::DebugMenuDialog(const DebugMenuServices& services, QWidget* parent) : DebugDialogFrame(QStringLiteral("Debug menu"), parent) {
    setObjectName(QStringLiteral("debugMenuDialog"));
    setStyleSheet(QStringLiteral("#debugMenuDialog { background: white; border-radius: 24px; }"));
    struct Row {
        Entry entry;
        const char* title;
        const char* subtitle;
        bool shown;
        bool enabled;
    };
    const bool session = services.sessionActive;
    const QList<Row> rows = {
        {Entry::logs, "Application logs", "Open application logs and errors", true, true},
        {Entry::network, "Network logs", "HTTP, WebSocket and file logger status", true, services.mayInspect},
        {Entry::proxy, "Proxy settings", "Route app traffic through a debugging proxy", true, services.mayInspect},
        {Entry::queue, "Sync queue", "Outbound queue and what each row is waiting for", session, bool(services.queueBloc)},
        {Entry::classifier, "Veviza database", "The offline GS1 snapshot: version, checks and downloads", session, bool(services.classifier)},
    };
    // Switching the release track changes what the till installs: administrators only.
    if (services.updater && services.mayInspect) {
        trackSwitch_ = new desktop_update::DesktopUpdateTrackSwitch(services.updater, this);
        body()->addWidget(trackSwitch_);
    }
    int number = 0;
    for (const Row& row : rows) {
        if (!row.shown) continue;
        ++number;
        auto* button = menuEntry(QString::fromLatin1(row.title), QString::fromLatin1(row.subtitle), row.enabled, this);
        button->setObjectName(QStringLiteral("debugMenuEntry") + QString::number(int(row.entry)));
        const Entry entry = row.entry;
        connect(button, &QAbstractButton::clicked, this, [this, entry] { choose(entry); });
        body()->addWidget(button);
        entries_.append({entry, button});
        auto* key = new QShortcut(QKeySequence(Qt::Key(Qt::Key_0 + number)), this);
        connect(key, &QShortcut::activated, this, [this, entry] { choose(entry); });
    }
    for (const auto& [entry, button] : entries_) {
        if (button->isEnabled()) {
            button->setFocus();
            break;
        }
    }
}

QAbstractButton* DebugMenuDialog::entry(Entry entry) const {
    for (const auto& [e, b] : entries_) {
        if (e == entry) return b;
    }
    return nullptr;
}

void DebugMenuDialog::choose(Entry entry) {
    QAbstractButton* button = this->entry(entry);
    if (!button || !button->isEnabled()) return;
    chosen_ = entry;
    accept();
}

QCoro::Task<void> showDebugMenu(QWidget* context, DebugMenuServices services) {
    // Above every sheet and dialog open over the window.
    QPointer<QWidget> host(context ? topLayerOver(context) : nullptr);
    if (!host) co_return;
    auto* menu = new DebugMenuDialog(services);
    auto chosen = std::make_shared<std::optional<DebugMenuDialog::Entry>>();
    QObject::connect(menu, &QDialog::accepted, menu, [menu, chosen] { *chosen = menu->chosen(); });
    auto showing = showDialogCustom<bool>(host.data(), menu);
    co_await std::move(showing);
    // The target replaces the menu: the shortcut may open a new menu above it.
    if (*chosen && host) openDebugTarget(host, **chosen, std::move(services));
}

}  // namespace tovix::app
