/*
 * Shows a table's columns as rows that can be ticked and dragged, and separately styles table
 * views from a set of sizes and colours. The dialog owns the editor holding the working copy. A
 * tick, tap or drop changes the editor first and then calls refresh(), which sets the select-all
 * box, the apply button and the rows from it, so widgets follow the editor and not each other.
 * Apply hands out the edited list while the editor reports a change.
 */
#include "core/shared_ui/table/table_columns_settings_dialog.h"

#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/styles/app_icons.h"

#include <QCheckBox>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

namespace tovix {

namespace {

// Distance from the top of one row to the top of the next, 48 + 4 = 52 pixels. Hit testing,
// dragging and placing all count in this unit and must keep using the same one.
constexpr int kStep = TableColumnsSettingsDialog::kRowHeight + TableColumnsSettingsDialog::kRowGap;

// Has no mouse handlers of its own, so a press beside the box passes up to the list, which does
// the dragging. The box keeps its own clicks.
class ColumnRow : public QWidget {
public:
    ColumnRow(const TableColumnOption& column, QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("columnRow"));
        setFixedHeight(TableColumnsSettingsDialog::kRowHeight);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 0, 12, 0);
        row->setSpacing(12);
        box = new QCheckBox(this);
        box->setObjectName(QStringLiteral("columnCheck"));
        box->setChecked(column.isSelected);
        row->addWidget(box);
        auto* title = new QLabel(column.title, this);
        title->setObjectName(QStringLiteral("columnTitle"));
        row->addWidget(title, 1);
        auto* handle = new QLabel(this);
        const AppIcon icon(QStringLiteral("dragable.svg"), std::nullopt, 24);
        handle->setPixmap(icon.pixmap(icon.size(), devicePixelRatioF()));
        row->addWidget(handle);
        setCursor(Qt::OpenHandCursor);
    }
    void setRaised(bool raised) {
        raised_ = raised;
        if (raised) {
            auto* shadow = new QGraphicsDropShadowEffect(this);
            shadow->setBlurRadius(16);
            shadow->setOffset(0, 4);
            shadow->setColor(QColor(0, 0, 0, 50));
            // The widget owns its effect: setting another one, or null, deletes the former shadow.
            setGraphicsEffect(shadow);
        } else {
            setGraphicsEffect(nullptr);
        }
        update();
    }
    QCheckBox* box = nullptr;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(raised_ ? Qt::white : QColor(0xF9, 0xF9, 0xF9));
        p.drawRoundedRect(rect(), 12, 12);
    }

private:
    bool raised_ = false;
};

}  // namespace

// The column rows: a press anywhere on a row starts dragging it at once; a release without
// movement is a tap, which toggles the column.
class ColumnRowList : public QWidget {
public:
    explicit ColumnRowList(TableColumnsSettingsDialog* dialog) : QWidget(dialog), dialog_(dialog) {}

    // Brings the rows in line with the working copy, updating them in place when the keys still
    // match and otherwise recreating them all.
    void rebuild() {
        const auto& columns = dialog_->editor_.columns();
        // The same columns in the same order (a column ticked): the rows stay and only their ticks
        // follow, so the box ticked by Space or Enter keeps the keys and its ring.
        bool same = columns.size() == rows_.size();
        // Rows are matched by key and position, so a reorder fails here and leads to a full
        // rebuild. Titles are not compared, which works because the editor changes nothing but
        // ticks and order.
        for (int i = 0; same && i < columns.size(); ++i) same = rows_.at(i)->property("columnKey") == columns.at(i).key;
        if (same) {
            for (int i = 0; i < columns.size(); ++i) {
                // setChecked() does not emit clicked, so this does not run the handler connected
                // below and call refresh() again.
                box(i)->setChecked(columns.at(i).isSelected);
                static_cast<ColumnRow*>(rows_.at(i))->setRaised(false);  // a row tapped, or dragged back to its place
            }
            place();
            return;
        }
        qDeleteAll(rows_);
        rows_.clear();
        for (int i = 0; i < columns.size(); ++i) {
            auto* row = new ColumnRow(columns.at(i), this);
            row->setProperty("columnKey", columns.at(i).key);
            // The handler keeps its own copy of the option. Its tick state may grow stale, which
            // does not matter because select() looks at the key alone.
            const TableColumnOption column = columns.at(i);
            QObject::connect(row->box, &QCheckBox::clicked, dialog_, [this, column](bool checked) {
                dialog_->editor_.select(column, checked);
                dialog_->refresh();
            });
            // A child added to a parent that is already visible stays hidden until shown, as
            // happens in a rebuild after a drop.
            row->show();
            rows_.append(row);
        }
        // The last row has no gap after it: 3 rows give 3 * 52 - 4 = 152 pixels. An empty list
        // would give -4, which becomes 0.
        setFixedHeight(std::max(0, int(rows_.size()) * kStep - TableColumnsSettingsDialog::kRowGap));
        place();
    }
    QWidget* row(int i) const { return i >= 0 && i < rows_.size() ? rows_.at(i) : nullptr; }
    QCheckBox* box(int i) const { return i >= 0 && i < rows_.size() ? static_cast<ColumnRow*>(rows_.at(i))->box : nullptr; }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }

    void mousePressEvent(QMouseEvent* e) override {
        // The gap under a row counts as part of that row: y = 50 gives 50 / 52 = 0.
        const int at = int(e->position().y()) / kStep;
        if (e->button() != Qt::LeftButton || at < 0 || at >= rows_.size()) return;
        dragged_ = at;
        pressY_ = e->position().y();
        moved_ = false;
        static_cast<ColumnRow*>(rows_.at(at))->setRaised(true);
        // Puts the row above its siblings in the stacking order, so it is drawn over them while it
        // passes.
        rows_.at(at)->raise();
    }

    void mouseMoveEvent(QMouseEvent* e) override {
        if (dragged_ < 0) return;
        const double dy = e->position().y() - pressY_;
        // Three pixels of travel turn the press into a drag. The flag then stays set until the
        // next press, so dragging back to the start does not end as a tap.
        if (std::abs(dy) >= 3) moved_ = true;
        if (!moved_) return;
        const int top = std::clamp(int(dragged_ * kStep + dy), 0, std::max(0, (int(rows_.size()) - 1) * kStep));
        // The nearest slot wins: row 0 pulled down by 80 has its top at 80, and 80 / 52 = 1.54
        // rounds to slot 2.
        target_ = std::clamp(int(std::lround(double(top) / kStep)), 0, int(rows_.size()) - 1);
        // The others make room at the target.
        for (int i = 0; i < rows_.size(); ++i) {
            if (i == dragged_) continue;
            int slot = i;
            // Dragging row 0 to slot 2 shifts rows 1 and 2 up by one; dragging row 2 to slot 0
            // shifts rows 0 and 1 down by one. Just the positions change here; rows_ keeps its
            // order until the drop.
            if (dragged_ < target_ && i > dragged_ && i <= target_) slot = i - 1;
            if (dragged_ > target_ && i < dragged_ && i >= target_) slot = i + 1;
            rows_.at(i)->move(0, slot * kStep);
        }
        rows_.at(dragged_)->move(0, top);
    }

    void mouseReleaseEvent(QMouseEvent*) override {
        if (dragged_ < 0) return;
        const int from = dragged_;
        // No target was set if the pointer never moved far enough, so the row counts as staying
        // where it was.
        const int to = target_ < 0 ? from : target_;
        dragged_ = -1;
        target_ = -1;
        if (!moved_) {
            const TableColumnOption column = dialog_->editor_.columns().at(from);
            dialog_->editor_.select(column, !column.isSelected);
        } else if (to != from) {
            // The target is the slot the row ends up in, which equals its index in the list
            // without it, so it fits move() as it stands.
            dialog_->editor_.move(from, to);
        }
        // Needed even when nothing changed: the rebuild lowers the raised row and puts it back in
        // its slot.
        dialog_->refresh();
    }

private:
    // The rows are placed by hand and not by a layout, which leaves the drag free to move them
    // between slots.
    void place() {
        for (int i = 0; i < rows_.size(); ++i) rows_.at(i)->setGeometry(0, i * kStep, width(), TableColumnsSettingsDialog::kRowHeight);
    }
    TableColumnsSettingsDialog* dialog_;
    // In the same order as the editor's columns, so an index into one is used directly for the
    // other.
    QList<QWidget*> rows_;
    int dragged_ = -1;
    int target_ = -1;
    // Height of the press in list coordinates; the drag distance is measured from it.
    double pressY_ = 0;
    bool moved_ = false;
};

namespace {
// The select-all row: a tap anywhere flips it.
class SelectAllRow : public QWidget {
public:
    std::function<void()> onTap;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        // The position check lets the user cancel by sliding off the row before releasing.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap) onTap();
    }
};
}  // namespace

TableColumnsSettingsDialog::TableColumnsSettingsDialog(const QString& title, QList<TableColumnOption> columns,
                                                       QWidget* header, bool hasOtherChanges, QWidget* parent)
    : QDialog(parent), editor_(std::move(columns), hasOtherChanges) {
    setObjectName(QStringLiteral("tableColumnsDialog"));
    setWindowFlag(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground, false);
    // The selectors go by object name, so renaming one of these widgets drops its style.
    setStyleSheet(QStringLiteral("#tableColumnsDialog { background: white; border-radius: 24px; }"
                                 "#tableColumnsTitle { font-size: 18px; font-weight: 600; color: #333333; }"
                                 "#columnTitle, #selectAllText { font-size: 16px; color: #333333; background: transparent; }"
                                 "#tableColumnsDivider { background: #EAEAEA; }"
                                 "#tableColumnsBody, #tableColumnsScroll { background: white; }"));
    setMaximumWidth(784);
    resize(784, 640);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(24, 16, 24, 16);
    auto* close = new CircularButton(AppIcons::close(), this);
    close->setObjectName(QStringLiteral("tableColumnsClose"));
    connect(close, &QAbstractButton::clicked, this, &QDialog::reject);
    bar->addWidget(close);
    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("tableColumnsTitle"));
    heading->setAlignment(Qt::AlignCenter);
    bar->addWidget(heading, 1);
    apply_ = new CustomButton(tovix::tr(QStringLiteral("APPLY")), QColor(0x1F, 0x78, 0xFF), Qt::white, this);
    apply_->setObjectName(QStringLiteral("tableColumnsApply"));
    apply_->setFixedSize(128, 48);
    connect(apply_, &QAbstractButton::clicked, this, [this] {
        // Emitting neither closes the dialog nor resets the editor's original list, so another
        // press emits again while the dialog stays open.
        if (editor_.isChanged()) Q_EMIT applied(editor_.columns());
    });
    bar->addWidget(apply_);
    column->addLayout(bar);
    auto* divider = new QFrame(this);
    divider->setObjectName(QStringLiteral("tableColumnsDivider"));
    divider->setFixedHeight(2);
    column->addWidget(divider);

    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("tableColumnsBody"));
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(24, 24, 24, 24);
    bodyColumn->setSpacing(0);
    if (header) {
        // Adding the header to the layout makes the body its parent, so it is destroyed together
        // with the dialog.
        bodyColumn->addWidget(header);
        bodyColumn->addSpacing(24);
    }
    auto* all = new SelectAllRow;
    all->setParent(body);
    all->setObjectName(QStringLiteral("selectAllRow"));
    all->setFixedHeight(48);
    all->setCursor(Qt::PointingHandCursor);
    auto* allRow = new QHBoxLayout(all);
    allRow->setContentsMargins(12, 0, 12, 0);
    allRow->setSpacing(12);
    selectAll_ = new QCheckBox(all);
    selectAll_->setObjectName(QStringLiteral("selectAllCheck"));
    allRow->addWidget(selectAll_);
    auto* allText = new QLabel(tovix::tr(QStringLiteral("SHARED_TABLE_SELECT_ALL")), all);
    allText->setObjectName(QStringLiteral("selectAllText"));
    allRow->addWidget(allText, 1);
    all->onTap = [this] {
        // Flips the editor's flag, not the box's state; refresh() then sets the box.
        editor_.selectAllColumns(!editor_.selectAll());
        refresh();
    };
    // The box handles clicks on itself, so they arrive here and not in onTap. Otherwise one click
    // would flip the columns twice.
    connect(selectAll_, &QCheckBox::clicked, this, [this](bool checked) {
        editor_.selectAllColumns(checked);
        refresh();
    });
    bodyColumn->addWidget(all);
    bodyColumn->addSpacing(kRowGap);
    // Created with the dialog as argument because the list keeps that pointer to reach the editor.
    // Moving it into the body afterwards changes the parent but not that pointer.
    rows_ = new ColumnRowList(this);
    rows_->setParent(body);
    bodyColumn->addWidget(rows_);
    bodyColumn->addStretch();

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("tableColumnsScroll"));
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);
    // Must come last, as refresh() uses the select-all box, the apply button and the row list
    // without checking them for null.
    refresh();
}

// With true, apply is enabled even if the columns are untouched; with false, it depends on the
// columns alone.
void TableColumnsSettingsDialog::setHasOtherChanges(bool value) {
    editor_.setHasOtherChanges(value);
    refresh();
}

// Both lookups return null for an index outside the list. A reorder deletes and recreates the
// rows, so the pointers must not be kept across a drop.
QWidget* TableColumnsSettingsDialog::row(int index) const { return rows_->row(index); }
QCheckBox* TableColumnsSettingsDialog::rowCheckBox(int index) const { return rows_->box(index); }

void TableColumnsSettingsDialog::refresh() {
    selectAll_->setChecked(editor_.selectAll());
    const bool changed = editor_.isChanged();
    apply_->setDisabledLook(!changed);
    apply_->setEnabled(changed);
    rows_->rebuild();
}

void GridConfiguration::applyTo(QTableView* view) const {
    if (!view) return;
    view->verticalHeader()->setDefaultSectionSize(rowHeight);
    view->verticalHeader()->setMinimumSectionSize(rowHeight);
    view->verticalHeader()->hide();
    view->horizontalHeader()->setFixedHeight(headerHeight);
    view->horizontalHeader()->setSectionResizeMode(resizableColumns ? QHeaderView::Interactive : QHeaderView::Fixed);
    // Lets the last column take up the spare width; the other columns keep theirs.
    view->horizontalHeader()->setStretchLastSection(autoSizeColumns);
    view->horizontalHeader()->setSectionsMovable(true);
    view->setShowGrid(false);
    view->setAlternatingRowColors(true);
    view->setIconSize(QSize(iconSize, iconSize));
    view->setTabKeyNavigation(tabWrapsRow);
    view->setFrameShape(QFrame::NoFrame);
    // Each arg() call fills the lowest-numbered markers still left, so the calls must follow the
    // order %1 to %13. A new marker in the middle means renumbering the later ones. name() yields
    // #rrggbb, so an alpha value in a colour is lost.
    view->setStyleSheet(QStringLiteral(
                            "QTableView { background: %1; alternate-background-color: %2; border: none; border-radius: %3px;"
                            " selection-background-color: %4; selection-color: %5; font-size: %6px; font-weight: 600; color: %5; }"
                            "QTableView::item { padding: %7px; border: none; }"
                            "QTableView::item:focus { border: 1px solid %8; }"
                            "QHeaderView::section { background: %1; color: %9; font-size: %6px; font-weight: 600; border: none; padding: %10px; }"
                            "QScrollBar:vertical { width: %11px; background: transparent; }"
                            "QScrollBar:horizontal { height: %11px; background: transparent; }"
                            "QScrollBar::handle { background: #CFCFCF; border-radius: %12px; }"
                            "QScrollBar:vertical:hover { width: %13px; } QScrollBar:horizontal:hover { height: %13px; }"
                            "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }")
                            .arg(background.name(), alternateRow.name())
                            .arg(cornerRadius)
                            .arg(currentRow.name(), cellColor.name())
                            .arg(fontSize)
                            .arg(cellPadding)
                            .arg(currentCellBorder.name(), titleColor.name())
                            .arg(columnTitlePadding)
                            .arg(scrollbarThickness)
                            .arg(scrollbarThickness / 2)
                            .arg(scrollbarHoverThickness));
}

// Everything except the row height keeps the defaults of the struct.
GridConfiguration appGridConfiguration(int rowHeight) {
    GridConfiguration c;
    c.rowHeight = rowHeight;
    return c;
}

}  // namespace tovix
