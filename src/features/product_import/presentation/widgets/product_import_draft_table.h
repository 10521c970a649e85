#pragma once

// The lines of a draft beside the catalogue: one row a product, its quantity, supply price,
// mark-up, retail price and supplier typed in place. A model over one page of rows and one view;
// edits leave as calls of the change actions, the new values come back as new rows.

#include "features/product_import/domain/entities/product_import_entities.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>

class QPushButton;
class QToolButton;

namespace tovix::product_import {

struct ProductImportDraftTableActions {
    std::function<void()> onColumnsPressed;
    std::function<void(const ProductImportDraftRowEntity&, std::optional<double>)> onQuantityChanged;
    std::function<void(const ProductImportDraftRowEntity&, std::optional<double>)> onSupplyPriceChanged;
    std::function<void(const ProductImportDraftRowEntity&, std::optional<double>)> onRetailPriceChanged;
    std::function<void(const ProductImportDraftRowEntity&, std::optional<QString>)> onSupplierChanged;
    std::function<void(std::optional<double>)> onSupplyPriceAppliedToAll;
    std::function<void(std::optional<double>)> onRetailPriceAppliedToAll;
    std::function<void(double)> onMarkupAppliedToAll;
    std::function<void(QString)> onSupplierAppliedToAll;
};

struct ProductImportDraftTableInputs {
    QList<ProductImportDraftRowEntity> rows;
    QString currency = QStringLiteral("UZS");
    int precision = 0;
    QList<SupplierEntity> suppliers;
    bool isEditable = true;
    qint64 receivingLineCount = 0;
    QSet<ProductImportColumn> hiddenColumns;
    bool operator==(const ProductImportDraftTableInputs&) const = default;
};

// The visible columns: none stands for the product column.
QList<std::optional<ProductImportColumn>> visibleDraftColumns(const QSet<ProductImportColumn>& hidden);
// Widths of the visible columns for an offered width W: the growing ones share what is left.
QList<int> draftColumnWidths(const QList<std::optional<ProductImportColumn>>& columns, int available);
int draftTableWidthOf(const QList<int>& widths);

// What a typed cell text reads as: none when blank or not a number (blanks removed first).
std::optional<double> typedNumber(const QString& text);
// A row's values as the cells show them: the line's when it has one, the catalogue's otherwise.
struct DraftRowValues {
    std::optional<double> quantity;
    std::optional<double> supply;
    std::optional<double> retail;
    std::optional<QString> supplierId;
    std::optional<double> markup;
};
DraftRowValues valuesOf(const ProductImportDraftRowEntity& row);
// The retail price a mark-up gives, rounded to `precision`; none without supply price or percent.
std::optional<double> priceAt(std::optional<double> supply, std::optional<double> percent, int precision);

class ProductImportDraftTableModel : public QAbstractTableModel {
public:
    explicit ProductImportDraftTableModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    // Same products in the same order: the cells update in place and an open editor keeps the
    // user's text. Anything else starts the table afresh.
    void setInputs(ProductImportDraftTableInputs inputs, bool fresh);
    const ProductImportDraftTableInputs& inputs() const { return in_; }
    std::optional<ProductImportColumn> columnAt(int column) const { return columns_.value(column); }
    int columnOf(std::optional<ProductImportColumn> column) const { return int(columns_.indexOf(column)); }
    const ProductImportDraftRowEntity* rowAt(int row) const { return row >= 0 && row < in_.rows.size() ? &in_.rows[row] : nullptr; }
    bool applyOffered() const { return in_.isEditable && in_.receivingLineCount > 1; }
    bool isCellEditable(const QModelIndex& index) const;

    // The value a cell holds (the edit role) and its text when not edited.
    std::optional<double> numberAt(const QModelIndex& index) const;
    QString textOf(std::optional<ProductImportColumn> column, std::optional<double> value) const;

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(in_.rows.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(columns_.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    ProductImportDraftTableInputs in_;
    QList<std::optional<ProductImportColumn>> columns_ = visibleDraftColumns({});
};

class ProductImportDraftTable : public QTableView {
public:
    explicit ProductImportDraftTable(ProductImportDraftTableActions actions, QWidget* parent = nullptr);

    void setInputs(ProductImportDraftTableInputs inputs, bool fresh);
    ProductImportDraftTableModel* draftModel() const { return model_; }
    QToolButton* columnsButton() const { return columnsButton_; }
    QPushButton* applyToAllButton() const { return apply_; }

    // A typed text committed for a cell (Enter or leaving it); nothing is sent when the text
    // equals what is held, shows what is held, or is not a number (then the held text returns).
    // Answers the text the cell should show.
    QString commit(const QModelIndex& index, const QString& text);
    void step(const QModelIndex& index, int delta);
    // Where a quantity cell at `cell` (view coordinates) of the column `column` draws its
    // stepper: the 48-high box as wide as the column's content, the minus and the plus buttons
    // 40 wide at its ends and the number between them. A cell without a quantity draws one
    // plus button over the whole box. Drawing and clicks both go by these.
    struct StepperParts {
        QRect box, minus, plus, number;
    };
    StepperParts stepperParts(const QRect& cell, int column) const;
    StepperParts stepperParts(const QModelIndex& index) const { return stepperParts(visualRect(index), index.column()); }
    void chooseSupplier(const QModelIndex& index, std::optional<QString> supplierId);
    // The floating button for the cell being edited; shown while its typed value applies.
    void syncApplyToAll(QWidget* editor, const QModelIndex& index, const QString& text);
    void applyTyped();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    void applyWidths();
    void placeOverlays();
    // The step a press at `pos` of the viewport makes (+1 or -1) and its cell; none off the buttons.
    std::optional<std::pair<QModelIndex, int>> stepAt(const QPoint& pos) const;

    ProductImportDraftTableActions actions_;
    ProductImportDraftTableModel* model_;
    QToolButton* columnsButton_;
    QPushButton* apply_;
    QPointer<QWidget> applyEditor_;
    QPersistentModelIndex applyIndex_;
    QString applyText_;
    QList<int> widths_;  // each visible column's content width, as laid out
    bool stepPressed_ = false;
};

}  // namespace tovix::product_import
