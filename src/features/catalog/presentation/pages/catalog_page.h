#pragma once

// The catalogue page: title bar with the figures' toggle, the figures, the stock tabs, search
// and filter panel, the product table with its pagination, and the label-scales banner.

#include "core/async/subscription.h"
#include "features/catalog/presentation/bloc/catalog_bloc.h"
#include "features/catalog/presentation/widgets/product_details_flow.h"
#include "features/catalog/presentation/widgets/product_details_sheet.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QShortcut;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace tovix {
class DownloadTableButton;
class FilterButton;
class LoadingAnimation;
class LoadingOverlayWidget;
class PaginationWidget;
class PaginationSortWidget;
}  // namespace tovix

namespace tovix::scales {
class ScalesChangedBanner;
class ScalesUploadButton;
}  // namespace tovix::scales

namespace tovix::catalog {

class CatalogFilterPanel;
class CatalogSearchBar;
class ProductTableWidget;

class CatalogPage : public QWidget {
    Q_OBJECT
public:
    struct Services {
        std::shared_ptr<CatalogRepository> repository;
        std::shared_ptr<ShtrihScalesRepository> scales;
        std::shared_ptr<LocalStorage> storage;
        std::shared_ptr<GenerateXlsxForCatalogTable> xlsx;
        QList<CatalogSyncStatus> syncStatuses;  // the route's initial sync-status filter
        std::function<void(QWidget* parent, QList<PriceTagProductEntity> products, QString shopId)> openPriceTags;
        std::function<QCoro::Task<std::optional<QString>>(QString productId)> openEditProduct;
        CatalogBloc::Timings timings;
    };

    explicit CatalogPage(Services services, QWidget* parent = nullptr);
    ~CatalogPage() override;

    CatalogBloc* bloc() const { return bloc_; }
    ProductTableWidget* table() const { return table_; }
    CatalogSearchBar* searchBar() const { return search_; }
    QLineEdit* searchField() const;
    FilterButton* filterButton() const;
    QPushButton* statsButton() const { return statsButton_; }
    DownloadTableButton* downloadButton() const { return download_; }
    // The veil over the rows while a later page loads.
    LoadingOverlayWidget* loadingOverlay() const { return loadingOverlay_; }
    // The first page's wait.
    LoadingAnimation* loadingAnimation() const { return loadingAnimation_; }
    static constexpr int kLoadingAreaHeight = 240;
    QPushButton* retryButton() const { return retry_; }
    QList<QPushButton*> tabButtons() const { return tabs_; }
    CatalogFilterPanel* filterPanel() const { return filterPanel_; }
    scales::ScalesChangedBanner* scalesBanner() const { return banner_; }
    scales::ScalesUploadButton* scalesUploadButton() const { return scalesUpload_; }
    QWidget* statsTiles() const { return statsBox_; }
    QLabel* statsTileValue(int index) const { return tileValues_.value(index); }
    // The small spinner and "the figures are updating" under the tiles.
    QWidget* statsUpdatingLine() const { return statsUpdating_; }
    QStackedWidget* body() const { return stack_; }
    PaginationWidget* pagination() const { return pagination_; }
    QWidget* pagerBar() const { return paginationBar_; }
    // The page's column scrolls in it where the window is shorter than the column.
    QScrollArea* pageScroll() const { return pageScroll_; }
    // The details sheet on show, for tests.
    ProductDetailsSheet* openSheet() const;

    void openProduct(const QString& productId);
    // The label-scale upload sheet over the page.
    void openScalesUpload();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The keys back to the page's window once a sheet over it has closed, also where no window
    // manager hands them back.
    void takeKeysBack();
    void fitColumnMargins();
    void render(const CatalogState& state);
    void renderTabs(const CatalogState& state);
    QCoro::Task<void> openTableSettings();
    void startExport();
    QString placeholder(const CatalogState& state) const;

    Services services_;
    CatalogBloc* bloc_ = nullptr;
    Subscription stateSubscription_;
    std::optional<CatalogState> shown_;
    QScrollArea* pageScroll_ = nullptr;
    QWidget* column_ = nullptr;
    int bottomMargin_ = 64;
    QLabel* title_ = nullptr;
    QPushButton* statsButton_ = nullptr;
    scales::ScalesUploadButton* scalesUpload_ = nullptr;
    QWidget* statsBox_ = nullptr;
    QList<QLabel*> tileValues_;
    QWidget* statsUpdating_ = nullptr;
    QWidget* tabsRow_ = nullptr;
    QList<QPushButton*> tabs_;
    QWidget* statsFailure_ = nullptr;
    QLabel* statsFailureText_ = nullptr;
    CatalogSearchBar* search_ = nullptr;
    CatalogFilterPanel* filterPanel_ = nullptr;
    // Escape closes the open filter panel; off while it is closed, so Escape stays the sheets'.
    QShortcut* closeFilter_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QLabel* emptyTitle_ = nullptr;
    QLabel* emptySubtitle_ = nullptr;
    QPushButton* retry_ = nullptr;
    ProductTableWidget* table_ = nullptr;
    LoadingOverlayWidget* loadingOverlay_ = nullptr;
    LoadingAnimation* loadingAnimation_ = nullptr;
    QWidget* paginationBar_ = nullptr;
    PaginationWidget* pagination_ = nullptr;
    PaginationSortWidget* pageSize_ = nullptr;
    DownloadTableButton* download_ = nullptr;
    scales::ScalesChangedBanner* banner_ = nullptr;
    // A product's details are being read or shown.
    bool opening_ = false;
};

}  // namespace tovix::catalog
