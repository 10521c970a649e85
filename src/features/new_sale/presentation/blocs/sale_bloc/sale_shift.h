#pragma once

// What the sale controller asks of the server about this device's place in the cash-box shift,
// and the counts of unsent sales that leaving the shift waits for.

#include "features/new_sale/presentation/blocs/sale_bloc/sale_state.h"

#include <QCoroTask>

#include <optional>

namespace tovix::sale {

// The company's orders by their outbound state.
struct OrderSyncCounts {
    int beingSent = 0;       // queued for sending (sending, or blocked behind another operation)
    int needsAttention = 0;  // failed, or blocked by a conflict
    int onItsWay = 0;        // marked as sent, also when no longer in the live queue
    int synced = 0;          // confirmed by the server
    bool operator==(const OrderSyncCounts&) const = default;
};

class SaleShiftRepository {
public:
    virtual ~SaleShiftRepository() = default;
    // The cash box's last shift record; transport failures arrive as ServerException.
    virtual QCoro::Task<CashBoxStatusEntity> getCashBoxStatus(QString cashboxId) = 0;
    // This device's record among the devices of the shift, none when it is not there.
    virtual QCoro::Task<std::optional<HistoryDeviceEntity>> getCashboxHistory(qint64 deviceId, QString historyId) = 0;
    // Joins (false) or leaves (true) the cash box's open shift; the correlation id of the
    // confirmation to come, empty when the server gave none.
    virtual QCoro::Task<QString> joinOrExitCashboxShift(QString cashboxId, bool isClosable) = 0;
    // Rebinds the user's current cash box on the server; the correlation id of its websocket
    // answer, which the join does not wait for.
    virtual QCoro::Task<QString> changeCashBox(QString cashboxId) = 0;
    // Stores the cash box as the current one of the local user record.
    virtual QCoro::Task<void> saveCurrentCashboxId(QString cashboxId) = 0;
};

// The outcome of a join as the websocket confirmed it.
struct JoinConfirmation {
    QString errorMessage;  // empty on success
    bool isSuccess = false;
    bool operator==(const JoinConfirmation&) const = default;
};

// The answer of the server to leaving the shift, for the dialog that asked.
struct ExitOutcome {
    bool ok = false;
    QString errorMessage;  // set on failure
    bool operator==(const ExitOutcome&) const = default;
};

}  // namespace tovix::sale
