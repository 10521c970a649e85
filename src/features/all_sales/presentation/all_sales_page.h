#pragma once

#include "core/bloc/owned.h"

// The sales history screen: the period title bar, six tab chips, the search with the scanner
// formatter and the filter panel, the orders of the page in day groups (one list view over a
// model), the pager with the export and the page size, and beside it the report button and the
// statistics tiles. It holds the controller and no logic of its own.

#include "features/all_sales/presentation/all_sales_bloc.h"
#include "features/all_sales/presentation/all_sales_filter_panel.h"
#include "features/all_sales/presentation/stats_widget.h"
#include "core/shared_ui/status/outbound_entity_status.h"
#include "shared/presentation/widgets/orders/order_item_widget.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QGridLayout;
class QLabel;
class QListView;
class QScrollArea;

namespace tovix {
class CustomButton;
class DownloadTableButton;
class EmptyCart;
class MakeShimmer;
class PageSearchBar;
class PageTabSelection;
class PaginationSortWidget;
class PaginationWidget;
}  // namespace tovix

namespace tovix::all_sales {

class PageTitleBar;

// The page's rows: a header per sale day and the day's orders while it is expanded; three
// placeholder cards while the first read of a list runs.
class SalesOrdersModel : public QAbstractListModel {
    Q_OBJECT
public:
    // An order's and a placeholder's row give its card under `OrderItemWidget::CardRole`.
    enum Role { KindRole = Qt::UserRole + 1,
                ExpandedRole,
                TitleRole,
                DateRole };
    enum Kind { header,
                order,
                placeholder };

    using QAbstractListModel::QAbstractListModel;
    // New groups from a read start expanded; the same orders again (an in-place update) keep
    // each group as it was.
    void setGroups(const QList<OrderDayGroup>& groups, bool loading);
    void toggle(int groupIndex);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    const OrderEntity* orderAt(int row) const;
    int groupAt(int row) const;
    bool isExpanded(int groupIndex) const { return expanded_.value(groupIndex, false); }
    int groupCount() const { return int(groups_.size()); }

private:
    struct Row {
        Kind kind;
        int group;
        int index;
    };
    void rebuild();

    QList<OrderDayGroup> groups_;
    QList<bool> expanded_;
    QList<Row> rows_;
    bool loading_ = false;
};

// The kit's order cards under their day's heading.
class SalesOrderDelegate : public OrderItemWidget {
public:
    using OrderItemWidget::OrderItemWidget;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

struct AllSalesPageInputs {
    std::optional<QString> userShopId;
    std::optional<int> tab;
    std::optional<QString> search;
    std::optional<QDateTime> startDate;
};

// The two tiles beside the list: all transactions, then the successful ones with the goods,
// returns and exchanges; dashes until the figures of the shown selection have come.
QList<Statistics> ordersStatistics(const OrdersStatsEntity& stats, bool figures, const QString& currency);

class AllSalesPage : public QWidget {
    Q_OBJECT
public:
    struct Services {
        std::shared_ptr<AllSalesRepository> repository;
        std::shared_ptr<const AllSalesExporter> exporter;
        std::function<void(const QString&)> analytics;
        std::function<QString()> currency;  // "UZS" when not set
        // Calls back each time the outbound queue publishes new statuses.
        std::function<Subscription(std::function<void()>)> watchSyncStatuses;
        // The order's page in a side sheet; answers "deleted", "edited" or nothing.
        std::function<QCoro::Task<std::optional<QString>>(QWidget*, QString, Permissions, QList<UserEntity>, QList<PaymentTypeEntity>)> openOrder;
        // The period report's preview and printing.
        std::function<void(QWidget*, OrdersStatsEntity, QDateTime, QDateTime)> openReport;
    };

    AllSalesPage(AllSalesPageInputs inputs, Services services, QWidget* parent = nullptr);
    ~AllSalesPage() override;

    AllSalesBloc* bloc() const { return bloc_.get(); }
    int shownTab() const { return tab_; }
    void selectTab(int index);
    void toggleFilter();
    bool isFilterOpen() const { return filter_ != nullptr; }
    void exportOrders();
    QCoro::Task<void> openReport();
    void activateRow(int row);

    PageTitleBar* titleBar() const { return titleBar_; }
    PageTabSelection* tabs() const { return tabs_; }
    PageSearchBar* searchBar() const { return search_; }
    FilterWidget* filterPanel() const { return filter_; }
    // The main column, the filter panel in it, scrolls in this where the window is too short.
    QScrollArea* pageScroll() const { return mainScroll_; }
    // The orders the list keeps room for under the open filter panel.
    static constexpr int kOrdersBesideFilter = 3;
    QListView* ordersView() const { return view_; }
    SalesOrdersModel* ordersModel() const { return model_; }
    SalesOrderDelegate* ordersDelegate() const { return cards_; }
    MakeShimmer* ordersShimmer() const { return shimmer_; }
    PaginationWidget* pager() const { return pager_; }
    PaginationSortWidget* pageSize() const { return size_; }
    DownloadTableButton* downloadButton() const { return download_; }
    // How far a running export got, on a line of its own under the bar; hidden otherwise.
    QLabel* exportProgress() const { return exportProgress_; }
    CustomButton* printButton() const { return print_; }
    EmptyCart* emptyView() const { return empty_; }
    QWidget* pagerBar() const { return bar_; }
    // The statistics tiles' texts: title, value, then each line as "label: value".
    QStringList statsTexts(int tile) const;
    StatsWidget* statsTile(int tile) const { return tiles_.value(tile); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void render(const AllSalesState& s);
    void onState(const AllSalesState& s);
    void reload();
    void fitListBesideFilter();
    // The bar's download button and page size go under the pager where the column lacks the room.
    void fitBar();
    // The sync statuses moved: the figures are read again, and the list where its tab picks rows
    // by status; the rows' marks are drawn again.
    void followSyncStatuses();
    QCoro::Task<void> openOrder(OrderEntity order);

    Services services_;
    bloc::Owned<AllSalesBloc> bloc_;
    Subscription listening_;
    Subscription statuses_;
    QTimer* statusesMoved_ = nullptr;
    int tab_ = 0;
    bool filterPulse_ = false;
    bool permissionsPulse_ = false;
    bool reportOpening_ = false;  // the report's goods are being read
    std::optional<AllSalesState> last_;
    PageTitleBar* titleBar_ = nullptr;
    PageTabSelection* tabs_ = nullptr;
    PageSearchBar* search_ = nullptr;
    QScrollArea* mainScroll_ = nullptr;
    QWidget* filterSlot_ = nullptr;
    QPointer<FilterWidget> filter_;
    QListView* view_ = nullptr;
    SalesOrdersModel* model_ = nullptr;
    SalesOrderDelegate* cards_ = nullptr;
    MakeShimmer* shimmer_ = nullptr;  // holds the list; sweeps over the placeholder cards
    QWidget* emptySlot_ = nullptr;
    EmptyCart* empty_ = nullptr;
    QWidget* bar_ = nullptr;
    QGridLayout* barGrid_ = nullptr;
    QWidget* barTail_ = nullptr;
    bool barWrapped_ = false;
    PaginationWidget* pager_ = nullptr;
    PaginationSortWidget* size_ = nullptr;
    DownloadTableButton* download_ = nullptr;
    QLabel* exportProgress_ = nullptr;
    CustomButton* print_ = nullptr;
    QList<StatsWidget*> tiles_;
};

}  // namespace tovix::all_sales
