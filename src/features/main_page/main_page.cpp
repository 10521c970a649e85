/*
 * Builds the frame around the pages: a side menu, the content widget beside it and an overlay
 * layer above both. Navigation runs through changePage, which may first offer to replace a closed
 * shift, then asks for the route's argument and sends the router there; moves made elsewhere come
 * back through followLocation, so the menu's mark agrees with the router. State from the bloc
 * passes through render for the menu and footer, and then through react for one-time messages.
 * Long operations are coroutines that hold the shell in a QPointer and test it after a wait, since
 * the shell can be destroyed while they are suspended.
 */
#include "features/main_page/main_page.h"
#include "features/shared/gcc_workarounds.h"

#include "core/async/async.h"
#include "core/async/subscription.h"
#include "core/debugging/log.h"
#include "core/local_source/local_storage.h"
#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/dialogs/kit_dialogs.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/shared_ui/focus_chain.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/ui_helpers/modal_helpers.h"
#include "features/main_page/main_bloc.h"
#include "features/main_page/profile_sheet.h"
#include "features/open_cashbox/open_cashbox_page.h"
#include "features/shared/cashbox_gate_log.h"
#include "features/shared/service_status_notice.h"

#include <QApplication>
#include <QCheckBox>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QStackedWidget>
#include <QTimeZone>
#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace tovix::main_page {

namespace {

// The pattern carries no time zone. checkOnline writes UTC with it, so a reader has to mark the
// parsed value as UTC before comparing it.
const QString kOnlinePattern = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// Process-wide: every shell instance shares it.
bool gMenuExpanded = true;

QString quoted(const QString& s) {
    return QLatin1Char('"') + s + QLatin1Char('"');
}

// Name of the dynamic property that leaveFocusToPage sets and giveThePageTheKeys reads; both must
// use this same constant.
const char* const kOwnFocusProperty = "tovixLeavesFocusToPage";

// An exact match on the whole path: "/newSale" counts, while "/newSale/1" or "newSale" does not.
bool isSalePath(const QString& path) {
    return path == QLatin1String("/newSale") || path == QLatin1String("/grocerySale") || path == QLatin1String("/allSales");
}

// The dialog of a shift closed on the server.
class CashboxHistoryClosed : public QWidget {
public:
    // The button only runs `reconnect` and does not close the dialog. Closing is left to the flow
    // in showClosedShiftDialog, which does it once the cashbox page opened on top has gone.
    CashboxHistoryClosed(std::function<void()> reconnect, QWidget* parent = nullptr) : QWidget(parent) {
        setObjectName(QStringLiteral("cashboxHistoryClosed"));
        setFixedWidth(608);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(32, 32, 32, 32);
        column->setAlignment(Qt::AlignCenter);
        auto* icon = new QLabel(this);
        icon->setPixmap(AppIcons::warningCircular(AppIcons::kBrandBlue).pixmap());
        icon->setAlignment(Qt::AlignCenter);
        column->addWidget(icon);
        auto* title = new QLabel(tovix::tr(QStringLiteral("CASHBOX_REMOVED_TITLE")), this);
        title->setObjectName(QStringLiteral("dialogTitle"));
        title->setAlignment(Qt::AlignCenter);
        column->addWidget(title);
        auto* text = new QLabel(tovix::tr(QStringLiteral("CASHBOX_REMOVED_DESCRIPTION")), this);
        text->setObjectName(QStringLiteral("dialogText"));
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        column->addWidget(text);
        auto* button = new CustomButton(tovix::tr(QStringLiteral("CASHBOX_RECONNECT")), AppIcons::kBrandBlue, Qt::white, this);
        button->setObjectName(QStringLiteral("cashboxReconnect"));
        button->setFixedHeight(48);
        connect(button, &QAbstractButton::clicked, this, std::move(reconnect));
        column->addWidget(button);
    }
};

// Shown after a day without a connection; only the retry closes it, and only once online.
class BeOnlineDialog : public QWidget {
public:
    // `retry` is handed this widget so that it can close the dialog itself. A click that finds no
    // connection therefore leaves the dialog standing, ready for another try.
    BeOnlineDialog(std::function<void(QWidget*)> retry, QWidget* parent = nullptr) : QWidget(parent) {
        setObjectName(QStringLiteral("beOnlineDialog"));
        setFixedWidth(608);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(32, 32, 32, 32);
        auto* icon = new QLabel(this);
        icon->setPixmap(AppIcons::warningTriangular().pixmap());
        icon->setAlignment(Qt::AlignCenter);
        column->addWidget(icon);
        auto* title = new QLabel(tovix::tr(QStringLiteral("MAIN_PAGE_OFFLINE_TOO_LONG_TITLE")), this);
        title->setObjectName(QStringLiteral("dialogTitle"));
        column->addWidget(title);
        auto* text = new QLabel(tovix::tr(QStringLiteral("MAIN_PAGE_OFFLINE_TOO_LONG_DESCRIPTION")), this);
        text->setObjectName(QStringLiteral("dialogText"));
        text->setWordWrap(true);
        column->addWidget(text);
        auto* button = new CustomButton(tovix::tr(QStringLiteral("SCALES_RETRY")), AppIcons::kBrandBlue, Qt::white, this);
        button->setObjectName(QStringLiteral("beOnlineRetry"));
        button->setFixedHeight(48);
        connect(button, &QAbstractButton::clicked, this, [this, retry = std::move(retry)] { retry(this); });
        column->addWidget(button);
    }
};

}  // namespace

// A function-local static: built on first use, and the same object for everyone in the process. A
// layer shown or a key sent through it reaches every connected shell.
ShellStreams& ShellStreams::instance() {
    static ShellStreams streams;
    return streams;
}

bool MainPage::menuExpanded() {
    return gMenuExpanded;
}

// Marks a page that looks after its own focus. giveThePageTheKeys tests the mark when its queued
// call runs, so setting it during the page's construction or show handling is early enough.
void MainPage::leaveFocusToPage(QWidget* page) {
    page->setProperty(kOwnFocusProperty, true);
}

namespace {

// The reconciliation goes on while the cashier reads the notices: they are not waited for.
QCoro::Task<void> reconcileAndTell(QPointer<MainPage> page, std::function<QCoro::Task<QList<InterruptedSale>>()> run) {
    // `run` is a by-value parameter, so the callable and its captures live in this coroutine's
    // frame for as long as the task it started is running.
    auto running = run();
    const QList<InterruptedSale> sales = co_await std::move(running);
    // The list is handed over without awaiting the notices. With no interrupted sales, or with the
    // shell gone, nothing is shown.
    if (page && !sales.isEmpty()) page->tellInterruptedSales(sales);
}

QCoro::Task<void> printInterrupted(QPointer<MainPage> page, std::function<QCoro::Task<bool>(QString)> print, QString orderId) {
    // Starts as false, so a missing print callable, a false result and an exception all end in the
    // same error message. A successful print shows nothing.
    bool printed = false;
    if (print) {
        try {
            auto printing = print(orderId);
            printed = co_await std::move(printing);
        } catch (...) {
            // The exception stops here. Nobody awaits this task, so the log entry and the flash
            // bar are how a failure becomes known.
            Log::e(QStringLiteral("main page: the receipt of the interrupted order ") + orderId + QStringLiteral(" could not be printed"),
                   std::current_exception());
        }
    }
    if (page && !printed) AppFlashBar::show(page, tovix::tr(QStringLiteral("PRINT_FAILED")), FlashBarType::error);
}

}  // namespace

// Shows the notices one after another: each dialog is awaited before the next is built. The list
// is taken by value because the loop goes on reading it after suspensions, when the caller's copy
// may be gone.
QCoro::Task<void> MainPage::tellInterruptedSales(QList<InterruptedSale> sales) {
    QPointer<MainPage> self(this);
    const QString currency = services_.storage ? services_.storage->retailCurrency() : QStringLiteral("UZS");
    for (const InterruptedSale& sale : sales) {
        if (!self) co_return;
        const QString total = formatMoneyWithCurrency(sale.total, currency);
        const QString description = Translator::instance().tr(
            sale.isReturn ? QStringLiteral("INTERRUPTED_REFUND_DESCRIPTION") : QStringLiteral("INTERRUPTED_SALE_DESCRIPTION"), {},
            {{QStringLiteral("number"), sale.orderNumber}, {QStringLiteral("total"), total}});
        // The callable and the order id are copied for the button's lambda, so it depends neither
        // on the loop variable nor on the shell being alive when it is clicked.
        auto print = self->services_.printReceipt;
        const QString orderId = sale.orderId;
        auto* dialog = new CommonAlertDialog(
            QStringLiteral("warning_circular"),
            tovix::tr(sale.isReturn ? QStringLiteral("INTERRUPTED_REFUND_TITLE") : QStringLiteral("INTERRUPTED_SALE_TITLE")), description,
            [self, print, orderId](QDialog& d) {
                // Accepting first ends the wait below, so the next notice can appear while the
                // receipt is still printing.
                d.accept();
                printInterrupted(self, print, orderId);
            },
            tovix::tr(QStringLiteral("CLOSE")), tovix::tr(QStringLiteral("ORDER_PRINT_RECEIPT")), self.data());
        dialog->setObjectName(QStringLiteral("interruptedSaleNotice"));
        dialog->setProperty("orderId", orderId);
        auto waiting = showKitDialog(self.data(), dialog);
        co_await std::move(waiting);
    }
}

// `services.storage` has to be set, since it is dereferenced here without a test. The callables in
// `services` are optional and are tested before they are called. `content` may be null; the shell
// then has only its menu and layer.
MainPage::MainPage(QWidget* content, Services services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), content_(content) {
    setObjectName(QStringLiteral("mainPage"));
    // 1. The menu's expanded flag, from the stored setting.
    gMenuExpanded = services_.storage->menuExpansion();
    // 2., 3. The controller, and the reconciliation of payments left in flight.
    std::function<QCoro::Task<void>()> reconcile;
    // Without a reconciliation callable `reconcile` stays empty and is passed to the bloc that
    // way. Otherwise it captures a guarded pointer, so a shell destroyed meanwhile only loses the
    // notices.
    if (services_.reconcilePayments) {
        reconcile = [self = QPointer<MainPage>(this), run = services_.reconcilePayments] { return reconcileAndTell(self, run); };
    }
    bloc_ = bloc::makeOwned<MainBloc>(services_.repository, std::move(reconcile), services_.storage, services_.confirmations);
    bloc_->add(ReconcileTovixPayPayments{});
    // Read once, so a server type changed later does not affect this shell. It decides whether
    // rebuildFooter may offer the Internet switch.
    internetSwitchAllowed_ = services_.storage->serverType() != QLatin1String("PROD");
    // With no probe available the shell starts as online; the connectivity subscription below
    // corrects it later.
    online_ = services_.isOnline ? services_.isOnline() : true;

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    QPointer<MainPage> self(this);
    SideNavigationBar::Actions actions;
    // The actions go through a QPointer because the menu may call them when the shell is already
    // gone. Choosing the page that is already current passes replaceSame as true, which reloads it
    // instead of doing nothing.
    actions.openPage = [self](AppPagesEnum page) {
        if (self) self->changePage(page, false, page == self->currentPage_);
    };
    actions.toggleExpanded = [self] {
        if (self) self->toggleExpanded();
    };
    actions.tapLogo = [self] {
        if (self) self->changePage(AppPagesEnum::dashboardPage, false, true);
    };
    actions.longPressLogo = [self] {
        if (!self) return;
        const bool next = !self->services_.storage->showRequests();
        self->services_.storage->setShowRequests(next);
        AppFlashBar::show(self, QStringLiteral("Show requests: ") + (next ? QStringLiteral("true") : QStringLiteral("false")), FlashBarType::success);
    };
    navigation_ = new SideNavigationBar(std::move(actions), this);
    row->addWidget(navigation_);
    if (content_) {
        content_->setParent(this);
        row->addWidget(content_, 1);
    }
    // A page shown from the side menu would leave the keys in the menu (its entries take no
    // focus), and the page's own keys would do nothing until it is clicked.
    if (auto* stack = qobject_cast<QStackedWidget*>(content_)) {
        // A newly shown page cancels what was owed to the previous one, so focus returning later
        // cannot go to a page that is no longer current.
        connect(stack, &QStackedWidget::currentChanged, this, [this, stack] {
            pageOwedTheKeys_.clear();
            if (QWidget* page = stack->currentWidget()) queueKeysFor(page);
        });
    }

    // The overlay layer above everything.
    layer_ = new QWidget(this);
    layer_->setObjectName(QStringLiteral("shellLayer"));
    layer_->setAttribute(Qt::WA_StyledBackground);
    layer_->setStyleSheet(QStringLiteral("#shellLayer { background: rgba(0, 0, 0, 51); }"));
    // Needed besides the layout: the layer is not part of the row, so the event filter has to
    // close it on a mouse release and resize it together with the shell.
    layer_->installEventFilter(this);
    new QVBoxLayout(layer_);
    layer_->hide();
    connect(&ShellStreams::instance(), &ShellStreams::layer, this, [this](QWidget* part) {
        // Only direct children are deleted, as their own descendants go with them. deleteLater
        // lets a part that is itself asking for the change finish its handler first.
        for (auto* old : layer_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) old->deleteLater();
        if (!part) {
            layer_->hide();
            return;
        }
        part->setParent(layer_);
        layer_->layout()->addWidget(part);
        // The layer gets no resize events of interest while hidden, so its geometry is brought up
        // to date each time it is shown.
        layer_->setGeometry(rect());
        layer_->show();
        layer_->raise();
    });
    // 4. Any overlay left from before goes.
    ShellStreams::instance().showLayer(nullptr);

    // render comes first, so the menu and footer already show the new state when react opens a
    // message or starts a navigation.
    stateSubscription_ = std::make_unique<Subscription>(bloc_->listen([this](const MainState& s) {
        render(s);
        react(s);
    }));
    if (services_.onConnectivity) {
        // The last value is stored as well as passed on, because rebuildFooter creates new
        // progress bars and has to fill them with what is known at that moment.
        subscriptions_.push_back(services_.onConnectivity([this](bool online) {
            online_ = online;
            if (progressBar_) progressBar_->setOnline(online);
        }));
    }
    if (services_.onSyncCounts) {
        subscriptions_.push_back(services_.onSyncCounts([this](const SyncCounts& counts) {
            counts_ = counts;
            if (progressBar_) progressBar_->setCounts(counts);
        }));
    }
    // 5. The online check.
    onlineTimer_ = new QTimer(this);
    connect(onlineTimer_, &QTimer::timeout, this, &MainPage::checkOnline);
    // The first check comes after one full interval, not at construction.
    onlineTimer_->start(services_.onlineCheckInterval);
    // 6. Closed shifts.
    if (services_.onClosedShift) {
        subscriptions_.push_back(services_.onClosedShift([self](const ClosedHistoryData& data) {
            if (self) self->showClosedShiftDialog(data);
        }));
    }
    // Pages and the dashboard navigate by themselves: the menu's mark follows the router.
    if (services_.watchLocation) {
        // The menu's mark is updated before the closed-shift check, which can open a dialog over
        // the page.
        subscriptions_.push_back(services_.watchLocation([self](const QString& location) {
            if (!self) return;
            self->followLocation(location);
            self->checkRefusedClosedShiftOnArrival();
        }));
    }
    // Every key press inside the shell goes on the key stream.
    qApp->installEventFilter(this);
    // The listener reports later states; this call draws the menu and footer from the state the
    // bloc has now.
    render(bloc_->state());
}

// Everything that could call back into the shell is cut before the bloc goes: the application-wide
// event filter, the timer, the service subscriptions, then the state listener. The bloc is
// released last because those callbacks use it.
MainPage::~MainPage() {
    qApp->removeEventFilter(this);
    onlineTimer_->stop();
    subscriptions_.clear();
    stateSubscription_.reset();
    for (auto& [name, controller] : provided_) {
        if (controller) controller->deleteLater();
    }
    bloc_.reset();
}

// Walks up from `inside`, the widget itself included. Returns null when no shell is among its
// parents or when `inside` is null.
MainPage* MainPage::of(QWidget* inside) {
    for (QWidget* w = inside; w; w = w->parentWidget()) {
        if (auto* page = qobject_cast<MainPage*>(w)) return page;
    }
    return nullptr;
}

// One controller per name: the first call with a `create` makes it, and later calls get the same
// object whatever `create` they bring. The shell deletes it in its destructor, so callers must
// not. Without `create` an unknown name gives null.
QObject* MainPage::provided(const QString& name, const std::function<QObject*()>& create) {
    auto& slot = provided_[name];
    if (!slot && create) slot = create();
    return slot;
}

// Installed on the application, so it sees the events of every widget, and also directly on the
// layer. Focus and key handling only observe; the mouse release on the layer is the one event
// consumed here.
bool MainPage::eventFilter(QObject* watched, QEvent* event) {
    // A window, dialog or overlay that held the keys went: the page shown meanwhile is owed them.
    if (pageOwedTheKeys_ && (event->type() == QEvent::Hide || event->type() == QEvent::WindowActivate) && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        // Queued rather than done at once: the widget is still in the middle of hiding, and the
        // test for open dialogs should run after that has finished.
        if (w->isWindow() || w == layer_ || qobject_cast<ModalRoute*>(w)) queueKeysFor(pageOwedTheKeys_);
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* target = qobject_cast<QWidget*>(watched);
        // Once per press: only the widget the event is sent to, never repeats.
        if (target && !key->isAutoRepeat() && target == widgetWithTheKeys() && isAncestorOf(target)) {
            // Qt offers an ignored key press to the parents in turn, and this filter would see
            // each of those deliveries. isAncestorOf also stays within one window, so keys typed
            // in a separate dialog window are not published.
            Q_EMIT ShellStreams::instance().key(key->key(), key->modifiers());
        }
    } else if (watched == layer_ && event->type() == QEvent::MouseButtonRelease) {
        ShellStreams::instance().showLayer(nullptr);
        return true;
    } else if (watched == this && event->type() == QEvent::Resize && layer_->isVisible()) {
        layer_->setGeometry(rect());
    }
    return QWidget::eventFilter(watched, event);
}

// Queued: after the page's own show handling (a page that focuses its field keeps it), and after
// whatever else the navigation shows along with it.
void MainPage::queueKeysFor(QWidget* page) {
    // The page can be deleted before the queued call runs; the pointer is then null and
    // giveThePageTheKeys returns at once.
    QPointer<QWidget> shown(page);
    QMetaObject::invokeMethod(
        this, [this, shown] { giveThePageTheKeys(shown); }, Qt::QueuedConnection);
}

// Decides in order: a page that is stale, hidden or marked is left alone; focus already inside it
// settles the matter; a dialog over it postpones the move through pageOwedTheKeys_; a text field
// in use keeps the keys. Only after that does focus move.
void MainPage::giveThePageTheKeys(QPointer<QWidget> page) {
    auto* stack = qobject_cast<QStackedWidget*>(content_);
    // The page is checked again because the stack may have moved on between queueing and this
    // call.
    if (!page || !stack || stack->currentWidget() != page || !page->isVisible() || page->property(kOwnFocusProperty).toBool()) return;
    // The window's own focus widget: in a scaled window the application's is the view.
    QWidget* focused = page->window()->focusWidget();
    if (focused && (focused == page || page->isAncestorOf(focused))) {
        pageOwedTheKeys_.clear();
        return;
    }
    if (keysHeldElsewhere(page)) {
        // Remembered for eventFilter, which tries again when a window, modal or layer hides or a
        // window is activated.
        pageOwedTheKeys_ = page;
        return;
    }
    pageOwedTheKeys_.clear();
    // A field the user is typing in keeps the keys.
    if (focused && focused->isVisible() && focused->testAttribute(Qt::WA_InputMethodEnabled)) return;
    // The child that last had focus within the page is preferred, so returning to a page resumes
    // where the user was. If it is now hidden, disabled or outside the page, the first tab stop is
    // taken, and failing that the page itself.
    QWidget* keys = page->focusWidget();
    if (!keys || !keys->isVisible() || !keys->isEnabled() || !page->isAncestorOf(keys)) keys = firstTabStop(page);
    (keys ? keys : page.data())->setFocus(Qt::OtherFocusReason);
}

// A dialog, sheet, popup or overlay open over the pages has the keys.
bool MainPage::keysHeldElsewhere(QWidget* page) const {
    if (layer_->isVisible() || QApplication::activePopupWidget() || QApplication::activeModalWidget()) return true;
    QWidget* window = page->window();
    // Direct children only: this finds modals attached to the window itself, not ones nested
    // inside some other widget.
    const auto routes = window->findChildren<ModalRoute*>(Qt::FindDirectChildrenOnly);
    if (std::any_of(routes.begin(), routes.end(), [](const ModalRoute* r) { return r->isVisible(); })) return true;
    QWidget* top = window;
    // Drawn through a scaled view, a dialog of the pages is a panel of the view's scene.
    if (QGraphicsProxyWidget* proxy = window->graphicsProxyWidget()) {
        // A widget embedded in a scene has no place of its own on the desktop, so the window to
        // compare with the active one is that of the scene's first view.
        QGraphicsScene* scene = proxy->scene();
        if (!scene) return false;
        if (const QGraphicsItem* panel = scene->activePanel(); panel && panel->isVisible()) return true;
        if (scene->views().isEmpty()) return false;
        top = scene->views().constFirst()->window();
    }
    // With no active window, as when another application is in front, nothing counts as holding
    // the keys and the page may take focus within its own window.
    const QWidget* active = QApplication::activeWindow();
    return active && active != top;
}

void MainPage::render(const MainState& state) {
    // The menu is configured on every call, but the footer is rebuilt only when its key changes,
    // so ordinary state updates do not recreate its widgets.
    navigation_->configure(currentPage_, buildLocalizedMenus(state.permissions), gMenuExpanded);
    const auto& u = state.user;
    // The key joins what the footer displays. First name Ann, no last name, shop or image, menu
    // expanded gives "Ann|\x01|||1"; collapsing the menu turns the final 1 into 0 and forces a
    // rebuild. The \x01 keeps an absent name apart from an empty one.
    const QString key = u.firstName.value_or(QStringLiteral("\x01")) + QLatin1Char('|') + u.lastName.value_or(QStringLiteral("\x01")) +
                        QLatin1Char('|') + u.shopName.value_or(QString()) + QLatin1Char('|') + u.imageUrl.value_or(QString()) +
                        QLatin1Char('|') + (gMenuExpanded ? QLatin1Char('1') : QLatin1Char('0'));
    if (key != footerKey_) {
        // Stored before rebuilding, so a render that happens during the rebuild does not start
        // another one.
        footerKey_ = key;
        rebuildFooter();
    }
}

// Builds a complete new footer and repoints progressBar_, profileButton_ and internetSwitch_ to
// its widgets. Collapsed, the progress bar stands first; expanded, it follows the profile and
// update buttons.
void MainPage::rebuildFooter() {
    const auto& user = bloc_->state().user;
    auto* footer = new QWidget;
    footer->setObjectName(QStringLiteral("navFooter"));
    auto* column = new QVBoxLayout(footer);
    column->setContentsMargins(0, 0, 0, 0);
    // Cleared first, because a collapsed menu or a PROD server type gets no switch, and the
    // pointer must not keep naming the one from the previous footer.
    internetSwitch_ = nullptr;
    if (gMenuExpanded && internetSwitchAllowed_) {
        auto* box = new QWidget(footer);
        box->setObjectName(QStringLiteral("internetSwitch"));
        box->setAttribute(Qt::WA_StyledBackground);
        box->setStyleSheet(QStringLiteral("#internetSwitch { background: #F04438; border-radius: 12px; } QCheckBox { color: white; }"));
        auto* line = new QHBoxLayout(box);
        auto* toggle = new QCheckBox(QStringLiteral("Internet"), box);
        toggle->setObjectName(QStringLiteral("internetToggle"));
        // The switch's own value, not whether the server is reached now: a footer built during an
        // outage would show it off, and keep showing it so after the outage.
        toggle->setChecked(!services_.isDebugNetworkEnabled || services_.isDebugNetworkEnabled());
        line->addWidget(toggle);
        QPointer<MainPage> self(this);
        // Connected after setChecked, so setting the initial position does not call
        // setDebugNetworkEnabled; only later changes do.
        connect(toggle, &QCheckBox::toggled, box, [self](bool on) {
            if (self && self->services_.setDebugNetworkEnabled) self->services_.setDebugNetworkEnabled(on);
        });
        column->addWidget(box);
        internetSwitch_ = box;
    }
    QPointer<MainPage> self(this);
    // Captures by reference, which is fine because it is called only inside this function. The new
    // bar is filled from counts_ and online_, as the subscriptions speak up only on the next
    // change.
    auto makeProgress = [&](bool expanded) {
        if (services_.watchService) {
            auto* notice = new ServiceStatusNotice(services_.watchService, services_.watchQueueSending, expanded ? ServiceStatusNotice::Form::banner : ServiceStatusNotice::Form::compact, footer);
            column->addWidget(notice);
        }
        auto* bar = new ProgressBar(expanded, footer);
        bar->setCounts(counts_);
        bar->setOnline(online_);
        connect(bar, &ProgressBar::tapped, this, [self] {
            if (self) self->changePage(AppPagesEnum::dashboardPage, false, true);
        });
        column->addWidget(bar);
        progressBar_ = bar;
    };
    if (!gMenuExpanded) makeProgress(false);
    auto* profile = new ProfileButton(user.firstName, user.lastName, user.shopName.value_or(QString()), user.imageUrl.value_or(QString()),
                                      gMenuExpanded, footer);
    connect(profile, &ProfileButton::tapped, this, [self] {
        if (self) self->onTapProfile();
    });
    column->addWidget(profile);
    profileButton_ = profile;
    if (services_.updateButton) {
        if (QWidget* update = services_.updateButton(footer, gMenuExpanded)) column->addWidget(update);
    }
    if (gMenuExpanded) makeProgress(true);
    SupportButton::Services support;
    support.phone = services_.supportPhone;
    support.telegramUrl = services_.telegramUrl;
    support.whatsappUrl = services_.whatsappUrl;
    support.copyDatabases = services_.copyDatabases;
    column->addWidget(new SupportButton(gMenuExpanded, support, footer));
    navigation_->setFooter(footer);
}

// The flag is stored for the next start, then drawn. Since it is part of the footer key, render
// also rebuilds the footer in its other form.
void MainPage::toggleExpanded() {
    gMenuExpanded = !gMenuExpanded;
    services_.storage->setMenuExpansion(gMenuExpanded);
    render(bloc_->state());
}

// Turns finished statuses into one-time effects. After acting it asks the bloc to set them back to
// initial; otherwise the next state, still carrying success, would repeat the message or the
// navigation.
void MainPage::react(const MainState& state) {
    if (state.getPermissionsStatus == SubmissionStatus::success && state.getUserStatus == SubmissionStatus::success) {
        bloc_->add(ChangeStatus{std::nullopt, SubmissionStatus::initial, SubmissionStatus::initial});
    }
    if (state.changeShopStatus == SubmissionStatus::success || state.changeShopStatus == SubmissionStatus::failure) {
        const bool ok = state.changeShopStatus == SubmissionStatus::success;
        AppFlashBar::show(this, tovix::tr(ok ? QStringLiteral("CHANGE_SHOP_SUCCESS") : QStringLiteral("CHANGE_SHOP_FAILURE")),
                          ok ? FlashBarType::success : FlashBarType::error);
        bloc_->add(ChangeStatus{SubmissionStatus::initial, std::nullopt, std::nullopt});
        // The current page is opened again, with afterShopChange set so that its argument asks for
        // server data. After a failed change the page stays as it is.
        if (ok) changePage(currentPage_, true, true);
    }
}

// `afterShopChange` asks for server data in the route's argument, and so does a successful
// reconnection below. `replaceSame` passes through a blank page so that the target is built anew.
QCoro::Task<void> MainPage::changePage(AppPagesEnum page, bool afterShopChange, bool replaceSame) {
    QPointer<MainPage> self(this);
    bool fromServer = afterShopChange;
    if (page == AppPagesEnum::newSale || page == AppPagesEnum::grocerySale || page == AppPagesEnum::allSales) {
        // Pages that work with sales are held back until the check for a refused closed shift, and
        // any dialog it opens, is over. Other pages skip this.
        auto offering = offerClosedShiftTransfer();
        const bool reconnected = co_await std::move(offering);
        if (!self) co_return;
        if (reconnected) fromServer = true;
    }
    if (replaceSame) {
        // Going from a route to the same route may change nothing, so the router is sent to a
        // blank page and given reloadPause to leave the old one.
        if (self->services_.go) self->services_.go(QStringLiteral("/emptyPage"), {});
        auto pause = async::delay(self->services_.reloadPause);
        co_await std::move(pause);
        if (!self) co_return;
    }
    auto asking = self->bloc_->shopIntegrations();
    const ShopIntegrations integrations = co_await std::move(asking);
    if (!self) co_return;
    // Taken after the last co_await, so the reference is used without a suspension in between and
    // the argument is built from the state as it is now.
    const MainState& state = self->bloc_->state();
    std::any argument;
    // Set before the router moves: followLocation then finds the page already current and returns
    // without a second render.
    self->currentPage_ = page;
    if (page == AppPagesEnum::newSale || page == AppPagesEnum::grocerySale) {
        Log::i(kCashboxGateLog + QStringLiteral("opening ") + pageName(page) + QStringLiteral(": afterShopChange=") +
               (afterShopChange ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(" getUserFromApi=") +
               (fromServer ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(" userShopId=") +
               state.user.currentShopId.value_or(QStringLiteral("null")) + QStringLiteral(" userCashboxId=") + quoted(state.user.currentCashboxId));
    }
    if (self->services_.routeArgument) argument = self->services_.routeArgument(page, state, integrations.webKassa, fromServer);
    const QString route = routeOf(page);
    // Also recorded before the move, so checkRefusedClosedShiftOnArrival sees a route already
    // dealt with and does not scan for the closed shift twice.
    self->currentRoute_ = route;
    if (self->services_.go) self->services_.go(route, argument);
    self->render(self->bloc_->state());
}

// Runs on the timer. While connected it renews the stored time; while disconnected it measures how
// old that time is. Exceptions are logged here so that they do not escape into Qt's event loop.
void MainPage::checkOnline() {
    try {
        if (services_.storage->internetConnection()) {
            services_.storage->setLastDateTimeOnline(QDateTime::currentDateTimeUtc().toString(kOnlinePattern));
        } else if (internetRequired()) {
            beOnline();
        }
    } catch (...) {
        Log::e(QStringLiteral("Error in checkOnline"), LogError(std::current_exception()));
    }
}

// True from exactly 24 hours, that is 86400 seconds. Last online at 10:00:00 one day, a check at
// 09:59:59 the next day gives 86399 and false; one second later it is true.
bool MainPage::internetRequired() const {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QDateTime last = QDateTime::fromString(services_.storage->lastDateTimeOnline(), kOnlinePattern);
    // fromString reads the text as local time. This keeps the clock digits and changes only the
    // zone; without it the result would be off by the machine's UTC offset.
    last.setTimeZone(QTimeZone::utc());
    // An empty or unreadable value counts as just now, giving a difference of 0, so a till with no
    // stored time is not blocked.
    if (!last.isValid()) last = now;
    return last.secsTo(now) >= 24 * 3600;
}

void MainPage::beOnline() {
    // The timer keeps firing while the dialog is open; the flag stops it from stacking a second
    // one.
    if (offlineDialogOpen_) return;
    offlineDialogOpen_ = true;
    QPointer<MainPage> self(this);
    auto* dialog = new BeOnlineDialog([self](QWidget* d) {
        // Offline, the click does nothing. The flag is cleared only together with closing the
        // dialog, so a later outage can open it again.
        if (!self || !self->services_.storage->internetConnection()) return;
        self->offlineDialogOpen_ = false;
        closeModal(d);
    });
    DialogOptions options;
    options.barrierDismissible = false;
    openDialog(this, dialog, options);
}

// Looks for the page whose route equals `location`. When none matches, as can happen with a path
// outside the menu, the mark stays where it was.
void MainPage::followLocation(const QString& location) {
    for (int i = 0; i <= int(AppPagesEnum::applications); ++i) {
        const auto page = AppPagesEnum(i);
        if (routeOf(page) != location) continue;
        if (page == currentPage_) return;
        currentPage_ = page;
        render(bloc_->state());
        return;
    }
}

// Covers arrivals that did not come through changePage. It reads the path from currentPath, not
// from the location just reported, and does nothing while no session is active.
void MainPage::checkRefusedClosedShiftOnArrival() {
    if (services_.sessionActive && !services_.sessionActive()) return;
    const QString path = services_.currentPath ? services_.currentPath() : QString();
    if (!isSalePath(path)) {
        // Forgetting the route on leaving the sale pages makes the next arrival count as new, so
        // the check runs once per visit.
        currentRoute_.reset();
        return;
    }
    if (currentRoute_ == path) return;
    currentRoute_ = path;
    // Started and not awaited: the page is already open, and a dialog, if needed, appears over it.
    offerClosedShiftTransfer();
}

// Gives true only when the user has actually joined another shift. No callable, nothing refused,
// the shell gone or a dialog already open all give false.
QCoro::Task<bool> MainPage::offerClosedShiftTransfer() {
    if (!services_.refusedClosedShift) co_return false;
    QPointer<MainPage> self(this);
    auto scanning = services_.refusedClosedShift();
    const std::optional<ClosedHistoryData> refused = co_await std::move(scanning);
    if (!refused || !self) co_return false;
    Log::i(kCashboxGateLog + QStringLiteral("a sale is still refused by the closed shift ") + refused->historyId);
    auto showing = self->showClosedShiftDialog(*refused);
    const bool reconnected = co_await std::move(showing);
    co_return reconnected;
}

// Two nested modals: this dialog, and over it the cashbox page opened by its button. Joining a
// shift runs reconnectToShift and closes the inner one; waitInner then closes the outer one, which
// resumes this coroutine.
QCoro::Task<bool> MainPage::showClosedShiftDialog(ClosedHistoryData data) {
    // The subscription, changePage and an arrival can all ask for the dialog. A second request
    // gets false at once and does not wait for the first to be answered.
    if (closedShiftDialogShown_) co_return false;
    QPointer<MainPage> self(this);
    closedShiftDialogShown_ = true;
    reconnected_ = false;
    QPointer<QWidget> dialog;
    // `dialog` is captured by reference because it is filled only after the lambda has gone to the
    // widget. It lives in this coroutine's frame, which stays suspended while the dialog is open.
    auto reconnect = [self, data, &dialog]() {
        if (!self || !self->services_.openCashboxPage) return;
        open_cashbox::OpenCashboxPage::Arguments arguments;
        arguments.shopId = data.shopId;
        arguments.defaultCashboxId = data.cashboxId.value_or(QString());
        QPointer<QWidget> outer = dialog;
        arguments.joined = [self, data](QWidget* page, std::optional<QString> historyId, QString joinedCashboxId) {
            // The cashbox the user picked wins; the closed shift's own cashbox is used only when
            // none is reported.
            const QString cashboxId = !joinedCashboxId.isEmpty() ? joinedCashboxId : data.cashboxId.value_or(QString());
            QPointer<QWidget> pagePointer(page);
            // Captures nothing and takes everything as parameters: those are copied into the
            // coroutine frame, whereas captures would go with the lambda object once the enclosing
            // callback returns.
            auto finish = [](QPointer<MainPage> shell, QPointer<QWidget> inner, QString box, QString oldId,
                             std::optional<QString> newId) -> QCoro::Task<void> {
                if (shell) {
                    auto reconnecting = shell->reconnectToShift(box, oldId, newId.value_or(QString()));
                    co_await std::move(reconnecting);
                }
                // Closed only after reconnecting is complete, so that reconnected_ is already set
                // when the outer dialog's wait ends.
                if (inner) closeModal(inner);
            };
            finish(self, pagePointer, cashboxId, data.historyId, historyId);
        };
        QWidget* page = self->services_.openCashboxPage(std::move(arguments));
        DialogOptions inner;
        inner.barrierDismissible = false;
        inner.barrierColor = Qt::transparent;
        auto waitInner = [](QPointer<MainPage> shell, QWidget* content, DialogOptions o, QPointer<QWidget> first) -> QCoro::Task<void> {
            if (!shell) co_return;
            auto waiting = routeResult(openDialog(shell, content, o));
            co_await std::move(waiting);
            // Runs however the inner page was closed, joined or not. That is why the outcome is
            // read from reconnected_ and not from the dialogs' closing.
            if (first) closeModal(first);
        };
        waitInner(self, page, inner, outer);
    };
    auto* closed = new CashboxHistoryClosed(reconnect);
    dialog = closed;
    DialogOptions options;
    options.barrierDismissible = false;
    auto waiting = routeResult(openDialog(this, closed, options));
    co_await std::move(waiting);
    if (!self) co_return false;
    self->closedShiftDialogShown_ = false;
    // Sent whenever the dialog ends, also without a reconnection.
    if (self->services_.notifyCashboxHistoryChanged) self->services_.notifyCashboxHistoryChanged();
    const bool done = self->reconnected_;
    co_return done;
}

// The steps run in order: store the new shift, bind the cashbox, move the ids from the old shift
// to the new one. An empty id skips its own storing or binding step, but changeHistoryIds is still
// called with it.
QCoro::Task<void> MainPage::reconnectToShift(QString cashboxId, QString oldCashboxHistoryId, QString newCashboxHistoryId) {
    QPointer<MainPage> self(this);
    if (!newCashboxHistoryId.isEmpty()) {
        auto storing = services_.storage->setHistoryId(newCashboxHistoryId);
        co_await std::move(storing);
        if (!self) co_return;
    }
    if (!cashboxId.isEmpty()) {
        auto binding = self->bloc_->bindCurrentCashbox(cashboxId);
        co_await std::move(binding);
        if (!self) co_return;
    }
    if (self->services_.changeHistoryIds) {
        auto moving = self->services_.changeHistoryIds(cashboxId, newCashboxHistoryId, oldCashboxHistoryId);
        co_await std::move(moving);
        if (!self) co_return;
    }
    // Reached only when each awaited step has returned and the shell still exists; an exception or
    // a destroyed shell leaves it false.
    self->reconnected_ = true;
}

QCoro::Task<void> MainPage::onTapProfile() {
    QPointer<MainPage> self(this);
    SheetOptions options;
    options.side = Side::left;
    options.width = 384;
    MainBloc* bloc = bloc_.get();
    ProfileSheet::Services sheetServices;
    sheetServices.appVersion = services_.appVersion;
    sheetServices.downloadLogs = services_.downloadLogs;
    sheetServices.chequesAShopChangeDrops = services_.chequesAShopChangeDrops;
    auto opening = showModalSheet<QString>(
        this, [bloc, sheetServices] { return new ProfileSheet(bloc, sheetServices); }, options);
    const std::optional<QString> result = co_await std::move(opening);
    // Closing the sheet without a choice gives no result, and only the two sign-out answers go
    // further.
    if (!result || (*result != QLatin1String("logout") && *result != QLatin1String("force logout"))) co_return;
    if (!self) co_return;
    auto leaving = self->leave(*result == QLatin1String("force logout"));
    co_await std::move(leaving);
}

namespace {

// What a sign-out deletes, as `list` names it; nothing (logged) when it cannot tell.
QCoro::Task<QStringList> namesThatGo(std::function<QCoro::Task<QStringList>()> list, QString what) {
    if (!list) co_return QStringList();
    try {
        auto listing = list();
        // Awaited inside the try block, so a failure while the task runs is caught too, not just
        // one thrown on starting it.
        co_return co_await std::move(listing);
    } catch (...) {
        Log::e(QStringLiteral("MainPage: the ") + what + QStringLiteral(" a sign-out deletes could not be listed"), LogError(std::current_exception()));
    }
    co_return QStringList();
}

}  // namespace

// Gathers what a sign-out would lose, warns if there is something, then signs out. With `force`
// the same lists are still collected, but neither dialog is shown.
QCoro::Task<void> MainPage::leave(bool force) {
    QPointer<MainPage> self(this);
    // Everything below runs with copies: the sign-out goes on even when the shell is gone.
    auto exitSummary = services_.exitSummary;
    auto draftsThatGo = services_.draftsThatGo;
    auto receiptDraftsThatGo = services_.receiptDraftsThatGo;
    OutboundExitSummary summary;
    if (exitSummary) {
        auto surveying = exitSummary();
        summary = co_await std::move(surveying);
    }
    auto listingDrafts = namesThatGo(draftsThatGo, QStringLiteral("drafts"));
    const QStringList drafts = co_await std::move(listingDrafts);
    auto listingReceipts = namesThatGo(receiptDraftsThatGo, QStringLiteral("goods-receipt drafts"));
    const QStringList receiptDrafts = co_await std::move(listingReceipts);
    // Older unsent data that cannot be counted is enough by itself: count 0 with legacyUncounted
    // true still brings the warning.
    const bool unsent = summary.count > 0 || summary.legacyUncounted;
    if ((unsent || !drafts.isEmpty() || !receiptDrafts.isEmpty()) && self && !force) {
        SyncRequiredDialog::Inputs inputs;
        inputs.summary = summary;
        inputs.drafts = drafts;
        inputs.receiptDrafts = receiptDrafts;
        inputs.watch = self->services_.watchExitSummary;
        inputs.sendNow = self->services_.sendNow;
        auto warning = showDialogCustom<QString>(self, new SyncRequiredDialog(std::move(inputs)));
        const std::optional<QString> answer = co_await std::move(warning);
        // A dialog closed without an answer gives nullopt, which equals neither text, so the user
        // stays signed in.
        if (!self || (answer != QStringLiteral("force_logout") && answer != QStringLiteral("logout"))) co_return;
        if (answer == QStringLiteral("force_logout")) {
            auto confirming = showDialogCustom<bool>(self, new ForceLogoutConfirmDialog);
            const std::optional<bool> confirmed = co_await std::move(confirming);
            // Comparing the optional with true treats a dismissed confirmation the same as a
            // refusal.
            if (confirmed != true || !self) co_return;
        }
    }
    if (!self) co_return;
    auto ending = self->signOut();
    co_await std::move(ending);
}

QCoro::Task<void> MainPage::signOut() {
    // Copied before the wait, so the callable behind the running task stays alive even if ending
    // the session destroys the shell.
    auto sendEvent = services_.sendEvent;
    auto endSession = services_.endSession;
    if (sendEvent) {
        // Both events are sent before the session ends. They do not depend on endSession being
        // present.
        sendEvent(QStringLiteral("auth_logout"), QString());
        sendEvent(QStringLiteral("clear_shared_preferences"), QStringLiteral("logout"));
    }
    if (endSession) {
        auto ending = endSession();
        co_await std::move(ending);
    }
}

}  // namespace tovix::main_page
