#pragma once

// The shell's side navigation: the menu built from the user's permissions, expanded or
// collapsed, with a footer of status and account controls; the sync progress bar and its
// statistics panel.

#include "core/utils/scanner/scanner_keys.h"
#include "core/shared_ui/styles/app_icons.h"
#include "shared/data/mappers/user_permissions_snapshot_entity_mapper.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QPropertyAnimation;
class QVBoxLayout;

namespace tovix {
class CustomPopupMenu;
}

namespace tovix::main_page {

enum class AppPagesEnum {
    dashboardPage,
    newSale,
    grocerySale,
    allSales,
    catalog,
    productImport,
    customersList,
    clientsDebt,
    profileSettings,
    equipmentSettings,
    applications,
};
QString pageName(AppPagesEnum page);
// "/" and the page's name.
QString routeOf(AppPagesEnum page);
// "AppPagesEnum." and the name.
QString toText(AppPagesEnum page);

struct SubMenuItem {
    QString title;
    AppPagesEnum page;
    bool operator==(const SubMenuItem&) const = default;
};

struct MenuItem {
    AppIcon icon;
    QString title;
    QList<SubMenuItem> items;
    bool operator==(const MenuItem& o) const { return title == o.title && items == o.items; }
};

// The menu in the current language, by permission.
QList<MenuItem> buildLocalizedMenus(const PermissionsBySlug& permissions);

// The figures the sync progress follows.
struct SyncCounts {
    qint64 successOrders = 0;
    qint64 offlineOrders = 0;
    qint64 dbProductsCount = 0;
    qint64 apiProductsCount = 0;
    qint64 dbCustomersCount = 0;
    qint64 apiCustomersCount = 0;
    qint64 settingsCount = 0;
    // Downloads whose last run failed, and records of the last runs that could not be read:
    // either keeps the progress from reading as complete.
    qint64 failingResources = 0;
    qint64 skippedRecords = 0;
    bool operator==(const SyncCounts&) const = default;
};

struct SyncRatios {
    double orders = 0;
    double products = 0;
    double customers = 0;
    double settings = 0;
    double overall() const { return (orders + products + customers + settings) / 4; }
};
SyncRatios syncRatiosOf(const SyncCounts& counts);

// The statistics panel: four rows with their percentages.
class StatsTooltip : public QWidget {
    Q_OBJECT
public:
    explicit StatsTooltip(SyncRatios ratios, QWidget* parent = nullptr);
    QStringList rowTexts() const;
    // An open panel follows the counts as the bar does.
    void setRatios(const SyncRatios& ratios);

private:
    QList<QLabel*> values_;
};

class ProgressBar : public QWidget {
    Q_OBJECT
public:
    ProgressBar(bool expanded, QWidget* parent = nullptr);
    void setCounts(const SyncCounts& counts);
    void setOnline(bool online);
    SyncRatios ratios() const { return ratios_; }
    bool isExpandedForm() const { return expanded_; }
    QString percentText() const;
    // Green when the overall value is exactly 1 and no download is failing (compact form).
    bool isComplete() const;
    // A download keeps failing or left records unread: the percentage gives way to a warning.
    bool hasWarning() const { return failing_ > 0 || skipped_ > 0; }
    // The statistics panel while the pointer rests on the bar, else null.
    StatsTooltip* tooltip() const;
    // The hover control that opens the panel; it covers the whole bar.
    CustomPopupMenu* popup() const { return popup_; }

    // Where the panel opens: 16 right of the bar's corner and 202 above it, up to 240 from the
    // window's left edge and 181 from its bottom.
    static constexpr int kPanelOffsetX = 16;
    static constexpr int kPanelOffsetY = -202;
    static constexpr int kPanelRight = 240;
    static constexpr int kPanelBottomInset = 181;

Q_SIGNALS:
    void tapped();

private:
    void refresh();

    bool expanded_;
    bool online_ = true;
    SyncRatios ratios_;
    qint64 failing_ = 0;
    qint64 skipped_ = 0;
    QLabel* dot_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QLabel* percent_ = nullptr;
    QLabel* circle_ = nullptr;
    StatsTooltip* stats_ = nullptr;
    CustomPopupMenu* popup_ = nullptr;
};

class SideNavigationBarItemTile : public QWidget {
    Q_OBJECT
public:
    SideNavigationBarItemTile(const AppIcon& icon, const QString& title, bool isGroupRow, bool isHeader, bool expanded,
                              QWidget* parent = nullptr);
    void setHighlighted(bool on);
    bool isHighlighted() const { return highlighted_; }
    QString title() const { return title_; }

Q_SIGNALS:
    void tapped();
    void hovered(bool inside);

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    QString title_;
    bool highlighted_ = false;
};

class SideNavigationBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kExpandedWidth = 256;
    static constexpr int kCollapsedWidth = 96;
    static constexpr int kAnimationMs = 350;

    struct Actions {
        std::function<void(AppPagesEnum)> openPage;
        std::function<void()> toggleExpanded;
        std::function<void()> tapLogo;
        std::function<void()> longPressLogo;
    };

    SideNavigationBar(Actions actions, QWidget* parent = nullptr);

    void configure(AppPagesEnum current, QList<MenuItem> menus, bool expanded);
    // The footer column (owned by the bar from now on); replaces the previous one.
    void setFooter(QWidget* footer);

    bool isExpanded() const { return expanded_; }
    std::optional<int> openGroup() const { return groupOpen_ ? std::optional<int>(openIndex_) : std::nullopt; }
    QList<SideNavigationBarItemTile*> tiles() const;
    SideNavigationBarItemTile* tile(const QString& title) const;
    QLabel* logo() const { return logo_; }
    QLabel* expandControl() const { return expand_; }
    // The popup of a collapsed group's entries while it is shown.
    QWidget* popup() const { return popup_; }
    void openCollapsedPopup(int groupIndex);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();

    Actions actions_;
    AppPagesEnum current_ = AppPagesEnum::dashboardPage;
    QList<MenuItem> menus_;
    bool expanded_ = true;
    bool configured_ = false;
    int openIndex_ = 0;
    bool groupOpen_ = false;
    QLabel* logo_ = nullptr;
    QLabel* expand_ = nullptr;
    QWidget* list_ = nullptr;
    QVBoxLayout* listLayout_ = nullptr;
    QVBoxLayout* footerSlot_ = nullptr;
    QPointer<QWidget> footer_;
    QPointer<QWidget> popup_;
    QPropertyAnimation* widthAnimation_ = nullptr;
    scanner::KeyTime pressedAt_;
};

}  // namespace tovix::main_page
