#pragma once

// The catalogue's column settings: which columns show and in which order, and whether the
// per-shop columns show, over the kit's column-settings dialog.

#include "core/shared_ui/table/table_columns_settings_dialog.h"
#include "features/catalog/domain/entities/catalog_entities.h"

#include <optional>

namespace tovix {
class CustomSwitch;
}

namespace tovix::catalog {

struct TableSettingsResult {
    bool showByShops = false;
    QList<TableSettingOption> tableOptions;
    bool operator==(const TableSettingsResult&) const = default;
};

class TableSettingsDialog : public TableColumnsSettingsDialog {
    Q_OBJECT
public:
    // `options` are all of them, the per-shop ones of every shop included, in column order.
    TableSettingsDialog(QList<TableSettingOption> options, bool showByShops, QWidget* parent = nullptr);

    // Set on apply: every option once, in the order and with the selection the user chose.
    const std::optional<TableSettingsResult>& result() const { return result_; }
    bool showByShops() const { return showByShops_; }
    CustomSwitch* groupVariationsSwitch() const { return groupVariations_; }
    CustomSwitch* showByShopsSwitch() const { return byShops_; }

private:
    // The header is made first: the kit's dialog lays it out above its column list.
    TableSettingsDialog(QList<TableSettingOption> options, bool showByShops, QWidget* header, QWidget* parent);
    void apply(const QList<TableColumnOption>& columns);

    QList<TableSettingOption> options_;
    bool givenShowByShops_ = false;
    bool showByShops_ = false;
    CustomSwitch* groupVariations_ = nullptr;
    CustomSwitch* byShops_ = nullptr;
    std::optional<TableSettingsResult> result_;
};

}  // namespace tovix::catalog
