#pragma once

// The sales history's controller: the period, filter, search and paging; one page of orders
// grouped by sale day with the total; the statistics; the filter panel's lists; the user's
// permissions and the order prefix; the shown orders kept current; the spreadsheet export.

#include "core/bloc/controller.h"
#include "features/all_sales/domain/all_sales_repository.h"
#include "features/all_sales/presentation/all_sales_export.h"
#include "shared/presentation/submission_status.h"

#include <QDateTime>

#include <functional>
#include <memory>

namespace tovix::all_sales {

struct AllSalesState {
    SubmissionStatus getOrdersStatus = SubmissionStatus::inProgress;
    SubmissionStatus setFilterStatus = SubmissionStatus::initial;
    SubmissionStatus setPermissionsStatus = SubmissionStatus::inProgress;
    SubmissionStatus exportOrdersStatus = SubmissionStatus::initial;
    // Whether `stats` are the figures of the selection shown: in progress from a change of the
    // period, search or filter until its figures come, success once they did.
    SubmissionStatus statsStatus = SubmissionStatus::inProgress;
    // The export under way: the orders written of its count; the file's name once it is saved.
    qint64 exportedOrders = 0;
    qint64 exportTotal = 0;
    QString exportedFile;  // the written spreadsheet's whole path
    QList<OrderDayGroup> ordersGroups;
    OrdersStatsEntity stats;
    qint64 maxOrdersCount = 0;
    // Set from a change of the period, search or filter until its list comes: `maxOrdersCount` is
    // still the selection's before.
    bool countStale = false;
    std::optional<QString> errorMessage;
    QDateTime endDate;
    QDateTime startDate;
    std::optional<QString> search;
    int page = 1;
    int limit = 10;
    QList<PaymentTypeEntity> paymentTypes;
    QList<UserEntity> users;
    QList<ShopEntity> shops;
    FilterModel filter;
    QList<PermissionEntity> permissions;  // by slug, in slug order
    QString orderPrefix;

    bool can(const QString& slug) const;
    Permissions permissionMap() const;
    bool operator==(const AllSalesState&) const = default;
};
TOVIX_VALUE(AllSalesState, getOrdersStatus, setFilterStatus, setPermissionsStatus, exportOrdersStatus, statsStatus, exportedOrders, exportTotal, exportedFile, ordersGroups, stats, maxOrdersCount, countStale,
            errorMessage, endDate, startDate, search, page, limit, paymentTypes, users, shops, filter, permissions, orderPrefix)

// The empty statistics: every number 0.
OrdersStatsEntity emptyOrdersStats();

struct GetOrdersByDate {
    int tab = 0;
    // A read again of the shown list (its rows' sync statuses moved): the rows stay on screen
    // until the new ones arrive.
    bool background = false;
};
struct GetOrdersStats {};
struct SetFilter {
    std::optional<int> limit;
    std::optional<int> page;
    std::optional<QDateTime> startDate;
    std::optional<QDateTime> endDate;
    std::optional<QString> search;
    std::optional<FilterModel> filter;
};
struct SetPaymentTypes {
    QList<PaymentTypeEntity> paymentTypes;
};
struct SetUsers {
    QList<UserEntity> users;
};
struct SetShops {
    QList<ShopEntity> shops;
};
struct SetPermissions {
    Permissions permissions;
};
struct UpdateOrders {
    QList<OrderEntity> orders;
};
struct ExportOrdersInExcel {};
struct GetOrderPrefix {};

class AllSalesBloc : public bloc::Bloc<AllSalesState> {
public:
    struct Deps {
        std::shared_ptr<AllSalesRepository> repository;
        QString userShopId;
        QDateTime startDate;
        QDateTime endDate;
        std::function<void(const QString&)> analytics;
        std::shared_ptr<const AllSalesExporter> exporter;
        std::function<QDate()> today;  // the current day when not set
    };

    explicit AllSalesBloc(Deps deps, QObject* parent = nullptr);
    ~AllSalesBloc() override;

    // The arguments of the list read for a tab, of the statistics and of the export.
    AllSalesQuery listQuery(const AllSalesState& s, int tab) const;
    AllSalesQuery statsQuery(const AllSalesState& s) const;
    AllSalesQuery exportQuery(const AllSalesState& s) const;
    QStringList shownOrderIds() const;
    // The newest export's file; for tests.
    const QString& lastExportPath() const { return lastExport_; }

private:
    void onClosing() override;
    void watchLocalData();
    QDate today() const;

    Deps deps_;
    int listRun_ = 0;
    int statsRun_ = 0;
    QString lastExport_;
    std::optional<Subscription> permissions_, paymentTypes_, users_, shops_, shown_;
};

}  // namespace tovix::all_sales
