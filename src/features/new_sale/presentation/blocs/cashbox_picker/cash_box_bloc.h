#pragma once

// The controller of the change-cash-box dialog: the shops stored on this device, the stored cash
// boxes of the chosen shop, the chosen shop and cash box, and the request that makes the chosen
// cash box the user's current one. The server confirms the change on the websocket under the
// correlation id the request answers.

#include "core/bloc/controller.h"
#include "core/network/websocket/websocket_data.h"
#include "features/shared/submission_status.h"
#include "shared/domain/entities/cashbox_entity.h"
#include "shared/domain/entities/shop_entity.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>

#include <memory>
#include <optional>

namespace tovix {
class ConfirmationSource;
}

namespace tovix::sale {

// What the picker reads and asks: the stored shops and cash boxes, and the server's rebind.
class CashBoxPickerRepository {
public:
    virtual ~CashBoxPickerRepository() = default;
    virtual QCoro::Task<QList<ShopEntity>> getShops() = 0;
    // The stored cash boxes of `shopId` whose shop is among `shopIds`.
    virtual QCoro::Task<QList<CashboxEntity>> getCashBoxes(QStringList shopIds, QString shopId) = 0;
    // The correlation id of the websocket answer; empty when the server gave none.
    virtual QCoro::Task<QString> changeCashBox(QString cashboxId) = 0;
};

struct CashBoxState {
    SubmissionStatus getCashBoxesStatus = SubmissionStatus::initial;
    SubmissionStatus changeCashBoxStatus = SubmissionStatus::initial;
    std::optional<QList<CashboxEntity>> cashBoxes;
    std::optional<QList<ShopEntity>> shops;
    QString errorMessage;
    std::optional<CashboxEntity> selectedCashBox;
    std::optional<ShopEntity> selectedShop;
    bool operator==(const CashBoxState&) const = default;
};

struct ShopsLoadedEvent {
    QList<ShopEntity> shops;
};
struct ShopSelectedEvent {
    std::optional<QString> cashBoxId;  // chosen once the shop's cash boxes are loaded
    QString shopId;
};
struct CashBoxesLoadedEvent {
    QList<CashboxEntity> cashBoxes;
    std::optional<QString> cashBoxId;
};
struct CashBoxSelectedEvent {
    std::optional<QString> cashBoxId;
};
struct ChangeCashBoxEvent {
    QString cashBoxId;
};
struct CashBoxChangeStatusEvent {
    std::optional<SubmissionStatus> getCashBoxesStatus;
    std::optional<SubmissionStatus> changeCashBoxStatus;
    std::optional<QString> message;
};

class CashBoxBloc : public bloc::Bloc<CashBoxState> {
public:
    // `socket` may be null (no answers then: a change stays in progress).
    CashBoxBloc(QString currentCashBoxId, QString currentShopId, std::shared_ptr<CashBoxPickerRepository> repository,
                ConfirmationSource* socket, QObject* parent = nullptr);
    ~CashBoxBloc() override;

    const QString& currentCashBoxId() const { return currentCashBoxId_; }
    const QString& currentShopId() const { return currentShopId_; }
    bool isPending(const QString& correlationId) const { return pendingChanges_.contains(correlationId); }

private:
    void onClosing() override;
    QCoro::Task<void> start();
    void onSocketMessage(const Json& map);
    void postOutcome(bool success, const std::optional<Json>& error);
    QCoro::Task<void> onShopSelected(ShopSelectedEvent event, Emitter emit);
    QCoro::Task<void> onChangeCashBox(ChangeCashBoxEvent event, Emitter emit);

    QString currentCashBoxId_;
    QString currentShopId_;
    std::shared_ptr<CashBoxPickerRepository> repository_;
    QPointer<ConfirmationSource> socket_;
    QHash<QString, QString> pendingChanges_;  // correlation id -> kind
    QMetaObject::Connection subscription_;
};

// The "message" of a websocket error object; none when the error is no object or has none.
std::optional<QString> errorObjectMessage(const std::optional<Json>& error);

}  // namespace tovix::sale
