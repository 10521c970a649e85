/*
 * Defines the value state the page draws, the event structs that ask for changes to it, and the
 * controller that takes those events and holds the subscriptions, timers and request bookkeeping.
 * Tab position, the updating mark and banner visibility are computed from the state's fields on
 * demand, so there is no second copy to keep in step. Statistics requests pair a data version with
 * a key taken from the state, which lets figures be matched to the data and filter they were made
 * for. The version and the request slots live in the controller, outside the state, so changing
 * them alone does not make two states differ.
 */
#pragma once

// The catalogue page's controller: pages of local products with their figures, the user's
// shops, permissions and table layout, the spreadsheet export and the label-scales banner.

#include "core/bloc/controller.h"
#include "core/utils/extensions/parse_extensions.h"
#include "features/catalog/domain/repository/catalog_repository.h"
#include "features/catalog/presentation/utils/catalog_export.h"
#include "shared/presentation/submission_status.h"

#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

namespace tovix {
// A forward declaration is enough because this header only holds and passes a shared_ptr to the
// class.
class LocalStorage;
}

namespace tovix::catalog {

// Equality is defaulted, so a field added here takes part in comparisons by itself, and its type
// must have operator== too.
struct CatalogState {
    QList<CatalogProductEntity> products;
    qint64 totalItems = 0;
    // Empty means there are no figures to show, which differs from figures that are all zero.
    std::optional<CatalogStatistics> statistics;
    SubmissionStatus statisticsStatus = SubmissionStatus::initial;
    std::optional<QString> statisticsError;
    bool statisticsUpToDate = false;
    SubmissionStatus exportStatus = SubmissionStatus::initial;
    // Starts as inProgress while the other statuses start as initial, so a fresh state already
    // reads as loading products.
    SubmissionStatus productsStatus = SubmissionStatus::inProgress;
    CatalogSearchFilter filter;
    QString errorMessage;
    bool showStats = false;
    int currentTab = 0;
    int productsTab = 0;
    bool isFilterOpen = false;
    QList<ShopEntity> shops;
    int limit = 10;
    int page = 1;
    QList<TableSettingOption> tableOptions;
    bool showByShops = false;
    std::optional<CatalogTableSettingsEntity> savedTableSettings;
    QString tableSettingsCompanyId;
    QString tableSettingsShopId;
    QList<BrandEntity> brands;
    QList<CatalogCategoryEntity> categories;
    QList<CatalogSupplierEntity> suppliers;
    QList<CustomFieldEntity> customFields;
    QList<SkuEntity> skus;
    QList<MeasurmentUnitEntity> measurmentUnits;
    CompanyCurrencyEntity companyCurrency;
    CatalogPermissions permissions;
    std::optional<UserEntity> user;
    QString successMessage;
    bool isScalesIntegrationInstalled = false;
    int scalableCount = 0;
    bool scalesDataChanged = false;
    bool scalesBannerDismissed = false;
    bool allowNegativeBalance = false;
    bool operator==(const CatalogState&) const = default;

    // The scales tab's index: 6 with negative balances allowed, 5 without.
    int scalesTabIndex() const { return allowNegativeBalance ? 6 : 5; }
    bool isPermitted(const QString& slug) const { return tovix::isActive(permissions, slug); }
    // The page shows the figures as updating.
    bool statisticsUpdating() const {
        // Old figures must be on hand: a first load with none does not count as updating. A
        // failure also ends it, although the figures kept are still out of date.
        return statistics.has_value() && !statisticsUpToDate && statisticsStatus != SubmissionStatus::failure;
    }
    bool showsScalesBanner() const {
        // The tab is compared with a moving index: on tab 5 the banner can show while negative
        // balances are off, but once they are allowed the index becomes 6 and tab 5 no longer
        // matches. A scalable count of 0 hides it whatever the other flags say.
        return currentTab == scalesTabIndex() && isScalesIntegrationInstalled && scalableCount > 0 && scalesDataChanged &&
               !scalesBannerDismissed;
    }
};

// Events are told apart by type, so even one without fields needs its own struct, and its handler
// has only the state and the controller to work from.
struct CatalogInitialEvent {};
struct GetCatalogProductsEvent {
    // A whole filter, not a change to the current one, so the sender fills in the fields it wants
    // kept.
    CatalogSearchFilter filter;
};
struct LoadCatalogPageEvent {
    CatalogSearchFilter filter;
    bool background = false;
};
struct LoadCatalogStatisticsEvent {};
// The figures the store keeps ready, read ahead of the page.
struct LoadKeptCatalogStatisticsEvent {};
struct RetryCatalogStatisticsEvent {};
struct CatalogDataChangedEvent {};
struct OpenCatalogFilterEvent {};
struct OpenCatalogStatsEvent {};
struct ChangeCatalogTabEvent {
    int tab = 0;
};
struct SetShopEvent {
    QList<ShopEntity> shops;
    QString companyId;
    QString shopId;
};
struct LoadTableSettingsEvent {};
struct UpdateTableOptionsEvent {
    QList<TableSettingOption> tableOptions;
    bool showByShops = false;
    QString companyId;
    QString shopId;
};
struct GetBrandsEvent {};
struct GetCategoriesEvent {};
struct GetSuppliersEvent {};
struct GetCustomFieldsEvent {};
struct GetProductSkusEvent {};
struct GetProductMeasurmentUnitsEvent {};
struct GetCompanyCurrencyEvent {};
struct SetCatalogPermissionEvent {
    CatalogPermissions permissions;
};
struct GetUserSelfCatalogEvent {};
struct DownloadTableEvent {};
struct CheckScalesIntegrationEvent {};
struct CheckScalesDataChangedEvent {};
struct DismissScalesBannerEvent {};
struct SetAllowNegativeBalanceCatalogEvent {
    bool allowNegativeBalance = false;
};

// A statistics request: the data version and the key of the state it was made for.
struct CatalogStatisticsRequest {
    // Both parts must match for two requests to be equal: the same key at versions 3 and 4 makes
    // two different requests.
    qint64 dataVersion = 0;
    CatalogStatisticsKey key;
    bool operator==(const CatalogStatisticsRequest&) const = default;
};

// Depends on the state alone; the controller adds its data version separately in requestOf.
CatalogStatisticsKey catalogStatisticsKeyOf(const CatalogState& state);
// Whether a new filter starts again at page 1.
bool catalogRestartsPaging(const CatalogState& state, const CatalogSearchFilter& oldFilter, const CatalogSearchFilter& newFilter);
// The quantity tab of a tab index, none for the scales tab.
std::optional<ProductQuantityTab> quantityTabOfIndex(int index, const CatalogState& state);

// The controller's waits; tests shorten them.
struct CatalogTimings {
    std::chrono::milliseconds pageDebounce{300};
    std::chrono::milliseconds dataChangeDebounce{300};
    // A debounce alone could be put off without end by changes less than 300 ms apart; the
    // deadline bounds that wait, so keep it the longer of the two.
    std::chrono::milliseconds dataChangeDeadline{1000};
    std::chrono::milliseconds scalesDebounce{800};
};

class CatalogBloc : public bloc::Bloc<CatalogState> {
public:
    using Timings = CatalogTimings;

    // The Timings() default works because CatalogTimings stands outside the class: a nested struct
    // with member initialisers is not yet usable in a default argument of its enclosing class.
    CatalogBloc(std::shared_ptr<GenerateXlsxForCatalogTable> xlsx, QString companyId, CatalogSearchFilter filter, QString shopId,
                bool showByShopsDefault, std::shared_ptr<LocalStorage> storage, std::shared_ptr<CatalogRepository> repository,
                std::shared_ptr<ShtrihScalesRepository> scales, Timings timings = Timings(), QObject* parent = nullptr);
    ~CatalogBloc() override;

    qint64 dataVersion() const { return dataVersion_; }
    // The reference is valid only while the controller lives; copy the pointer to keep the
    // repository longer.
    const std::shared_ptr<CatalogRepository>& repository() const { return repository_; }

private:
    void onClosing() override;
    void watchdb();
    void dataChangeNotice();
    void followStatistics(const Emitter& emit);
    void ensureStatistics(bool retry = false);
    void askForKeptStatistics();
    void showStatistics(const Emitter& emit, const CatalogStatisticsRequest& request, const CatalogStatistics& figures);
    void askForPage(const Emitter& emit, const CatalogSearchFilter& filter);
    // Reads the version at the moment of the call, so the same state gives unequal requests before
    // and after dataVersion_ moves.
    CatalogStatisticsRequest requestOf(const CatalogState& state) const { return {dataVersion_, catalogStatisticsKeyOf(state)}; }
    QString supplyCurrency() const;
    // Shops, saved layout and currency come in as arguments, so options can be built from values
    // not yet in the state; saved may be empty.
    QList<TableSettingOption> tableOptionsFor(const QList<ShopEntity>& shops, const std::optional<CatalogTableSettingsEntity>& saved,
                                              const CompanyCurrencyEntity& currency) const;
    // Arguments are taken by value because a coroutine keeps them in its frame, whereas references
    // could dangle after a suspension.
    QCoro::Task<void> saveTableSettingsInOrder(CatalogTableSettingsEntity settings, QString companyId, QString shopId);

    void registerPageHandlers();
    void registerStatisticsHandlers();
    void registerShopHandlers();
    void registerReferenceHandlers();
    void registerTableHandlers();
    void registerExportHandler();
    void registerScalesHandlers();

    std::shared_ptr<GenerateXlsxForCatalogTable> xlsx_;
    std::shared_ptr<LocalStorage> storage_;
    std::shared_ptr<CatalogRepository> repository_;
    std::shared_ptr<ShtrihScalesRepository> scales_;
    bool showByShopsDefault_ = false;
    Timings timings_;

    // Members are destroyed in reverse order, so the timers and then the subscriptions go before
    // the repository, storage and scales declared above them. Keep that order.
    Subscription userSubscription_;
    Subscription permissionsSubscription_;
    Subscription negativeBalanceSubscription_;
    Subscription productsSubscription_;
    Subscription applicationsSubscription_;
    Subscription catalogSubscription_;
    Subscription syncStatusSubscription_;
    QTimer scalesDataTimer_;
    QTimer scalesIntegrationTimer_;
    QTimer dataChangeDebounce_;
    QTimer dataChangeDeadline_;

    qint64 dataVersion_ = 0;
    // An empty slot compares unequal to every request, so none of the three matches before it is
    // filled.
    std::optional<CatalogStatisticsRequest> shownStatisticsRequest_;
    std::optional<CatalogStatisticsRequest> inFlightStatisticsRequest_;
    std::optional<CatalogStatisticsRequest> failedStatisticsRequest_;
    bool statisticsLoading_ = false;
    bool statisticsRerun_ = false;

    // The tail of the ordered chain of layout writes.
    std::shared_ptr<struct CatalogWriteChain> writes_;
    // Empty means no earlier count, which 0 could not express because it is a valid count.
    std::optional<int> previousScalableCount_;
};

}  // namespace tovix::catalog
