#pragma once

#include "core/value/value.h"

namespace tovix {

// What the last shift record of a cash box did.
enum class ActionType { open,
                        close };
TOVIX_ENUM(ActionType, open, close)

// The server's action type text: exactly "open" opens; anything else, none included, closes.
inline ActionType actionTypeFromServer(const std::optional<QString>& text) {
    return text && *text == QLatin1String("open") ? ActionType::open : ActionType::close;
}

// Money of one currency in a cash box or a shift record.
struct BalanceEntity {
    std::optional<QString> currencyId;
    std::optional<QString> currencyName;
    std::optional<Number> cashAmount;
    std::optional<Number> cashlessAmount;
    std::optional<Number> frozenAmount;
    std::optional<Number> frozenCashAmount;
    std::optional<Number> frozenCashlessAmount;

    bool operator==(const BalanceEntity&) const = default;
};
TOVIX_VALUE(BalanceEntity, currencyId, currencyName, cashAmount, cashlessAmount, frozenAmount, frozenCashAmount,
            frozenCashlessAmount)

// The last shift record of a cash box.
struct HistoryEntity {
    std::optional<QString> id;
    ActionType actionType = ActionType::close;
    std::optional<QString> comment;
    QList<BalanceEntity> amount;

    bool operator==(const HistoryEntity&) const = default;
};
TOVIX_VALUE(HistoryEntity, id, actionType, comment, amount)

// The server's account of a cash box: its money by currency and its last shift record.
struct CashBoxStatusEntity {
    QList<BalanceEntity> balances;
    HistoryEntity history;

    bool operator==(const CashBoxStatusEntity&) const = default;
};
TOVIX_VALUE(CashBoxStatusEntity, balances, history)

}  // namespace tovix
