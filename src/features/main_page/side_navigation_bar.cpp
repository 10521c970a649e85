/*
 * Turns the user's permissions into a localized menu and draws it as an animated sidebar, next to
 * a sync progress widget with its statistics panel. The owner pushes state in through configure,
 * which stores the page, menus and width mode and then rebuilds the rows; clicks go back out
 * through the Actions callbacks, so the bar does not change page or expand by itself. Opening or
 * closing a group is local state and only triggers another rebuild. Sync counts take a separate
 * path: they become ratios, and one refresh writes those to the bar or circle and to the panel.
 */
#include "features/main_page/side_navigation_bar.h"
#include "core/shared_ui/motion.h"

#include "core/localization/translator.h"
#include "core/shared_ui/parts/popup_menu.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QTransform>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tovix::main_page {

namespace {

constexpr int kLongPressMs = 500;

// Indexed by the numeric value of AppPagesEnum, so the order must match the enum exactly: catalog
// is 4 and picks the fifth name. A new page needs its name at the same position, or the names
// after it shift and routes change.
const char* const kPageNames[] = {"dashboardPage", "newSale", "grocerySale", "allSales",
                                  "catalog", "productImport", "customersList", "clientsDebt",
                                  "profileSettings", "equipmentSettings", "applications"};

int percentOf(double ratio) {
    return int(std::trunc(ratio * 100));
}

}  // namespace

QString pageName(AppPagesEnum page) {
    return QString::fromLatin1(kPageNames[int(page)]);
}

QString routeOf(AppPagesEnum page) {
    return QLatin1Char('/') + pageName(page);
}

QString toText(AppPagesEnum page) {
    return QStringLiteral("AppPagesEnum.") + pageName(page);
}

// Builds the groups in display order. With no permission granted, the Clients group (debts only)
// and the Settings group still appear, because neither depends on a slug as a whole.
QList<MenuItem> buildLocalizedMenus(const PermissionsBySlug& permissions) {
    const auto can = [&permissions](const char* slug) { return permissions.isActive(QString::fromLatin1(slug)); };
    const auto t = [](const char* key) { return tovix::tr(QString::fromLatin1(key)); };
    QList<MenuItem> menus;
    if (can("catalog-operations")) {
        menus << MenuItem{AppIcons::cart(), t("MENU_PRODUCTS"), {{t("MENU_CATALOG"), AppPagesEnum::catalog}, {t("MENU_PRODUCT_IMPORT"), AppPagesEnum::productImport}}};
    }
    MenuItem sales{AppIcons::scan(), t("MENU_SALES"), {}};
    if (can("order-new")) {
        sales.items << SubMenuItem{t("MENU_NEW_SALE"), AppPagesEnum::newSale} << SubMenuItem{t("MENU_QUICK_SALE"), AppPagesEnum::grocerySale};
    }
    // Any one of these slugs is enough to show the all-sales entry; they are alternatives, not a
    // set that must be complete.
    static const char* const kAllSales[] = {"all-sales", "report-print", "order-delete", "order-date", "orders-other-shops",
                                            "order-client", "order-seller", "payment-type", "orders"};
    if (std::any_of(std::begin(kAllSales), std::end(kAllSales), can)) sales.items << SubMenuItem{t("MENU_ALL_SALES"), AppPagesEnum::allSales};
    // A group that would open to nothing is left out.
    if (!sales.items.isEmpty()) menus << sales;
    MenuItem clients{AppIcons::client(), t("MENU_CLIENTS"), {}};
    if (can("clients")) clients.items << SubMenuItem{t("MENU_CUSTOMERS_LIST"), AppPagesEnum::customersList};
    // Added without a permission check, so this group is never empty and needs no test like the
    // one for sales.
    clients.items << SubMenuItem{t("MENU_CLIENT_DEBTS"), AppPagesEnum::clientsDebt};
    menus << clients;
    // clang-format off
    menus << MenuItem{AppIcons::setting(), t("SETTINGS"),
                      {{t("PROFILE"), AppPagesEnum::profileSettings},
                       {t("EQUIPMENT"), AppPagesEnum::equipmentSettings},
                       {t("MENU_APPLICATIONS"), AppPagesEnum::applications}}};
    // clang-format on
    return menus;
}

// A zero denominator is decided per figure: no offline orders or no customers on the server counts
// as done (1), while no products on the server counts as not started (0). All-zero counts
// therefore give 1, 0, 1 and 0, an overall of 0.5.
SyncRatios syncRatiosOf(const SyncCounts& c) {
    SyncRatios r;
    r.orders = c.offlineOrders == 0 ? 1.0 : double(c.successOrders) / double(c.offlineOrders);
    // The cap keeps surplus local rows from lifting the average: 120 stored against 100 on the
    // server counts as 1, not 1.2. Customers are capped the same way; orders and settings are not.
    r.products = c.apiProductsCount == 0 ? 0.0 : std::min(1.0, double(c.dbProductsCount) / double(c.apiProductsCount));
    r.customers = c.apiCustomersCount == 0 ? 1.0 : std::min(1.0, double(c.dbCustomersCount) / double(c.apiCustomersCount));
    r.settings = double(c.settingsCount) / 10.0;
    return r;
}

// --- statistics panel -----------------------------------------------------------------------

namespace {

// The panel's rows, in order: the text, the icon and the ratio each one shows.
const struct {
    // The key is translated when a panel is built, not here, since this table is initialized
    // before a language is known to be loaded. The icon is a function pointer for the same reason:
    // it is called per panel.
    const char* key;
    const AppIcon& (*icon)();
    double SyncRatios::*ratio;
} kStatsRows[] = {{"TRANSACTIONS", &AppIcons::stats, &SyncRatios::orders},
                  {"PRODUCTS", &AppIcons::boxOpen, &SyncRatios::products},
                  {"MENU_CLIENTS", &AppIcons::people, &SyncRatios::customers},
                  {"SETTINGS", &AppIcons::wrench, &SyncRatios::settings}};

}  // namespace

StatsTooltip::StatsTooltip(SyncRatios ratios, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("statsTooltip"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);
    // The value labels are collected in table order, so values_[i] belongs to kStatsRows[i];
    // setRatios relies on that pairing and must run after this loop.
    for (const auto& row : kStatsRows) {
        auto* line = new QHBoxLayout;
        auto* icon = new QLabel(this);
        icon->setPixmap(row.icon().pixmap());
        line->addWidget(icon);
        line->addWidget(new QLabel(tovix::tr(QString::fromLatin1(row.key)), this), 1);
        auto* value = new QLabel(this);
        line->addWidget(value);
        values_ << value;
        column->addLayout(line);
    }
    setRatios(ratios);
}

void StatsTooltip::setRatios(const SyncRatios& ratios) {
    // The member pointer picks the ratio for the row, so a new row needs only a table entry and a
    // field in SyncRatios.
    for (qsizetype i = 0; i < values_.size(); ++i) values_[i]->setText(QString::number(percentOf(ratios.*kStatsRows[i].ratio)) + QLatin1Char('%'));
}

QStringList StatsTooltip::rowTexts() const {
    QStringList out;
    for (auto* v : values_) out << v->text();
    return out;
}

// --- sync progress --------------------------------------------------------------------------

ProgressBar::ProgressBar(bool expanded, QWidget* parent) : QWidget(parent), expanded_(expanded) {
    setObjectName(expanded ? QStringLiteral("syncProgressFull") : QStringLiteral("syncProgressCompact"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(8, 4, 8, 4);
    // Only one set of labels is created per form; the pointers of the other form stay null for the
    // life of the widget, so code that touches them must branch on expanded_ as refresh does.
    if (expanded_) {
        auto* status = new QHBoxLayout;
        dot_ = new QLabel(QStringLiteral("●"), content);
        dot_->setObjectName(QStringLiteral("syncDot"));
        status->addWidget(dot_);
        status->addWidget(new QLabel(QLatin1Char(' ') + tovix::tr(QStringLiteral("MAIN_PAGE_SYNCHRONIZATION")), content), 1);
        column->addLayout(status);
        auto* barRow = new QHBoxLayout;
        bar_ = new QProgressBar(content);
        bar_->setObjectName(QStringLiteral("syncBar"));
        // A thousand steps let the bar move in tenths of a percent, finer than the whole percent
        // in the label.
        bar_->setRange(0, 1000);
        bar_->setTextVisible(false);
        barRow->addWidget(bar_, 1);
        percent_ = new QLabel(content);
        percent_->setObjectName(QStringLiteral("syncPercent"));
        barRow->addWidget(percent_);
        column->addLayout(barRow);
    } else {
        circle_ = new QLabel(QStringLiteral("●"), content);
        circle_->setObjectName(QStringLiteral("syncCircle"));
        circle_->setAlignment(Qt::AlignCenter);
        column->addWidget(circle_);
    }
    // Must exist before the popup that shows it and before the refresh below, which writes to it
    // unconditionally.
    stats_ = new StatsTooltip(ratios_);
    popup_ = new CustomPopupMenu(
        content, stats_,
        [](QSize window) {
            // Computed from the window size handed in, so the third value follows the window: a
            // width of 1280 gives 1040. The other three are fixed.
            return CustomPopupMenu::Placement{kPanelOffsetX, kPanelOffsetY, window.width() - kPanelRight, kPanelBottomInset};
        },
        this);
    popup_->setObjectName(QStringLiteral("syncProgressPopup"));
    connect(popup_, &CustomPopupMenu::tapped, this, &ProgressBar::tapped);
    outer->addWidget(popup_);
    // Last on purpose: it reads the labels and the panel made above, and gives them their first
    // values from zeroed ratios.
    refresh();
}

// The panel object lives on while closed; null here means not shown, not absent.
StatsTooltip* ProgressBar::tooltip() const { return popup_->isOpen() ? stats_ : nullptr; }

// Keeps the derived ratios and the two warning counters rather than the raw counts; everything on
// screen is recomputed from those.
void ProgressBar::setCounts(const SyncCounts& counts) {
    ratios_ = syncRatiosOf(counts);
    failing_ = counts.failingResources;
    skipped_ = counts.skippedRecords;
    refresh();
}

void ProgressBar::setOnline(bool online) {
    online_ = online;
    refresh();
}

// A warning replaces the number altogether, even when the overall ratio is 1, so a failed download
// cannot read as finished.
QString ProgressBar::percentText() const {
    if (hasWarning()) return tovix::tr(QStringLiteral("SYNC_STATUS_WARNING"));
    return QString::number(percentOf(ratios_.overall())) + QStringLiteral(" %");
}

bool ProgressBar::isComplete() const {
    // An exact comparison is workable here because four ratios of 1.0 add up to 4.0 and divide
    // back to 1.0 without rounding error.
    return ratios_.overall() == 1.0 && !hasWarning();
}

// The single place that writes state to the widgets, called after every change. The panel is
// updated in both forms, open or not. With ratios 0.75, 0.5, 1 and 1 the overall is 0.8125: the
// bar is set to 812 and the label reads "81 %". The online flag colours the dot of the expanded
// form only; the compact circle shows completeness instead.
void ProgressBar::refresh() {
    const double overall = ratios_.overall();
    stats_->setRatios(ratios_);
    if (expanded_) {
        dot_->setStyleSheet(online_ ? QStringLiteral("color: #12B76A;") : QStringLiteral("color: #F04438;"));
        // The dynamic properties here and in the compact branch mirror the colour, so the state
        // can be read without parsing a style sheet.
        dot_->setProperty("online", online_);
        // Outside 0..1 the bar is drawn empty.
        bar_->setValue(overall >= 0 && overall <= 1 ? int(overall * 1000) : 0);
        percent_->setText(percentText());
        percent_->setStyleSheet(hasWarning() ? QStringLiteral("color: #F04438;") : QString());
    } else {
        circle_->setStyleSheet(isComplete() ? QStringLiteral("color: #12B76A;") : QStringLiteral("color: #F04438;"));
        circle_->setProperty("complete", isComplete());
    }
}

// --- menu rows ------------------------------------------------------------------------------

SideNavigationBarItemTile::SideNavigationBarItemTile(const AppIcon& icon, const QString& title, bool isGroupRow, bool isHeader,
                                                     bool expanded, QWidget* parent)
    : QWidget(parent), title_(title) {
    // The two flags give three kinds of tile: a group row, the header of an open group, or a plain
    // entry when both are false. The object name matters for styling, since the highlight rule
    // selects navEntry.
    setObjectName(isGroupRow ? QStringLiteral("navGroupRow") : (isHeader ? QStringLiteral("navGroupHeader") : QStringLiteral("navEntry")));
    // A QWidget subclass does not paint a style sheet background unless this attribute is set;
    // without it the highlight would stay invisible.
    setAttribute(Qt::WA_StyledBackground);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(48);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    if (isHeader) row->addWidget(new QLabel(QStringLiteral("←"), this));
    if (isGroupRow || isHeader) {
        auto* pic = new QLabel(this);
        pic->setPixmap(icon.pixmap());
        row->addWidget(pic);
    }
    // Collapsed tiles get no text, so only the icon of a group row remains. The title is still
    // kept in title_ for lookups.
    if (expanded) {
        auto* text = new QLabel(title, this);
        text->setObjectName(QStringLiteral("navTitle"));
        row->addWidget(text, 1);
        if (isGroupRow) row->addWidget(new QLabel(QStringLiteral("›"), this));
    }
}

// The rule is bound to #navEntry, so on a group row or header the flag and property change but
// nothing is painted. An empty sheet removes the background again.
void SideNavigationBarItemTile::setHighlighted(bool on) {
    highlighted_ = on;
    setProperty("highlighted", on);
    setStyleSheet(on ? QStringLiteral("#navEntry { background: #E8F1FF; border-radius: 12px; }") : QString());
}

// Fires on release and only inside the tile, so pressing, dragging off and letting go cancels the
// tap.
void SideNavigationBarItemTile::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) Q_EMIT tapped();
}

void SideNavigationBarItemTile::enterEvent(QEnterEvent*) {
    Q_EMIT hovered(true);
}

void SideNavigationBarItemTile::leaveEvent(QEvent*) {
    Q_EMIT hovered(false);
}

// --- the bar --------------------------------------------------------------------------------

SideNavigationBar::SideNavigationBar(Actions actions, QWidget* parent) : QWidget(parent), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("sideNavigationBar"));
    setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    auto* top = new QHBoxLayout;
    logo_ = new QLabel(this);
    logo_->setObjectName(QStringLiteral("navLogo"));
    logo_->setCursor(Qt::PointingHandCursor);
    // The logo and the arrow are plain labels without click signals; eventFilter below turns their
    // mouse events into actions.
    logo_->installEventFilter(this);
    top->addWidget(logo_);
    top->addStretch(1);
    expand_ = new QLabel(this);
    expand_->setObjectName(QStringLiteral("navExpand"));
    expand_->setCursor(Qt::PointingHandCursor);
    expand_->installEventFilter(this);
    top->addWidget(expand_);
    column->addLayout(top);
    list_ = new QWidget(this);
    listLayout_ = new QVBoxLayout(list_);
    listLayout_->setContentsMargins(0, 0, 0, 0);
    listLayout_->setSpacing(4);
    column->addWidget(list_);
    column->addStretch(1);
    // Comes after the stretch, which pushes the footer to the bottom edge while the rows stay at
    // the top.
    footerSlot_ = new QVBoxLayout;
    column->addLayout(footerSlot_);
    widthAnimation_ = new QPropertyAnimation(this, "minimumWidth", this);
    widthAnimation_->setDuration(motionMs(kAnimationMs));
    widthAnimation_->setEasingCurve(QEasingCurve::InCubic);
    // The animation drives only the minimum width. Moving the maximum along with it keeps the two
    // equal at each step; otherwise the old fixed maximum would hold back an expanding bar.
    connect(widthAnimation_, &QPropertyAnimation::valueChanged, this, [this](const QVariant& v) { setMaximumWidth(v.toInt()); });
    setFixedWidth(kExpandedWidth);
}

// Takes the full new state and redraws. The comparisons with current_ and expanded_ must come
// before those members are overwritten, as they detect what changed since the last call.
void SideNavigationBar::configure(AppPagesEnum current, QList<MenuItem> menus, bool expanded) {
    // False on the first call, so the bar starts at its final width instead of sliding into place.
    const bool widthChanges = configured_ && expanded != expanded_;
    if (!expanded) groupOpen_ = false;  // collapsing closes an open group
    // A page opened from elsewhere: the open group becomes the one that shows its mark.
    if (groupOpen_ && current != current_) {
        // Searches the new menus, since openIndex_ will be used with them. If no group holds the
        // page, as with dashboardPage, the open group stays as it was.
        for (int i = 0; i < menus.size(); ++i) {
            const auto& items = menus[i].items;
            if (std::any_of(items.begin(), items.end(), [current](const SubMenuItem& e) { return e.page == current; })) openIndex_ = i;
        }
    }
    current_ = current;
    menus_ = std::move(menus);
    if (!configured_) {
        setFixedWidth(expanded ? kExpandedWidth : kCollapsedWidth);
    } else if (widthChanges) {
        widthAnimation_->stop();
        // Starts from the width at this moment, so a toggle halfway turns round smoothly: stopped
        // at 180 while collapsing, it runs from 180 back to 256.
        widthAnimation_->setStartValue(width());
        widthAnimation_->setEndValue(expanded ? kExpandedWidth : kCollapsedWidth);
        widthAnimation_->start();
    }
    expanded_ = expanded;
    configured_ = true;
    // Rows switch to the new form at once, while the width is still moving.
    rebuild();
}

// Passing null just removes the current footer. The QPointer turns null if the footer is destroyed
// elsewhere, so it is not deleted twice.
void SideNavigationBar::setFooter(QWidget* footer) {
    if (footer_) footer_->deleteLater();
    footer_ = footer;
    if (footer) footerSlot_->addWidget(footer);
}

QList<SideNavigationBarItemTile*> SideNavigationBar::tiles() const {
    // Direct children only, which keeps the search to the rows placed in the list itself.
    return list_->findChildren<SideNavigationBarItemTile*>(QString(), Qt::FindDirectChildrenOnly);
}

SideNavigationBarItemTile* SideNavigationBar::tile(const QString& title) const {
    for (auto* t : tiles()) {
        if (t->title() == title) return t;
    }
    return nullptr;
}

// Recreates the rows from the stored state instead of patching them, so it can be called after any
// change. It shows one of two views: the entries of the open group under a back header, or the
// list of groups.
void SideNavigationBar::rebuild() {
    logo_->setPixmap((expanded_ ? AppIcons::tovixLogoFull() : AppIcons::tovixLogo()).pixmap());
    QPixmap arrow = AppIcons::expanding().pixmap();
    // One picture serves both directions: turned by 180 degrees, it points the other way when the
    // bar is collapsed.
    if (!expanded_ && !arrow.isNull()) arrow = arrow.transformed(QTransform().rotate(180));
    expand_->setPixmap(arrow);
    expand_->setText(arrow.isNull() ? (expanded_ ? QStringLiteral("«") : QStringLiteral("»")) : QString());

    for (auto* old : tiles()) {
        // Deletion is deferred because this often runs inside a tile's own tapped signal; deleting
        // at once would destroy the sender while it is still emitting. Hiding takes the old rows
        // off the screen meanwhile.
        old->hide();
        old->deleteLater();
    }
    // The index check covers menus that shrank after a permission change: with index 3 and three
    // groups left, the group list is drawn instead.
    if (expanded_ && groupOpen_ && openIndex_ < menus_.size()) {
        const MenuItem& group = menus_[openIndex_];
        auto* header = new SideNavigationBarItemTile(group.icon, group.title, false, true, true, list_);
        connect(header, &SideNavigationBarItemTile::tapped, this, [this] {
            groupOpen_ = false;
            rebuild();
        });
        listLayout_->addWidget(header);
        for (const auto& entry : group.items) {
            auto* row = new SideNavigationBarItemTile(group.icon, entry.title, false, false, true, list_);
            row->setHighlighted(entry.page == current_);
            // Copied so that the handler does not refer to entry, which belongs to menus_ and goes
            // away when configure replaces them.
            const AppPagesEnum page = entry.page;
            connect(row, &SideNavigationBarItemTile::tapped, this, [this, page] {
                if (actions_.openPage) actions_.openPage(page);
            });
            listLayout_->addWidget(row);
        }
        return;
    }
    for (int i = 0; i < menus_.size(); ++i) {
        const MenuItem& group = menus_[i];
        auto* row = new SideNavigationBarItemTile(group.icon, group.title, true, false, expanded_, list_);
        if (expanded_) {
            // Captures the index, not the group; it stays valid because configure rebuilds the
            // rows whenever it replaces menus_.
            connect(row, &SideNavigationBarItemTile::tapped, this, [this, i] {
                openIndex_ = i;
                groupOpen_ = true;
                rebuild();
            });
        } else {
            // Hovering a collapsed group's icon opens the popup of its entries; leaving keeps it.
            connect(row, &SideNavigationBarItemTile::hovered, this, [this, i](bool inside) {
                if (inside) openCollapsedPopup(i);
            });
        }
        listLayout_->addWidget(row);
    }
}

// Collapsed counterpart of the open group view. An index out of range is ignored, and a popup
// still around is replaced, so at most one is tracked.
void SideNavigationBar::openCollapsedPopup(int groupIndex) {
    if (groupIndex < 0 || groupIndex >= menus_.size()) return;
    if (popup_) popup_->deleteLater();
    auto* popup = new QWidget(window(), Qt::Popup);
    popup->setObjectName(QStringLiteral("navPopup"));
    // Closing, including the automatic close of a Qt::Popup on a click outside, also deletes the
    // widget, and the popup_ QPointer then reads as null.
    popup->setAttribute(Qt::WA_DeleteOnClose);
    auto* column = new QVBoxLayout(popup);
    const MenuItem& group = menus_[groupIndex];
    for (const auto& entry : group.items) {
        auto* row = new SideNavigationBarItemTile(group.icon, entry.title, false, false, true, popup);
        row->setHighlighted(entry.page == current_);
        const AppPagesEnum page = entry.page;
        connect(row, &SideNavigationBarItemTile::tapped, this, [this, page, popup] {
            // Closed before the page opens, so the popup is gone from the screen when the callback
            // runs. The deletion is deferred, which keeps the emitting row alive until the handler
            // returns.
            popup->close();
            if (actions_.openPage) actions_.openPage(page);
        });
        column->addWidget(row);
    }
    // Each group moves the popup down by 50: index 0 opens at (100, 150) in window coordinates,
    // index 2 at (100, 250).
    const QPoint origin = window()->mapToGlobal(QPoint(100, 150 + 50 * groupIndex));
    popup->move(origin);
    popup->show();
    popup_ = popup;
}

// Returning true consumes the event, so the label does not see it; anything not handled goes on to
// the base class.
bool SideNavigationBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == logo_) {
        if (event->type() == QEvent::MouseButtonPress) {
            pressedAt_ = scanner::inputTime(*static_cast<QInputEvent*>(event));
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            // Decided at release from the times of the two input events, without a timer: 499 ms
            // is a tap, 500 ms a long press. Nothing happens while the button is still held.
            const bool longPress = scanner::millisecondsBetween(pressedAt_, scanner::inputTime(*static_cast<QInputEvent*>(event))) >= kLongPressMs;
            // A long press without a handler does nothing; it does not fall back to a tap.
            if (longPress) {
                if (actions_.longPressLogo) actions_.longPressLogo();
            } else if (actions_.tapLogo) {
                actions_.tapLogo();
            }
            return true;
        }
    } else if (watched == expand_ && event->type() == QEvent::MouseButtonRelease) {
        // Only asks for the change. The bar switches once the owner answers with configure.
        if (actions_.toggleExpanded) actions_.toggleExpanded();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace tovix::main_page
