#pragma once

// The column list of the configurable tables, its reorder rule and the column-settings
// dialog's working copy.

#include <QList>
#include <QString>
#include <QVariant>

#include <algorithm>
#include <functional>

namespace tovix {

struct TableColumnOption {
    QVariant key;  // the owning table's column identifier
    QString title;
    bool isSelected = false;

    bool operator==(const TableColumnOption&) const = default;
    QString toString() const;
};
// Over the same three fields as the equality (the key by its text form).
size_t qHash(const TableColumnOption& option, size_t seed = 0);

// Moves the option `isMoved` recognises (it must be shown) to the drop position counted among
// shown options; hidden options keep their places. Returns a new list.
template <class T>
QList<T> moveVisibleOption(const QList<T>& options, const std::function<bool(const T&)>& isMoved,
                           const std::function<bool(const T&)>& isVisible, int toVisibleIndex) {
    QList<T> out = options;
    int from = -1;
    for (int i = 0; i < out.size(); ++i) {
        if (isMoved(out.at(i)) && isVisible(out.at(i))) {
            from = i;
            break;
        }
    }
    if (from < 0) return out;
    T moved = out.takeAt(from);
    QList<int> shown;
    for (int i = 0; i < out.size(); ++i) {
        if (isVisible(out.at(i))) shown.append(i);
    }
    const int at = std::clamp(toVisibleIndex, 0, int(shown.size()));
    if (at < shown.size()) {
        out.insert(shown.at(at), std::move(moved));
    } else if (!shown.isEmpty()) {
        out.insert(shown.last() + 1, std::move(moved));
    } else {
        out.append(std::move(moved));
    }
    return out;
}

// The dialog's working copy of the columns.
class TableColumnsEditor {
public:
    explicit TableColumnsEditor(QList<TableColumnOption> columns, bool hasOtherChanges = false);

    const QList<TableColumnOption>& columns() const { return columns_; }
    bool selectAll() const { return selectAll_; }
    bool isChanged() const;
    void setHasOtherChanges(bool v) { hasOtherChanges_ = v; }

    void select(const TableColumnOption& column, bool value);
    void selectAllColumns(bool value);
    // `newIndex` is counted in the list without the moved column.
    void move(int oldIndex, int newIndex);

private:
    void updateSelectAll();

    QList<TableColumnOption> original_;
    QList<TableColumnOption> columns_;
    bool selectAll_ = false;
    bool hasOtherChanges_ = false;
};

}  // namespace tovix
