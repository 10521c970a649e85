#pragma once

// The four figures of one document (lines to receive, total quantity, supply sum, retail sum)
// as the draft page's cards and the acceptance dialog's grid.

#include "features/product_import/domain/entities/product_import_entities.h"

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;

namespace tovix::product_import {

using ProductImportSummary = ProductImportTotalsEntity;

struct ProductImportFigure {
    QString label;
    bool money = false;
    QString unit;
    QString value;
    bool operator==(const ProductImportFigure&) const = default;
};

QList<ProductImportFigure> figuresOf(const ProductImportSummary& summary, const QString& currency,
                                     const QString& supplyLabelKey = QStringLiteral("PRODUCT_IMPORT_SUMMARY_SUPPLY_SUM"),
                                     const QString& retailLabelKey = QStringLiteral("PRODUCT_IMPORT_SUMMARY_RETAIL_SUM"));

// Cards side by side (`columns` 4) or two a row (`columns` 2).
class ProductImportFigureCards : public QWidget {
public:
    ProductImportFigureCards(const QList<ProductImportFigure>& figures, int columns, QWidget* parent = nullptr);
    void setFigures(const QList<ProductImportFigure>& figures);

private:
    QList<QLabel*> labels_;
    QList<QLabel*> values_;
};

}  // namespace tovix::product_import
