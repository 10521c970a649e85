/*
 * Keeps an edited list of table columns next to the list it started from, so a change is found by
 * comparing the two, and undoing an edit by hand makes the list unchanged again. The select-all
 * flag is cached: tick edits update it, while a reorder leaves it alone because order cannot
 * affect it.
 */
#include "core/shared_ui/table/table_column_option.h"

#include <QHashFunctions>

namespace tovix {

QString TableColumnOption::toString() const {
    return QStringLiteral("TableColumnOption(key: %1, title: %2, isSelected: %3)")
        .arg(key.toString(), title, isSelected ? QStringLiteral("true") : QStringLiteral("false"));
}

size_t qHash(const TableColumnOption& option, size_t seed) {
    return qHashMulti(seed, option.key.toString(), option.title, option.isSelected);
}

TableColumnsEditor::TableColumnsEditor(QList<TableColumnOption> columns, bool hasOtherChanges)
    : original_(columns), columns_(std::move(columns)), hasOtherChanges_(hasOtherChanges) {
    updateSelectAll();
}

bool TableColumnsEditor::isChanged() const { return hasOtherChanges_ || columns_ != original_; }

void TableColumnsEditor::updateSelectAll() {
    // An empty list counts as all selected, since all_of is true without elements.
    selectAll_ = std::all_of(columns_.begin(), columns_.end(), [](const auto& c) { return c.isSelected; });
}

void TableColumnsEditor::select(const TableColumnOption& column, bool value) {
    for (auto& c : columns_) {
        if (c.key == column.key) c.isSelected = value;
    }
    updateSelectAll();
}

void TableColumnsEditor::selectAllColumns(bool value) {
    selectAll_ = value;
    for (auto& c : columns_) c.isSelected = value;
}

void TableColumnsEditor::move(int oldIndex, int newIndex) {
    if (oldIndex < 0 || oldIndex >= columns_.size()) return;
    TableColumnOption moved = columns_.takeAt(oldIndex);
    // Clamped after the removal, so the largest index appends: in A, B, C, move(0, 2) gives B, C,
    // A.
    columns_.insert(std::clamp(newIndex, 0, int(columns_.size())), std::move(moved));
}

}  // namespace tovix
