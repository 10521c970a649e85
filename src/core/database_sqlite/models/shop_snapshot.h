#pragma once

// One shop with its phone numbers, opening hours and the cash boxes the shop record lists.

#include "core/database_sqlite/tables/shop_tables.h"

namespace tovix {

struct ShopSnapshot {
    ShopTableData shop;
    QList<ShopPhoneNumberTableData> phoneNumbers;
    QList<ShopWorkingHourTableData> workingHours;
    QList<ShopCashBoxTableData> cashBoxes;
    const std::optional<QString>& name() const { return shop.name; }
    bool operator==(const ShopSnapshot&) const = default;
};
TOVIX_VALUE(ShopSnapshot, shop, phoneNumbers, workingHours, cashBoxes)

}  // namespace tovix
