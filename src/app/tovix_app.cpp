#include "app/tovix_app.h"

#include "app/route/app_router.h"
#include "app/route/all_sales_pages.h"
#include "app/route/product_import_pages.h"
#include "app/route/catalog_pages.h"
#include "app/route/customer_pages.h"
#include "app/route/debt_pages.h"
#include "app/route/application_pages.h"
#include "app/route/equipment_pages.h"
#include "app/route/sale_pages.h"
#include "app/route/session_shell_pages.h"
#include "core/shared_ui/focus_ring.h"
#include "core/shared_ui/scaling_box.h"
#include "core/shared_ui/styles/tovix_scroll_behavior.h"
#include "core/shared_ui/tooltip/custom_tool_tip.h"
#include "core/utils/ui_helpers/blocked_window_keys.h"
#include "core/utils/ui_helpers/modal_helpers.h"
#include "features/desktop_update/presentation/desktop_update_widgets.h"

#include <QApplication>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace tovix::app {

namespace {

// The application's key listener: no key or hotkey reaches a page while a dialog or sheet lies
// over it (the dialog takes them), and every key event goes to the handler, on every page and
// also while a dialog is open.
class GlobalKeyListener : public QObject {
public:
    GlobalKeyListener(std::function<void(QWidget*, QKeyEvent*)> handler, QObject* parent)
        : QObject(parent), handler_(std::move(handler)) {
        setObjectName(QStringLiteral("debugMenuGlobalListener"));
        qApp->installEventFilter(this);
    }
    ~GlobalKeyListener() override {
        if (qApp) qApp->removeEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (guardModalKeys(watched, event)) return true;
        if (!handler_ || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // One key event visits the window, the focus widget and its parents: hand it over once.
        const Seen seen{key, key->type(), key->timestamp(), key->key()};
        if (seen == last_) return false;
        last_ = seen;
        handler_(contextFor(watched), key);
        return false;
    }

private:
    // The application's window: what opens from anywhere opens over it, not over whichever sheet,
    // dialog or pop-up of its own has the keys (that one may close meanwhile, or be drawn inside
    // the window's scaled pages).
    QWidget* contextFor(QObject* watched) const {
        if (auto* app = qobject_cast<QWidget*>(parent()); app && app->window()->isVisible()) return app->window();
        if (QWidget* active = QApplication::activeWindow()) return active;
        auto* w = qobject_cast<QWidget*>(watched);
        return w ? w->window() : nullptr;
    }

    struct Seen {
        const QKeyEvent* event = nullptr;
        QEvent::Type type = QEvent::None;
        quint64 timestamp = 0;
        int key = 0;
        bool operator==(const Seen&) const = default;
    };
    std::function<void(QWidget*, QKeyEvent*)> handler_;
    Seen last_;
};

}  // namespace

TovixApp::TovixApp(std::shared_ptr<SessionScopeController> session, Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), keyListener_(nullptr) {
    setObjectName(QStringLiteral("tovixApp"));
    installFocusRing();
    // Every tooltip of the application is the kit's.
    AppToolTip::install();
    keepFocusKeysOnModals();
    keepKeysForOpeningModals();
    if (switchesOf(options_.distribution).sendsLegacyVersionCheck && options_.legacyVersionCheck) options_.legacyVersionCheck();
    installSessionShellPages();
    installSalePages();
    installCustomerPages();
    installDebtPages();
    installApplicationPages();
    installCatalogPages();
    installEquipmentPages();
    installAllSalesPages();
    installProductImportPages();
    router_ = new AppRouter(std::move(session), this);
    scalingBox_ = new ScalingBox(router_->rootNavigator(), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scalingBox_);
    keyListener_ = new GlobalKeyListener(options_.keyHandler, this);
    if (options_.desktopUpdater) new desktop_update::DesktopForceUpdateListener(options_.desktopUpdater, this);
    applyTheme();
    // Every scroll area drags with mouse and touch alike and stops at its ends.
    if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance())) TovixScrollBehavior::install(application);
}

TovixApp::~TovixApp() = default;

void TovixApp::applyTheme() {
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0xF4, 0xF5, 0xF7));
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Button, Qt::white);
    p.setColor(QPalette::Highlight, QColor(0xBB, 0xDE, 0xFB));
    p.setColor(QPalette::HighlightedText, Qt::black);
    setPalette(p);
    setAutoFillBackground(true);
    // The pages live in the scaler's scene, where the view's palette does not reach.
    if (QWidget* pages = scalingBox_->child()) {
        pages->setPalette(p);
        pages->setAutoFillBackground(true);
    }
    scalingBox_->setBackgroundBrush(p.color(QPalette::Window));
}

}  // namespace tovix::app
