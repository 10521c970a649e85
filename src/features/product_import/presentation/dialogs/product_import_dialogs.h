#pragma once

// The confirmations before an acceptance and a deletion, and the choice of the lines table's
// optional columns. Each is shown through the modal helpers and answers the value it closes
// with: true for the two confirmations, the new hidden set for the columns.

#include "features/product_import/domain/entities/product_import_entities.h"
#include "features/product_import/presentation/widgets/product_import_summary.h"

#include <QSet>
#include <QWidget>

class QCheckBox;

namespace tovix {
class CustomButton;
}

namespace tovix::product_import {

class ProductImportAcceptDialog : public QWidget {
public:
    ProductImportAcceptDialog(const ProductImportSummary& summary, const QString& currency, QWidget* parent = nullptr);
};

class ProductImportDeleteDialog : public QWidget {
public:
    explicit ProductImportDeleteDialog(QWidget* parent = nullptr);
};

class ProductImportColumnsDialog : public QWidget {
public:
    explicit ProductImportColumnsDialog(QSet<ProductImportColumn> hiddenColumns, QWidget* parent = nullptr);

    const QSet<ProductImportColumn>& hidden() const { return hidden_; }
    QCheckBox* rowOf(ProductImportColumn column) const;
    CustomButton* applyButton() const { return apply_; }

private:
    void refresh();

    QSet<ProductImportColumn> given_;
    QSet<ProductImportColumn> hidden_;
    QList<QCheckBox*> rows_;
    CustomButton* apply_ = nullptr;
};

}  // namespace tovix::product_import

Q_DECLARE_METATYPE(QSet<tovix::product_import::ProductImportColumn>)
