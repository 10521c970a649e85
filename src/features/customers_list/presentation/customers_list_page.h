#pragma once

#include "core/bloc/owned.h"

// The customers destination of the main shell: search, filters, counters, paging, column
// settings, the spreadsheet export, a customer's card, registration and the deletion of
// customers whose upload failed. All decisions live in the page's controller.

#include "features/customers_list/presentation/customers_list_bloc.h"
#include "shared/domain/entities/customer_entity.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QScrollBar;
class QToolButton;
class QVBoxLayout;

namespace tovix {
class CustomButton;
class DownloadTableButton;
class FilterButton;
class PageSearchBar;
class LoadingOverlayWidget;
class PaginationWidget;
class PaginationSortWidget;
}  // namespace tovix

namespace tovix::customers_list {

class CustomersTable;
class CustomersListFilterPanel;

class CustomersListPage : public QWidget {
    Q_OBJECT
public:
    struct Services {
        std::shared_ptr<CustomersListRepository> repository;
        std::shared_ptr<ShopRepository> shops;
        std::shared_ptr<const CustomersXlsxExporter> exporter;
        // Whether the signed-in user holds an active permission by slug.
        std::function<bool(const QString& slug)> can;
        std::function<QString()> currentShopId;
        std::function<QString()> currency;
        // Opens the registration; the new customer, or none when closed without saving.
        std::function<QCoro::Task<std::optional<CustomerEntity>>(QWidget* context, QString shopId)> createCustomer;
    };

    explicit CustomersListPage(Services services, QWidget* parent = nullptr);
    ~CustomersListPage() override;

    CustomersListBloc* bloc() const { return bloc_.get(); }
    // The permissions changed: buttons and table actions follow.
    void refreshPermissions();

    PageSearchBar* searchBar() const { return search_; }
    QLineEdit* searchField() const;
    FilterButton* filterButton() const;
    QPushButton* statisticsToggle() const { return statsToggle_; }
    CustomButton* createButton() const { return create_; }
    DownloadTableButton* downloadButton() const { return download_; }
    // The veil over the rows while a later page loads.
    LoadingOverlayWidget* tableVeil() const { return tableVeil_; }
    CustomersTable* table() const { return table_; }
    // The table's columns move sideways by this bar at the window's foot.
    QScrollBar* sidewaysBar() const { return sideways_; }
    CustomersListFilterPanel* filterPanel() const { return panel_; }
    PaginationWidget* pager() const { return pager_; }
    PaginationSortWidget* pageSize() const { return pageSize_; }
    QWidget* statisticsSection() const { return stats_; }
    QLabel* statisticsValue(int card) const { return statValues_.value(card); }
    QWidget* emptyPlaceholder() const { return empty_; }
    QWidget* failureBox() const { return failure_; }
    QWidget* loader() const { return loader_; }
    QWidget* pagingRow() const { return paging_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void render(const CustomersListState& s);
    void renderPanel(const CustomersListState& s);
    void handleNotice(const CustomersListNotice& notice);
    QCoro::Task<void> openDetails(CustomerListItemEntity customer);
    QCoro::Task<void> confirmDeletion(QString customerId, int orderCount);
    QCoro::Task<void> registerCustomer();

    Services services_;
    bloc::Owned<CustomersListBloc> bloc_;
    Subscription subscription_;
    std::optional<CustomersListState> shown_;
    int resetCounter_ = 0;
    std::optional<std::pair<CustomersListFilterEntity, int>> panelKey_;

    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* body_ = nullptr;
    QPushButton* statsToggle_ = nullptr;
    CustomButton* create_ = nullptr;
    QWidget* stats_ = nullptr;
    QList<QLabel*> statValues_;
    PageSearchBar* search_ = nullptr;
    QWidget* panelHolder_ = nullptr;
    CustomersListFilterPanel* panel_ = nullptr;
    QWidget* loader_ = nullptr;
    QWidget* failure_ = nullptr;
    QWidget* empty_ = nullptr;
    CustomersTable* table_ = nullptr;
    QScrollBar* sideways_ = nullptr;
    LoadingOverlayWidget* tableVeil_ = nullptr;
    QWidget* paging_ = nullptr;
    PaginationWidget* pager_ = nullptr;
    PaginationSortWidget* pageSize_ = nullptr;
    DownloadTableButton* download_ = nullptr;
};

}  // namespace tovix::customers_list
