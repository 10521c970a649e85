/*
 * Holds two modal dialogs that each gather one answer and hand it back through closeModal. A
 * static open() creates the dialog, gives it to showDialogCustom and awaits the result; closing
 * without a value leaves the optional empty. The barcode dialog follows its bloc: each state goes
 * through render(), and the draft is read from the bloc at the moment of the choice. The
 * field-name dialog has no bloc and checks its own text in submit().
 */
#include "features/create_product/presentation/dialogs/unknown_barcode_dialogs.h"
#include "features/payment/presentation/payment_widgets.h"

#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/parts/loaders.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/utils/ui_helpers/modal_helpers.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tovix::create_product {

namespace {

const QColor kDialogBlue(0x1F, 0x78, 0xFF);

// A button with its key cap keeps some room on both sides of the two.
void fitLabelAndCap(CustomButton* button) {
    // The button's size and its trailing widget must be set before this call, since both are read
    // here. With a label of 150 and a cap of 30, content is 188 and 236 is wanted, so a 248 wide
    // button stays as it is; a label of 200 asks for 286 and widens it.
    const int content = int(std::ceil(button->labelWidth())) + 8 + button->trailing()->sizeHint().width();
    button->setFixedWidth(std::max(button->width(), content + 48));
}

// `spinner`, when asked for, stands under the label in the value's place while it is awaited.
QWidget* unknownInfoRow(const QString& label, const AppIcon& icon, QLabel** value, QWidget* parent, QWidget** spinner = nullptr) {
    auto* card = new QWidget(parent);
    card->setObjectName(QStringLiteral("unknownBarcodeInfo"));
    card->setAttribute(Qt::WA_StyledBackground);
    // The selector names this one object, so the border and the rounding are not inherited by the
    // labels inside the card.
    card->setStyleSheet(QStringLiteral("#unknownBarcodeInfo { background: white; border: 1px solid #EAEAEA; border-radius: 20px; }"));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(20, 12, 20, 12);
    auto* texts = new QVBoxLayout;
    auto* title = new QLabel(label, card);
    title->setStyleSheet(QStringLiteral("color: #8C8C8C;"));
    texts->addWidget(title);
    *value = new QLabel(card);
    (*value)->setStyleSheet(QStringLiteral("font-weight: 700; color: #000000; font-size: 16px;"));
    texts->addWidget(*value);
    if (spinner) {
        *spinner = new AppLoadingIndicator(18, kDialogBlue, card);
        (*spinner)->hide();
        texts->addWidget(*spinner);
    }
    row->addLayout(texts, 1);
    auto* glyph = new QLabel(card);
    // Rendered for the screen's pixel ratio, so the glyph stays sharp on a scaled display.
    glyph->setPixmap(icon.pixmap(icon.sizeIn(QSizeF(24, 24)), glyph->devicePixelRatioF()));
    row->addWidget(glyph);
    return card;
}

// The round close button in the dialog's top right corner; it closes without a result.
CircularButton* addDialogCloseRow(QWidget* dialog, QVBoxLayout* column, const QString& name) {
    auto* top = new QHBoxLayout;
    top->addStretch(1);
    auto* close = new CircularButton(AppIcons::close(QColor(0x8C, 0x8C, 0x8C)), dialog);
    close->setObjectName(name);
    QObject::connect(close, &QAbstractButton::clicked, dialog, [dialog] { closeModal(dialog); });
    top->addWidget(close);
    column->addLayout(top);
    return close;
}

}  // namespace

// The two permissions decide which buttons exist at all: without one, link_ or create_ stays null,
// and later code has to test the pointer. The name row is built before the bloc is listened to,
// because render() uses name_ and nameSpinner_ without a check.
UnknownBarcodeDialog::UnknownBarcodeDialog(QString barcode, bool mayCreate, bool mayLink, UnknownBarcodeBloc* bloc, QWidget* parent)
    : QWidget(parent), bloc_(bloc) {
    setObjectName(QStringLiteral("unknownBarcodeDialog"));
    setFixedWidth(768);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(48, 24, 48, 48);
    column->setSpacing(16);
    close_ = addDialogCloseRow(this, column, QStringLiteral("unknownBarcodeClose"));
    auto* mark = new QLabel(QStringLiteral("?"), this);
    mark->setAlignment(Qt::AlignCenter);
    mark->setStyleSheet(QStringLiteral("font-size: 64px; font-weight: 700; color: #1F78FF;"));
    column->addWidget(mark);
    auto* title = new QLabel(tovix::tr(QStringLiteral("BARCODE_NOT_FOUND_TITLE")), this);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("font-size: 28px; font-weight: 700;"));
    column->addWidget(title);
    auto* text = new QLabel(tovix::tr(QStringLiteral("BARCODE_NOT_FOUND_DESCRIPTION")), this);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("color: #8C8C8C; font-size: 16px;"));
    column->addWidget(text);
    QLabel* code = nullptr;
    column->addWidget(unknownInfoRow(tovix::tr(QStringLiteral("BARCODE")), AppIcons::barcodeIcon(24, QColor(0x1F, 0x78, 0xFF)), &code, this));
    code->setText(barcode);
    column->addWidget(unknownInfoRow(tovix::tr(QStringLiteral("PRODUCT_NAME")), AppIcons::boxOpen(), &name_, this, &nameSpinner_));
    name_->setObjectName(QStringLiteral("unknownBarcodeName"));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(16);
    buttons->addStretch(1);
    if (mayLink) {
        link_ = new CustomButton(tovix::tr(QStringLiteral("LINK_BARCODE")), QColor(0xF3, 0xF3, 0xF3), kDialogBlue, this);
        link_->setObjectName(QStringLiteral("unknownBarcodeLink"));
        link_->setFixedSize(248, 56);
        link_->setShortcut(QKeySequence(Qt::Key_F2));
        link_->setTrailing(new payment::ShortCutContainerWidget(QStringLiteral("F2"), kDialogBlue, kDialogBlue));
        fitLabelAndCap(link_);
        connect(link_, &CustomButton::clicked, this, [this] { choose(UnknownBarcodeAction::link); });
        buttons->addWidget(link_);
    }
    if (mayCreate) {
        create_ = new CustomButton(tovix::tr(QStringLiteral("CREATE_PRODUCT")), kDialogBlue, Qt::white, this);
        create_->setObjectName(QStringLiteral("unknownBarcodeCreate"));
        create_->setFixedSize(248, 56);
        create_->setShortcut(QKeySequence(Qt::Key_F1));
        create_->setTrailing(new payment::ShortCutContainerWidget(QStringLiteral("F1"), QColor(Qt::white), QColor(Qt::white)));
        fitLabelAndCap(create_);
        connect(create_, &CustomButton::clicked, this, [this] { choose(UnknownBarcodeAction::create); });
        buttons->addWidget(create_);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);
    if (bloc_) {
        subscription_ = bloc_->listen([this](const UnknownBarcodeState& s) { render(s); });
        // Listening brings later states; the present one is drawn by hand. If the lookup had
        // already ended, the dialog might otherwise never show its result.
        render(bloc_->state());
    }
    // The keyboard starts on the main choice that is allowed: create, else link, else the close
    // button, which exists in every case.
    if (create_) {
        create_->setFocus();
    } else if (link_) {
        link_->setFocus();
    } else {
        close_->setFocus();
    }
}

// Swaps the spinner and the name, so exactly one of them is shown in the row.
void UnknownBarcodeDialog::render(const UnknownBarcodeState& s) {
    nameSpinner_->setVisible(s.loading);
    name_->setVisible(!s.loading);
    if (s.loading) {
        name_->clear();
    } else {
        // No draft and a draft with an empty name look the same: both show a dash.
        const QString name = s.draft ? s.draft->name : QString();
        name_->setText(name.isEmpty() ? QStringLiteral("—") : name);
    }
    // Only creating waits for the lookup, as it takes the draft along; the link button keeps its
    // look. choose() tests the loading flag again, so the rule does not rest on the look.
    if (create_) create_->setDisabledLook(s.loading);
}

void UnknownBarcodeDialog::choose(UnknownBarcodeAction action) {
    // The pointer is null when no bloc was given or when the bloc has been deleted meanwhile; the
    // choice is then ignored and the dialog stays open.
    if (!bloc_) return;
    if (action == UnknownBarcodeAction::create && bloc_->state().loading) return;
    // A link chosen during the lookup passes the check above and carries whatever draft the state
    // holds by then, possibly none.
    closeModal(this, QVariant::fromValue(UnknownBarcodeResult{action, bloc_->state().draft}));
}

void UnknownBarcodeDialog::keyPressEvent(QKeyEvent* e) {
    // Escape closes without a value, just as the round button does, so the caller gets no choice.
    if (e->key() == Qt::Key_Escape) {
        closeModal(this);
        return;
    }
    QWidget::keyPressEvent(e);
}

// The dialog is created without a parent and handed to showDialogCustom. The bloc is held only
// weakly by the dialog, so its owner decides how long it lives.
QCoro::Task<std::optional<UnknownBarcodeResult>> UnknownBarcodeDialog::open(QWidget* context, QString barcode, bool mayCreate, bool mayLink,
                                                                            UnknownBarcodeBloc* bloc) {
    DialogOptions o;
    auto showing = showDialogCustom<UnknownBarcodeResult>(context, new UnknownBarcodeDialog(barcode, mayCreate, mayLink, bloc), o);
    co_return co_await std::move(showing);
}

// Enter in the field and the add button both end in submit(), so one check of the text serves both
// ways.
AddCustomFieldDialog::AddCustomFieldDialog(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("addCustomFieldDialog"));
    setFixedWidth(768);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(48, 24, 48, 48);
    column->setSpacing(16);
    close_ = addDialogCloseRow(this, column, QStringLiteral("addCustomFieldClose"));
    auto* title = new QLabel(tovix::tr(QStringLiteral("OPTIONAL_FIELD_TITLE")), this);
    title->setStyleSheet(QStringLiteral("font-size: 28px; font-weight: 700;"));
    column->addWidget(title);
    auto* subtitle = new QLabel(tovix::tr(QStringLiteral("OPTIONAL_FIELD_SUBTITLE")), this);
    subtitle->setWordWrap(true);
    subtitle->setStyleSheet(QStringLiteral("color: #8C8C8C; font-size: 16px;"));
    column->addWidget(subtitle);
    auto* label = new QLabel(tovix::tr(QStringLiteral("FIELD_NAME")), this);
    label->setStyleSheet(QStringLiteral("color: #8C8C8C;"));
    column->addWidget(label);
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("addCustomFieldName"));
    name_->setPlaceholderText(tovix::tr(QStringLiteral("ENTER_FIELD_NAME")));
    name_->setMaxLength(255);
    name_->setMinimumHeight(56);
    // Ties the caption to the field, so accessibility tools can name the input.
    label->setBuddy(name_);
    connect(name_, &QLineEdit::returnPressed, this, [this] { submit(); });
    column->addWidget(name_);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(16);
    auto* cancel = new CustomButton(tovix::tr(QStringLiteral("CANCEL")), QColor(0xF3, 0xF3, 0xF3), QColor(0x33, 0x33, 0x33), this);
    cancel->setObjectName(QStringLiteral("addCustomFieldCancel"));
    cancel->setFixedHeight(56);
    connect(cancel, &CustomButton::clicked, this, [this] { closeModal(this); });
    add_ = new CustomButton(tovix::tr(QStringLiteral("ADD_FIELD")), kDialogBlue, Qt::white, this);
    add_->setObjectName(QStringLiteral("addCustomFieldConfirm"));
    add_->setFixedHeight(56);
    // The field starts empty and textChanged fires only on a change, so the first look has to be
    // set by hand.
    add_->setDisabledLook(true);
    connect(add_, &CustomButton::clicked, this, [this] { submit(); });
    // Uses the same trimmed test as submit(): a text of three spaces keeps the button looking
    // disabled and is refused there too.
    connect(name_, &QLineEdit::textChanged, this, [this](const QString& t) { add_->setDisabledLook(t.trimmed().isEmpty()); });
    buttons->addWidget(cancel, 1);
    buttons->addWidget(add_, 1);
    column->addLayout(buttons);
    name_->setFocus();
}

// The name field takes the caret once the dialog is on screen; before that nothing can hold it.
void AddCustomFieldDialog::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    name_->setFocus(Qt::PopupFocusReason);
}

void AddCustomFieldDialog::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        closeModal(this);
        return;
    }
    QWidget::keyPressEvent(e);
}

// A blank name leaves the dialog open, so a result, when there is one, is a trimmed text that is
// not empty.
void AddCustomFieldDialog::submit() {
    const QString name = name_->text().trimmed();
    if (name.isEmpty()) return;
    closeModal(this, name);
}

// Cancel, Escape and the round button close without a value, which reaches the awaiting caller as
// an empty optional.
QCoro::Task<std::optional<QString>> AddCustomFieldDialog::open(QWidget* context) {
    auto showing = showDialogCustom<QString>(context, new AddCustomFieldDialog);
    co_return co_await std::move(showing);
}

}  // namespace tovix::create_product
