#pragma once

// The server side of the cashbox shift gate: the shop's cashboxes, a cashbox's shift status,
// shift actions and joins (answered with a correlation id), the fiscal module's Z-report and the
// local cashbox table.

#include "features/open_cashbox/open_cashbox_bloc.h"

#include <memory>

namespace tovix {
class CashboxDao;
namespace net {
class EposCashboxApiClient;
}
namespace api::cashbox {
class CashboxApiClient;
}
}  // namespace tovix

namespace tovix {
struct CashboxSnapshot;
}

namespace tovix::open_cashbox {

// A stored cash box as the gate's pages show it.
CashboxEntity cashboxEntityOf(const CashboxSnapshot& stored);

class OpenCashboxRepositoryImpl final : public OpenCashboxRepository {
public:
    // The fiscal-module access token travels in the Z-report body; it is never logged.
    OpenCashboxRepositoryImpl(std::shared_ptr<api::cashbox::CashboxApiClient> cashbox, std::shared_ptr<net::EposCashboxApiClient> epos,
                              std::shared_ptr<CashboxDao> cashboxDao, QString eposToken);

    QCoro::Task<QList<CashboxEntity>> getCashBoxes(qint64 limit, QString shopId) override;
    QCoro::Task<QList<CashboxEntity>> getStoredCashBoxes(QString shopId) override;
    QCoro::Task<CashBoxStatusEntity> getCashBoxStatus(QString cashboxId) override;
    QCoro::Task<QString> cashBoxAction(QString actionType, double amount, QString amountType, QString cashboxId, QString comment,
                                       QString companyId, QString currencyId, QString userId) override;
    QCoro::Task<QString> joinCashboxShift(QString cashboxId, QString deviceName, bool closable) override;
    QCoro::Task<EposCashboxEntity> openEposCashbox() override;
    QCoro::Task<std::optional<CashboxEntity>> getCashbox(QString cashboxId) override;

private:
    std::shared_ptr<api::cashbox::CashboxApiClient> cashbox_;
    std::shared_ptr<net::EposCashboxApiClient> epos_;
    std::shared_ptr<CashboxDao> cashboxDao_;
    QString eposToken_;
};

}  // namespace tovix::open_cashbox
