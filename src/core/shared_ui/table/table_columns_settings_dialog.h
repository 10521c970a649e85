#pragma once

// Where the user chooses which columns a table shows and in which order. Nothing reaches the
// caller before apply; the caller stores the applied list and closes the dialog.

#include "core/shared_ui/table/table_column_option.h"

#include <QColor>
#include <QDialog>

class QCheckBox;
class QTableView;

namespace tovix {

class CustomButton;
class ColumnRowList;

class TableColumnsSettingsDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 48;
    static constexpr int kRowGap = 4;

    // `header` (may be null) holds the caller's own settings above the list; `hasOtherChanges`
    // tells that it holds unapplied changes.
    TableColumnsSettingsDialog(const QString& title, QList<TableColumnOption> columns, QWidget* header = nullptr,
                               bool hasOtherChanges = false, QWidget* parent = nullptr);

    // Its size over the window's overlay: 784 wide, up to 640 high.
    QSize sizeHint() const override { return {784, 640}; }
    const TableColumnsEditor& editor() const { return editor_; }
    void setHasOtherChanges(bool value);
    CustomButton* applyButton() const { return apply_; }
    QCheckBox* selectAllBox() const { return selectAll_; }
    // The row of the column at `index` of the working copy.
    QWidget* row(int index) const;
    QCheckBox* rowCheckBox(int index) const;

Q_SIGNALS:
    void applied(const QList<tovix::TableColumnOption>& columns);

private:
    friend class ColumnRowList;
    void refresh();
    TableColumnsEditor editor_;
    CustomButton* apply_ = nullptr;
    QCheckBox* selectAll_ = nullptr;
    ColumnRowList* rows_ = nullptr;
};

// The one configuration of the paged data tables; `rowHeight` is 120 for the catalogue and 64
// for the customers.
struct GridConfiguration {
    int rowHeight = 64;
    int headerHeight = 56;
    int filterRowHeight = 45;
    int iconSize = 18;
    int cellPadding = 0;
    int columnTitlePadding = 16;
    int filterCellPadding = 5;
    int cornerRadius = 16;
    QColor background = Qt::white;
    QColor alternateRow{0xFA, 0xFA, 0xFA};
    QColor currentRow{0xE8, 0xF1, 0xFF};
    QColor readOnlyCell{0xF5, 0xF5, 0xF5};
    QColor currentCellBorder{0xA5, 0xC8, 0xFF};
    QColor currentCellBorderUnfocused{0xCF, 0xCF, 0xCF};
    QColor titleColor{0xBD, 0xBD, 0xBD};
    QColor cellColor{0x6F, 0x6F, 0x6F};
    int fontSize = 16;
    int scrollbarThickness = 8;
    int scrollbarHoverThickness = 16;
    int filterDelayMs = 300;
    bool enterMovesCursor = false;
    bool tabWrapsRow = true;
    bool autoSizeColumns = false;
    bool resizableColumns = true;

    // Sets the view's heights, colours, lines, keys and scroll bars from this configuration.
    void applyTo(QTableView* view) const;
};

GridConfiguration appGridConfiguration(int rowHeight);

}  // namespace tovix
