#pragma once

// The cashbox shift gate: the shop's cashboxes, the chosen one's shift status, opening a shift
// (the fiscal module's Z-report first on a fiscal cashbox) and joining this device to it. Opens
// and joins are confirmed on the websocket.

#include "core/bloc/controller.h"
#include "core/value/value.h"
#include "features/shared/confirmation_waiter.h"
#include "features/shared/submission_status.h"
#include "shared/domain/entities/cash_box_status_entity.h"
#include "shared/domain/entities/cashbox_entity.h"

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

namespace tovix {
class LocalStorage;
}

namespace tovix::open_cashbox {

struct OpenCashboxState {
    SubmissionStatus getCashBoxesStatus = SubmissionStatus::initial;
    SubmissionStatus getCashboxStatus = SubmissionStatus::initial;
    SubmissionStatus openCashBoxStatus = SubmissionStatus::initial;
    SubmissionStatus joinCashboxShiftStatus = SubmissionStatus::initial;
    QList<CashboxEntity> cashBoxes;
    std::optional<CashBoxStatusEntity> cashBoxStatus;
    std::optional<QString> errorMessage;
    // Why the cash boxes or the shift could not be read from the server (the program's words),
    // empty while they read fine; `storedCashBoxes`: the list is the one this till holds.
    QString readError;
    bool storedCashBoxes = false;
    bool operator==(const OpenCashboxState&) const = default;

    bool isBusy() const {
        return getCashBoxesStatus == SubmissionStatus::inProgress || getCashboxStatus == SubmissionStatus::inProgress ||
               openCashBoxStatus == SubmissionStatus::inProgress || joinCashboxShiftStatus == SubmissionStatus::inProgress;
    }
};
TOVIX_VALUE(OpenCashboxState, getCashBoxesStatus, getCashboxStatus, openCashBoxStatus, joinCashboxShiftStatus, cashBoxes,
            cashBoxStatus, errorMessage, readError, storedCashBoxes)

struct EposCashboxEntity {
    std::optional<QString> message;
    std::optional<qint64> leftZreportCount;
    bool operator==(const EposCashboxEntity&) const = default;
};

// One device joined to a shift.
struct HistoryDeviceEntity {
    std::optional<QString> id;
    std::optional<bool> isClosable;
    std::optional<bool> skipClosableValidation;
    std::optional<qint64> deviceId;
    std::optional<QString> deviceName;
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;
    bool operator==(const HistoryDeviceEntity&) const = default;
};

struct GetCashBoxesEvent {
    std::optional<QString> shopId;
};
struct GetCashBoxStatusEvent {
    std::optional<QString> cashboxId;
};
struct DoOpenCashBoxEvent {
    std::optional<QString> cashBoxId;
    QString comment;
    std::optional<QString> currencyId;
    QString deviceName;
    double amount = 0;
    std::optional<QString> shopId;
};
struct JoinCashboxShift {
    QString deviceName;
    QString cashboxId;
};
struct ChangeStatusEvent {
    std::optional<SubmissionStatus> openStatus;
    std::optional<SubmissionStatus> joinStatus;
};

class OpenCashboxRepository {
public:
    virtual ~OpenCashboxRepository() = default;
    virtual QCoro::Task<QList<CashboxEntity>> getCashBoxes(qint64 limit, QString shopId) = 0;
    // The shop's cash boxes as this till stored them, for when the server cannot be read.
    virtual QCoro::Task<QList<CashboxEntity>> getStoredCashBoxes(QString shopId) {
        Q_UNUSED(shopId);
        co_return QList<CashboxEntity>{};
    }
    virtual QCoro::Task<CashBoxStatusEntity> getCashBoxStatus(QString cashboxId) = 0;
    // The correlation id of the confirmation to come.
    virtual QCoro::Task<QString> cashBoxAction(QString actionType, double amount, QString amountType, QString cashboxId, QString comment,
                                               QString companyId, QString currencyId, QString userId) = 0;
    virtual QCoro::Task<QString> joinCashboxShift(QString cashboxId, QString deviceName, bool closable) = 0;
    virtual QCoro::Task<EposCashboxEntity> openEposCashbox() = 0;
    // The stored cashbox, for the payment step's fiscal-module test.
    virtual QCoro::Task<std::optional<CashboxEntity>> getCashbox(QString cashboxId) = 0;
};

struct OpenCashboxTiming {
    std::chrono::milliseconds confirmationTimeout{20000};
    // Reads of the new shift's status after a confirmed open.
    int statusAttempts = 3;
    std::chrono::milliseconds statusRetryPause{700};
};

class OpenCashboxBloc : public bloc::Bloc<OpenCashboxState> {
public:
    OpenCashboxBloc(std::shared_ptr<OpenCashboxRepository> repository, std::shared_ptr<LocalStorage> storage, ConfirmationSource* source,
                    OpenCashboxTiming timing = {});
    ~OpenCashboxBloc() override;

    // The status read directly, without touching the state; none (reported) on failure.
    QCoro::Task<std::optional<CashBoxStatusEntity>> getCashboxStatus(QString cashboxId);

    // The history id of the shift just opened: the status is read again (a few attempts) and
    // only an open last shift record counts. None when it cannot be learnt, so the device is
    // never bound to the previous, closed shift.
    QCoro::Task<std::optional<QString>> openedShiftHistoryId(QString cashboxId);

    ConfirmationWaiter& waiter() { return *waiter_; }

protected:
    void onClosing() override;

private:
    QCoro::Task<void> onGetCashBoxes(GetCashBoxesEvent event, Emitter emit);
    QCoro::Task<void> onGetStatus(GetCashBoxStatusEvent event, Emitter emit);
    QCoro::Task<void> onOpen(DoOpenCashBoxEvent event, Emitter emit);
    QCoro::Task<void> onJoin(JoinCashboxShift event, Emitter emit);
    bool isCashboxEpos(const std::optional<QString>& cashboxId) const;

    std::shared_ptr<OpenCashboxRepository> repository_;
    std::shared_ptr<LocalStorage> storage_;
    OpenCashboxTiming timing_;
    ConfirmationWaiter* waiter_;
    std::optional<QString> statusFor_;
};

}  // namespace tovix::open_cashbox
