#pragma once

// One till cash box with its own payment-type switches.

#include "core/database_sqlite/tables/cashbox_tables.h"

namespace tovix {

struct CashboxSnapshot {
    CashboxTableData cashbox;
    QList<CashboxPaymentTypeTableData> paymentTypes;
    const std::optional<QString>& name() const { return cashbox.name; }
    bool operator==(const CashboxSnapshot&) const = default;
};
TOVIX_VALUE(CashboxSnapshot, cashbox, paymentTypes)

}  // namespace tovix
