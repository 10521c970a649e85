/*
 * Builds the pieces of a product filter panel: a bordered box that stacks parts, a titled field, a
 * pair of sum inputs for a range, and a reset/apply button row. User input leaves through
 * callbacks that are looked up when the event happens, so they may be set after construction, and
 * an unset one is skipped. Values come back in through setBounds and setEnabledActions, which
 * change the widgets without calling those callbacks themselves.
 */
#include "features/product_import/presentation/widgets/product_import_filter_parts.h"

#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/input_formatter/formatted_line_edit.h"
#include "features/product_import/presentation/widgets/product_import_draft_table.h"
#include "features/product_import/presentation/widgets/product_import_placeholders.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tovix::product_import {

// Reads a bound by the same rule as the draft table's cells: "1 500" gives 1500, while blank or
// non-numeric text gives none, meaning that end has no bound.
std::optional<double> filterBoundOf(const QString& text) { return typedNumber(text); }

ProductImportFilterBox::ProductImportFilterBox(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("productImportFilterBox"));
    // The id selector keeps the border and radius on this frame; a bare rule would also reach the
    // child widgets.
    setStyleSheet(QStringLiteral("#productImportFilterBox{background:white;border:1px solid #E0E0E0;border-radius:16px;}"));
    parts_ = new QVBoxLayout(this);
    parts_->setContentsMargins(16, 16, 16, 16);
    parts_->setSpacing(12);
}

void ProductImportFilterBox::addPart(QWidget* part) {
    // Reparenting hands ownership to the box, so the part is deleted with it.
    part->setParent(this);
    parts_->addWidget(part);
}

ProductImportFilterField::ProductImportFilterField(const QString& titleKey, QWidget* child, QWidget* parent) : QWidget(parent) {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(pageLabel(tovix::tr(titleKey), QStringLiteral("productImportFieldLabel"), this));
    child->setParent(this);
    v->addWidget(child);
}

ProductImportSumRangeField::ProductImportSumRangeField(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    from_ = FormattedLineEdit::sumField(false, std::nullopt, this);
    from_->setObjectName(QStringLiteral("product-import-filter-sum-from"));
    from_->setPlaceholderText(tovix::tr(QStringLiteral("FILTER_FROM")));
    to_ = FormattedLineEdit::sumField(false, std::nullopt, this);
    to_->setObjectName(QStringLiteral("product-import-filter-sum-to"));
    to_->setPlaceholderText(tovix::tr(QStringLiteral("FILTER_TO")));
    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFixedWidth(12);
    rule->setStyleSheet(QStringLiteral("color:#BDBDBD;"));
    row->addWidget(from_, 1);
    row->addWidget(rule);
    row->addWidget(to_, 1);
    for (auto* f : {from_, to_}) {
        f->setMinimumHeight(44);
        // textEdited fires for the user's typing but not for setText, so setBounds does not echo
        // back as a change. Both bounds go out on each edit, whichever field was touched.
        connect(f, &QLineEdit::textEdited, this, [this] {
            if (onChanged) onChanged(filterBoundOf(from_->text()), filterBoundOf(to_->text()));
        });
        connect(f, &QLineEdit::returnPressed, this, [this] {
            if (onSubmit) onSubmit();
        });
    }
}

// Compares parsed values, not texts, so a field that already reads as the given bound keeps the
// user's spelling and cursor. With "1 500" typed and 1500 coming back, nothing is rewritten; with
// 2000 coming back, the text is replaced. None clears a field that holds a number.
void ProductImportSumRangeField::setBounds(std::optional<double> from, std::optional<double> to) {
    if (filterBoundOf(from_->text()) != from) from_->setText(from ? formatNumber(from) : QString());
    if (filterBoundOf(to_->text()) != to) to_->setText(to ? formatNumber(to) : QString());
}

ProductImportFilterActions::ProductImportFilterActions(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    reset_ = new CustomButton(tovix::tr(QStringLiteral("FILTER_RESET_ALL")), QColor(0xF1, 0xF5, 0xF9), QColor(0x22, 0x22, 0x22), this);
    reset_->setObjectName(QStringLiteral("product-import-filter-reset"));
    apply_ = new CustomButton(tovix::tr(QStringLiteral("FILTER_APPLY")), QColor(0x1F, 0x78, 0xFF), Qt::white, this);
    apply_->setObjectName(QStringLiteral("product-import-filter-apply"));
    for (auto* b : {reset_, apply_}) {
        b->setFixedHeight(48);
        row->addWidget(b, 1);
    }
    connect(reset_, &CustomButton::clicked, this, [this] {
        // The disabled state is a look kept on the button, so the handler checks it itself before
        // passing the click on.
        if (!reset_->isDisabledLook() && onReset) onReset();
    });
    connect(apply_, &CustomButton::clicked, this, [this] {
        if (!apply_->isDisabledLook() && onApply) onApply();
    });
}

void ProductImportFilterActions::setEnabledActions(bool canReset, bool canApply) {
    reset_->setDisabledLook(!canReset);
    apply_->setDisabledLook(!canApply);
}

// The button's look is the only record of this state, so the answer follows the last
// setEnabledActions call.
bool ProductImportFilterActions::canApply() const { return !apply_->isDisabledLook(); }

}  // namespace tovix::product_import
