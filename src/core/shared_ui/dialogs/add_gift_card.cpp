/*
 * Builds the gift card form in code and keeps its add button in step with the typed text and the
 * loading flag. Each edit of the field is copied into text_, and refresh() derives the button's
 * state from text_ and loading_. A click on the button or Return in the field leads to submit(),
 * which emits the code. The form never changes loading_ by itself after construction, so whoever
 * handles the code turns the spinner on and off through setLoading().
 */
#include "core/shared_ui/dialogs/add_gift_card.h"

#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "core/shared_ui/styles/app_icons.h"

#include <QDialog>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace tovix {

AddGiftCard::AddGiftCard(bool loading, QWidget* parent) : QWidget(parent), loading_(loading) {
    setObjectName(QStringLiteral("addGiftCard"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(24);

    auto* header = new QHBoxLayout;
    header->setSpacing(16);
    auto* back = new CircularButton(AppIcons::arrowBack(), this);
    back->setObjectName(QStringLiteral("giftCardBack"));
    connect(back, &QAbstractButton::clicked, this, [this] {
        // The signal goes out before the dialog is rejected, so listeners run first. Outside a
        // QDialog the cast gives null and only the signal is sent.
        Q_EMIT backRequested();
        if (auto* dialog = qobject_cast<QDialog*>(window())) dialog->reject();
    });
    header->addWidget(back);
    auto* title = new QLabel(tovix::tr(QStringLiteral("SHARED_GIFT_CARD_TITLE")), this);
    title->setObjectName(QStringLiteral("giftCardTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 36px; font-weight: 700; color: #333333;"));
    // The stretch gives the title all spare width, which pushes the add button to the right edge.
    header->addWidget(title, 1);
    add_ = new CustomButton(tovix::tr(QStringLiteral("SHARED_ADD")), QColor(0x1F, 0x78, 0xFF), Qt::white, this);
    add_->setObjectName(QStringLiteral("giftCardAdd"));
    add_->setFixedSize(144, 48);
    add_->setSpinnerScale(0.5);
    connect(add_, &QAbstractButton::clicked, this, &AddGiftCard::submit);
    header->addWidget(add_);
    column->addLayout(header);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("giftCardPanel"));
    panel->setFixedWidth(622);
    // The selectors match object names, so renaming the panel, label, tile or separator drops its
    // style.
    panel->setStyleSheet(QStringLiteral("#giftCardPanel { background: white; border-radius: 32px; }"
                                        "#giftCardLabel { font-size: 16px; color: #6F6F6F; }"
                                        "#giftCardTile { background: #F5F5F5; border-radius: 16px; }"
                                        "#giftCardSeparator { background: #EAEAEA; }"));
    auto* shadow = new QGraphicsDropShadowEffect(panel);
    shadow->setBlurRadius(32);
    shadow->setOffset(0, 4);
    shadow->setColor(QColor(0, 0, 0, 30));
    // The panel takes ownership of the effect.
    panel->setGraphicsEffect(shadow);
    auto* panelColumn = new QVBoxLayout(panel);
    panelColumn->setContentsMargins(24, 24, 24, 24);
    panelColumn->setSpacing(12);
    auto* label = new QLabel(tovix::tr(QStringLiteral("SHARED_GIFT_CARD_CODE_LABEL")), panel);
    label->setObjectName(QStringLiteral("giftCardLabel"));
    panelColumn->addWidget(label);
    auto* fieldRow = new QHBoxLayout;
    fieldRow->setSpacing(12);
    auto* tile = new QLabel(panel);
    tile->setObjectName(QStringLiteral("giftCardTile"));
    tile->setFixedSize(56, 56);
    tile->setAlignment(Qt::AlignCenter);
    const AppIcon icon = AppIcons::giftCard(AppIcons::kBrandBlue);
    tile->setPixmap(icon.pixmap(icon.sizeIn(QSizeF(24, 24)), devicePixelRatioF()));
    fieldRow->addWidget(tile);
    auto* separator = new QFrame(panel);
    separator->setObjectName(QStringLiteral("giftCardSeparator"));
    separator->setFixedSize(2, 40);
    fieldRow->addWidget(separator);
    field_ = new CustomTextField(panel);
    field_->setFixedWidth(304);
    field_->setHint(tovix::tr(QStringLiteral("SHARED_GIFT_CARD_CODE_HINT")));
    connect(field_, &CustomTextField::changed, this, [this](const QString& t) {
        text_ = t;
        refresh();
    });
    connect(field_->input(), &QLineEdit::returnPressed, this, &AddGiftCard::submit);
    fieldRow->addWidget(field_);
    // The fixed items take 56 + 12 + 2 + 12 + 304 = 386 of the 574 pixels inside the margins; the
    // stretch absorbs the rest and keeps them left.
    fieldRow->addStretch();
    panelColumn->addLayout(fieldRow);
    column->addWidget(panel, 0, Qt::AlignLeft);
    column->addStretch();
    // Applies the loading argument and the look for empty text; it needs add_ to exist.
    refresh();
}

void AddGiftCard::setLoading(bool loading) {
    loading_ = loading;
    refresh();
}

void AddGiftCard::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Focus is set from the event loop, once this show event is handled. With the input as
    // context, the call is dropped if the input is destroyed first.
    QTimer::singleShot(0, field_->input(), [input = field_->input()] { input->setFocus(); });
}

void AddGiftCard::refresh() {
    add_->setLoading(loading_);
    // This is only the look; submit() tests for blanks itself, as Return does not pass through the
    // button.
    add_->setDisabledLook(text_.trimmed().isEmpty());
}

void AddGiftCard::submit() {
    // The button ignores presses by itself while loading.
    if (text_.trimmed().isEmpty()) return;
    // Trimming serves the test alone: three spaces send nothing, while " AB1 " goes out with its
    // spaces.
    Q_EMIT added(text_);
}

}  // namespace tovix
