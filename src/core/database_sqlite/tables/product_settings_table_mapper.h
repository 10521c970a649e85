#pragma once

// Turns the server's product-settings answer into the rows the product settings store keeps.

#include "core/database_sqlite/models/product_setting_response.h"
#include "core/database_sqlite/models/product_settings_snapshot.h"

namespace tovix {

struct ProductSettingsTableMapper {
    // The company id always comes from the caller. Discounts without an id or a value are
    // dropped, a missing sequence becomes 0; the rest keep their order, duplicates included.
    // Throws StateError for an empty company id.
    static ProductSettingsSnapshot toSnapshot(const ProductSettingResponse& response, const QString& companyId);
};

}  // namespace tovix
