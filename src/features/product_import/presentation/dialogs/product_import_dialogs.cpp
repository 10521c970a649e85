/*
 * Builds the contents of three modal dialogs from shared helpers for the text, the icon and the
 * pair of buttons. None of them changes a document: a button closes the modal with a value or
 * without one, and the caller that waits for the answer acts on it. Closing without a value
 * therefore counts as changing nothing. The columns dialog works on its own copy of the hidden set
 * and gives it back when the choice is applied.
 */
#include "features/product_import/presentation/dialogs/product_import_dialogs.h"

#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/utils/ui_helpers/modal_helpers.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tovix::product_import {

namespace {

// The text is translated once, when the label is made, so an open dialog keeps the language it was
// opened in.
QLabel* dialogText(const QString& key, const QString& objectName, QWidget* parent) {
    auto* l = new QLabel(tovix::tr(key), parent);
    l->setObjectName(objectName);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    return l;
}

// Cancel and confirm, of equal width; confirm closes with true.
QHBoxLayout* confirmButtons(QWidget* dialog, const QString& cancelKey, const QString& confirmKey, const QString& confirmName) {
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    auto* cancel = new CustomButton(tovix::tr(cancelKey), QColor(0xF1, 0xF5, 0xF9), QColor(0x22, 0x22, 0x22), dialog);
    cancel->setObjectName(QStringLiteral("productImportDialogCancel"));
    cancel->setFixedHeight(56);
    // The dialog is also the context of the connection, so the lambda cannot run after the dialog
    // is destroyed.
    QObject::connect(cancel, &CustomButton::clicked, dialog, [dialog] { closeModal(dialog); });
    auto* confirm = new CustomButton(tovix::tr(confirmKey), QColor(0x1F, 0x78, 0xFF), Qt::white, dialog);
    // The name comes from the caller so that each dialog's confirm button can be found by its own
    // name.
    confirm->setObjectName(confirmName);
    confirm->setFixedHeight(56);
    QObject::connect(confirm, &CustomButton::clicked, dialog, [dialog] { closeModal(dialog, true); });
    row->addWidget(cancel, 1);
    row->addWidget(confirm, 1);
    return row;
}

QLabel* dialogIcon(const QString& icon, QColor colour, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setAlignment(Qt::AlignCenter);
    // The parent must not be null here: its pixel ratio decides the resolution of the pixmap,
    // which keeps the icon sharp on scaled screens.
    l->setPixmap(AppIcon(icon, 56, 56, colour).pixmap(parent->devicePixelRatioF()));
    return l;
}

}  // namespace

ProductImportAcceptDialog::ProductImportAcceptDialog(const ProductImportSummary& summary, const QString& currency, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("productImportAcceptDialog"));
    setFixedWidth(768);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(32, 32, 32, 32);
    v->setSpacing(24);
    v->addWidget(dialogIcon(QStringLiteral("question.svg"), QColor(0x1F, 0x78, 0xFF), this));
    v->addWidget(dialogText(QStringLiteral("PRODUCT_IMPORT_ACCEPT_TITLE"), QStringLiteral("productImportDialogTitle"), this));
    v->addWidget(new ProductImportFigureCards(
        figuresOf(summary, currency, QStringLiteral("PRODUCT_IMPORT_ACCEPT_SUPPLY_SUM"), QStringLiteral("PRODUCT_IMPORT_ACCEPT_RETAIL_SUM")), 2,
        this));
    v->addLayout(confirmButtons(this, QStringLiteral("PRODUCT_IMPORT_ACCEPT_CANCEL"), QStringLiteral("PRODUCT_IMPORT_ACCEPT_CONFIRM"),
                                QStringLiteral("productImportAcceptConfirm")));
    // The helper returns a layout and not the button, so the button is looked up by name. It is a
    // direct child of the dialog, hence the search has to come after the row was built.
    setModalDefault(findChild<CustomButton*>(QStringLiteral("productImportAcceptConfirm")));
}

// No default button is named here, unlike in the acceptance dialog.
ProductImportDeleteDialog::ProductImportDeleteDialog(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("productImportDeleteDialog"));
    setFixedWidth(640);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(32, 32, 32, 32);
    v->setSpacing(16);
    v->addWidget(dialogIcon(QStringLiteral("warning_triangular.svg"), QColor(0xEF, 0x44, 0x44), this));
    v->addWidget(dialogText(QStringLiteral("PRODUCT_IMPORT_DELETE_TITLE"), QStringLiteral("productImportDialogTitle"), this));
    v->addWidget(dialogText(QStringLiteral("PRODUCT_IMPORT_DELETE_DESCRIPTION"), QStringLiteral("productImportDialogText"), this));
    v->addLayout(confirmButtons(this, QStringLiteral("NO_CANCEL"), QStringLiteral("PRODUCT_IMPORT_DELETE_CONFIRM"),
                                QStringLiteral("productImportDeleteConfirm")));
}

// given_ is declared before hidden_ and so is initialised first; it copies the set before hidden_
// moves it away. Swapping the two declarations would leave given_ with a moved-from set.
ProductImportColumnsDialog::ProductImportColumnsDialog(QSet<ProductImportColumn> hiddenColumns, QWidget* parent)
    : QWidget(parent), given_(hiddenColumns), hidden_(std::move(hiddenColumns)) {
    setObjectName(QStringLiteral("productImportColumnsDialog"));
    setFixedWidth(640);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(24, 24, 24, 24);
    v->setSpacing(8);
    auto* header = new QHBoxLayout;
    auto* close = new CircularButton(AppIcons::close(), this);
    close->setObjectName(QStringLiteral("productImportColumnsClose"));
    // Closes without a value, so the ticks changed so far are dropped.
    connect(close, &QAbstractButton::clicked, this, [this] { closeModal(this); });
    header->addWidget(close);
    auto* title = new QLabel(tovix::tr(QStringLiteral("PRODUCT_IMPORT_COLUMNS_TITLE")), this);
    title->setObjectName(QStringLiteral("productImportDialogTitle"));
    title->setAlignment(Qt::AlignCenter);
    header->addWidget(title, 1);
    apply_ = new CustomButton(tovix::tr(QStringLiteral("APPLY")), QColor(0x1F, 0x78, 0xFF), Qt::white, this);
    apply_->setObjectName(QStringLiteral("productImportColumnsApply"));
    apply_->setFixedSize(128, 48);
    connect(apply_, &CustomButton::clicked, this, [this] {
        // The disabled look does not stop clicks, so the state is tested here. The set travels
        // inside a QVariant, which needs the metatype declared at the end of the header.
        if (!apply_->isDisabledLook()) closeModal(this, QVariant::fromValue(hidden_));
    });
    header->addWidget(apply_);
    setModalDefault(apply_);
    v->addLayout(header);
    for (auto column : kProductImportColumns) {
        auto* row = new QCheckBox(tovix::tr(columnTitleKey(column)), this);
        row->setObjectName(QStringLiteral("column-") + columnName(column));
        row->setMinimumHeight(48);
        // Set before the signal is connected, so filling in the current choice is not taken for a
        // change by the user.
        row->setChecked(!hidden_.contains(column));
        connect(row, &QCheckBox::toggled, this, [this, column](bool shown) {
            if (shown) hidden_.remove(column);
            else hidden_.insert(column);
            refresh();
        });
        rows_ << row;
        v->addWidget(row);
    }
    refresh();
}

// Uses the enum value as an index, so kProductImportColumns must list the columns in the order of
// their enum values, starting at 0. An index outside the list gives null.
QCheckBox* ProductImportColumnsDialog::rowOf(ProductImportColumn column) const { return rows_.value(int(column)); }

// Compares the sets and not the number of clicks: hiding a column and showing it again brings back
// the given set, and the button looks disabled once more.
void ProductImportColumnsDialog::refresh() { apply_->setDisabledLook(hidden_ == given_); }

}  // namespace tovix::product_import
