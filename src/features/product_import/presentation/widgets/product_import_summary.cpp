/*
 * Turns a document's totals into four labelled figures and shows them as a grid of cards.
 * figuresOf formats the values into plain strings, the constructor builds one card per figure, and
 * setFigures later rewrites the texts of those cards by position. The number of cards and their
 * icons are settled at construction.
 */
#include "features/product_import/presentation/widgets/product_import_summary.h"

#include "core/localization/translator.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/utils/extensions/format_number.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tovix::product_import {

QList<ProductImportFigure> figuresOf(const ProductImportSummary& s, const QString& currency, const QString& supplyLabelKey,
                                     const QString& retailLabelKey) {
    const QString pieces = tovix::tr(QStringLiteral("PRODUCT_IMPORT_UNIT_PIECES"));
    // The order here is the order of the cards, since setFigures matches figures to cards by index
    // alone.
    return {
        {tovix::tr(QStringLiteral("PRODUCT_IMPORT_SUMMARY_NAMES")), false, pieces, formatNumber(double(s.lineCount))},
        {tovix::tr(QStringLiteral("PRODUCT_IMPORT_SUMMARY_UNITS")), false, pieces, formatNumber(s.totalQuantity)},
        {tovix::tr(supplyLabelKey), true, currency, formatMoney(s.totalSupplySum, currency)},
        {tovix::tr(retailLabelKey), true, currency, formatMoney(s.totalRetailSum, currency)},
    };
}

ProductImportFigureCards::ProductImportFigureCards(const QList<ProductImportFigure>& figures, int columns, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("productImportFigures"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(16);
    for (int i = 0; i < figures.size(); ++i) {
        auto* card = new QWidget(this);
        card->setObjectName(QStringLiteral("productImportFigureCard"));
        card->setAttribute(Qt::WA_StyledBackground);
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(16, 16, 16, 16);
        auto* texts = new QVBoxLayout;
        auto* label = new QLabel(card);
        label->setObjectName(QStringLiteral("productImportFigureLabel"));
        label->setWordWrap(true);
        auto* value = new QLabel(card);
        value->setObjectName(QStringLiteral("productImportFigureValue"));
        value->setTextFormat(Qt::RichText);
        texts->addWidget(label);
        texts->addWidget(value);
        row->addLayout(texts, 1);
        auto* mark = new QLabel(card);
        mark->setObjectName(QStringLiteral("productImportFigureMark"));
        mark->setFixedSize(44, 44);
        mark->setAlignment(Qt::AlignCenter);
        // The icon follows `money` once, here; setFigures does not touch it, so later figures must
        // keep the same kind at each position.
        mark->setPixmap(AppIcon(figures[i].money ? QStringLiteral("money-bill.svg") : QStringLiteral("cubes.svg"), 22, 22, QColor(0x1F, 0x78, 0xFF))
                            .pixmap(devicePixelRatioF()));
        row->addWidget(mark);
        labels_ << label;
        values_ << value;
        // Fills row by row: with 2 columns figure 3 lands in row 1, column 1, and with 4 columns
        // all four share row 0.
        grid->addWidget(card, i / columns, i % columns);
    }
    // Equal stretch shares the spare width evenly, so a long label does not claim more than its
    // part.
    for (int c = 0; c < columns; ++c) grid->setColumnStretch(c, 1);
    setFigures(figures);
}

void ProductImportFigureCards::setFigures(const QList<ProductImportFigure>& figures) {
    // Stops at the shorter of the two lists: surplus figures are dropped, and cards without a new
    // figure keep their old text.
    for (int i = 0; i < figures.size() && i < labels_.size(); ++i) {
        labels_[i]->setText(figures[i].label);
        // The label reads this as rich text, so value and unit are escaped; a "<" in either would
        // otherwise be taken for markup. The two-argument arg() fills both places in one pass, so
        // a "%2" inside the value stays as it is.
        values_[i]->setText(QStringLiteral("<span style='font-size:22px;font-weight:700'>%1</span> <span style='font-size:14px'>%2</span>")
                                .arg(figures[i].value.toHtmlEscaped(), figures[i].unit.toHtmlEscaped()));
    }
}

}  // namespace tovix::product_import
