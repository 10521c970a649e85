#pragma once

// The server and store side of the sale screen's cash-box shift and of the cash-box picker:
// the shift's status through the open-cash-box repository, joins, leaves, device lookups and
// rebinds through the cash-box API, and the stored shops, cash boxes and user record.

#include "features/new_sale/presentation/blocs/cashbox_picker/cash_box_bloc.h"
#include "features/new_sale/presentation/blocs/sale_bloc/sale_shift.h"

#include <functional>
#include <memory>

namespace tovix {
class CashboxDao;
namespace api::cashbox {
class CashboxApiClient;
}
namespace dashboard {
class DashboardRepository;
}
namespace main_page {
class MainDbClient;
}
namespace open_cashbox {
class OpenCashboxRepository;
}
}  // namespace tovix

namespace tovix::new_sale {

class CashboxShiftRepositoryImpl final : public sale::SaleShiftRepository, public sale::CashBoxPickerRepository {
public:
    struct Deps {
        std::shared_ptr<open_cashbox::OpenCashboxRepository> openCashbox;
        std::shared_ptr<api::cashbox::CashboxApiClient> cashbox;
        std::shared_ptr<main_page::MainDbClient> mainDb;
        std::shared_ptr<CashboxDao> cashboxes;
    };
    explicit CashboxShiftRepositoryImpl(Deps deps);

    QCoro::Task<CashBoxStatusEntity> getCashBoxStatus(QString cashboxId) override;
    QCoro::Task<std::optional<sale::HistoryDeviceEntity>> getCashboxHistory(qint64 deviceId, QString historyId) override;
    QCoro::Task<QString> joinOrExitCashboxShift(QString cashboxId, bool isClosable) override;
    QCoro::Task<QString> changeCashBox(QString cashboxId) override;
    QCoro::Task<void> saveCurrentCashboxId(QString cashboxId) override;

    QCoro::Task<QList<ShopEntity>> getShops() override;
    QCoro::Task<QList<CashboxEntity>> getCashBoxes(QStringList shopIds, QString shopId) override;

private:
    Deps deps_;
};

// The company's orders by outbound state as the dashboard counts them, for
// SaleBlocDeps::orderSyncCounts.
std::function<QCoro::Task<sale::OrderSyncCounts>()> orderSyncCountsFrom(std::shared_ptr<dashboard::DashboardRepository> repository);

}  // namespace tovix::new_sale
