#pragma once

// The customers page's controller: the applied filter, one page of rows with its total, the
// counters, the filter panel's lists, the column layout, the export and the deletion of
// customers whose upload failed. It reads and writes only through its repositories.

#include "core/bloc/controller.h"
#include "features/customers_list/data/customers_xlsx_exporter.h"
#include "features/customers_list/domain/customers_list_repository.h"

#include <QTimer>

#include <functional>
#include <memory>

namespace tovix::customers_list {

enum class CustomersListStatus { initial,
                                 loaded,
                                 failed };
TOVIX_ENUM(CustomersListStatus, initial, loaded, failed)

enum class CustomersListNoticeKind {
    exported,
    exportFailed,
    nothingToExport,
    exportInProgress,
    deletionAsked,
    customerDeleted,
    deletionLocked,
    deletionFailed
};
TOVIX_ENUM(CustomersListNoticeKind, exported, exportFailed, nothingToExport, exportInProgress, deletionAsked, customerDeleted,
           deletionLocked, deletionFailed)

// A one-shot message for the page; `path` with exported, `customerId` and `orderCount` with
// deletionAsked.
struct CustomersListNotice {
    CustomersListNoticeKind kind = CustomersListNoticeKind::exportFailed;
    QString path;
    QString customerId;
    int orderCount = 0;
    bool operator==(const CustomersListNotice&) const = default;
};
TOVIX_VALUE(CustomersListNotice, kind, path, customerId, orderCount)

struct CustomersListState {
    CustomersListFilterEntity filter;
    int page = 1;
    int limit = 10;
    qint64 total = 0;
    QList<CustomerListItemEntity> customers;
    CustomersListStatus status = CustomersListStatus::initial;
    bool isLoading = false;
    std::optional<CustomersStatisticsEntity> statistics;
    bool showStatistics = true;
    bool isFilterOpen = false;
    QList<CustomerGroupEntity> groups;
    QList<ShopEntity> shops;
    QList<CustomersListColumnSettingEntity> columns;
    bool isExporting = false;
    std::optional<CustomersListNotice> notice;
    bool operator==(const CustomersListState&) const = default;
};
TOVIX_VALUE(CustomersListState, filter, page, limit, total, customers, status, isLoading, statistics, showStatistics, isFilterOpen, groups,
            shops, columns, isExporting, notice)

// Events.
struct CustomersListStarted {};
struct CustomersListSearchChanged {
    QString search;
};
struct CustomersListFilterApplied {
    CustomersListFilterEntity filter;
    bool closePanel = false;
};
struct CustomersListPageChanged {
    int page = 1;
};
struct CustomersListLimitChanged {
    int limit = 10;
};
struct CustomersListRefreshed {
    bool quiet = false;
};
struct CustomersListStatisticsToggled {};
struct CustomersListFilterToggled {};
struct CustomersListColumnsChanged {
    QList<CustomersListColumnSettingEntity> columns;
};
struct CustomersListExportRequested {};
struct CustomersListDeletionRequested {
    QString customerId;
};
struct CustomersListDeletionConfirmed {
    QString customerId;
};

// Every shop of the local store.
class ShopRepository {
public:
    virtual ~ShopRepository() = default;
    virtual QCoro::Task<QList<ShopEntity>> getShops() = 0;
};

class CustomersListBloc : public bloc::Bloc<CustomersListState> {
public:
    static constexpr std::chrono::milliseconds kSearchDebounce{400};
    static constexpr std::chrono::milliseconds kChangeDebounce{800};

    // `mayDelete` is asked again before every deletion, so a right taken away meanwhile holds.
    CustomersListBloc(std::shared_ptr<CustomersListRepository> repository, std::shared_ptr<ShopRepository> shops,
                      std::shared_ptr<const CustomersXlsxExporter> exporter, std::function<bool()> mayDelete = {},
                      QObject* parent = nullptr);
    ~CustomersListBloc() override;

    // The number given to the newest load; for tests.
    int loadCount() const { return loads_; }

private:
    void onClosing() override;
    QCoro::Task<void> load(Emitter emit, CustomersListFilterEntity filter, int limit, int page, bool quiet);
    QCoro::Task<void> loadOptions(Emitter emit);
    QCoro::Task<void> loadStatistics(Emitter emit);
    QCoro::Task<void> loadColumns(Emitter emit);
    QCoro::Task<void> refreshAll(Emitter emit, int page, bool quiet);
    void notify(const Emitter& emit, CustomersListNotice notice);
    void onStoreChanged();

    std::shared_ptr<CustomersListRepository> repository_;
    std::shared_ptr<ShopRepository> shops_;
    std::shared_ptr<const CustomersXlsxExporter> exporter_;
    std::function<bool()> mayDelete_;
    int loads_ = 0;
    std::optional<Subscription> changes_;
    QTimer changeTimer_;
};

}  // namespace tovix::customers_list
