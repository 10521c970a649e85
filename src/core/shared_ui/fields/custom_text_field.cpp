#include "core/shared_ui/fields/custom_text_field.h"

#include "core/shared_ui/focus_ring.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QVBoxLayout>

#include <algorithm>

namespace tovix {

CustomTextField::CustomTextField(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("fieldTitle"));
    title_->setTextFormat(Qt::RichText);
    title_->hide();
    column->addWidget(title_);
    box_ = new QWidget(this);
    box_->setObjectName(QStringLiteral("fieldBox"));
    box_->setAttribute(Qt::WA_StyledBackground, true);
    auto* row = new QHBoxLayout(box_);
    row->setSpacing(0);
    input_ = new QLineEdit(box_);
    input_->setObjectName(QStringLiteral("fieldInput"));
    input_->setFrame(false);
    input_->installEventFilter(this);
    // The box around the input turns blue while it has the keys.
    setDrawsOwnFocusRing(input_);
    row->addWidget(input_, 1);
    column->addWidget(box_);
    connect(input_, &QLineEdit::textChanged, this, &CustomTextField::changed);
    connect(input_, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Only the move between empty and typed changes the type size.
        if (text.isEmpty() || !input_->styleSheet().isEmpty()) fitHint();
    });
    connect(input_, &QLineEdit::returnPressed, this, [this] {
        Q_EMIT submitted(input_->text());
        if (next_) next_->setFocus(Qt::TabFocusReason);
    });
    restyle();
}

void CustomTextField::setTitle(const QString& title, bool isRequired) {
    title_->setText(title.toHtmlEscaped() + (isRequired ? QStringLiteral("<span style=\"color:#EB5757; font-size:14px; font-weight:600\"> *</span>") : QString()));
    title_->setVisible(!title.isEmpty());
}

void CustomTextField::setHasError(bool hasError) {
    hasError_ = hasError;
    restyle();
}

void CustomTextField::setPadding(int vertical, int horizontal) {
    vertical_ = vertical;
    horizontal_ = horizontal;
    restyle();
}

void CustomTextField::setSuffixWidget(QWidget* suffix) {
    suffix->setParent(box_);
    suffix->setMaximumWidth(200);
    static_cast<QHBoxLayout*>(box_->layout())->addWidget(suffix);
}

void CustomTextField::setPrefixWidget(QWidget* prefix) {
    prefix->setParent(box_);
    prefix->setMinimumWidth(48);
    static_cast<QHBoxLayout*>(box_->layout())->insertWidget(0, prefix);
}

int lineEditTextRoom(const QLineEdit* edit) {
    // The contents box as the style draws it (a style sheet's border and padding included), less
    // the text margins and the two pixels the field keeps on each side of its text.
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    const QMargins margins = edit->textMargins();
    return contents.width() - margins.left() - margins.right() - 4;
}

void CustomTextField::fitHint() {
    const QString hint = input_->placeholderText();
    const int room = lineEditTextRoom(input_);
    // The size the page gives the field, read while this field sets none of its own.
    if (input_->styleSheet().isEmpty() && input_->font().pixelSize() > 0) fieldFontSize_ = input_->font().pixelSize();
    QString size;
    if (input_->text().isEmpty() && !hint.isEmpty() && room > 0) {
        QFont font = input_->font();
        font.setPixelSize(fieldFontSize_);
        while (font.pixelSize() > 12 && QFontMetrics(font).horizontalAdvance(hint) > room) font.setPixelSize(font.pixelSize() - 1);
        if (font.pixelSize() < fieldFontSize_) size = QStringLiteral("font-size: %1px;").arg(font.pixelSize());
        // Still too long in bold: the plain weight is narrower.
        if (QFontMetrics(font).horizontalAdvance(hint) > room && font.weight() > QFont::Normal) {
            font.setWeight(QFont::Normal);
            font.setPixelSize(std::min(fieldFontSize_, 14));
            while (font.pixelSize() > 12 && QFontMetrics(font).horizontalAdvance(hint) > room) font.setPixelSize(font.pixelSize() - 1);
            size = QStringLiteral("font-size: %1px; font-weight: 400;").arg(font.pixelSize());
        }
    }
    if (input_->styleSheet() != size) input_->setStyleSheet(size);
    if (input_->toolTip().isEmpty() || input_->toolTip() == hint)
        input_->setToolTip(room > 0 && input_->fontMetrics().horizontalAdvance(hint) > room ? hint : QString());
}

bool CustomTextField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == input_ && event->type() == QEvent::Resize) fitHint();
    if (watched == input_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        restyle();
        if (event->type() == QEvent::FocusOut) Q_EMIT unfocused();
    }
    return QWidget::eventFilter(watched, event);
}

void CustomTextField::restyle() {
    const bool focused = input_->hasFocus();
    const QString border = hasError_ ? QStringLiteral("3px solid #EB5757")
                                     : (focused ? QStringLiteral("3px solid #1F78FF") : QStringLiteral("3px solid transparent"));
    box_->setProperty("state", hasError_ ? "error" : (focused ? "focused" : "enabled"));
    box_->layout()->setContentsMargins(horizontal_ - 3, vertical_ - 3, horizontal_ - 3, vertical_ - 3);
    box_->setStyleSheet(QStringLiteral("#fieldBox { background: #F5F5F5; border-radius: 16px; border: %1; }"
                                       "#fieldInput { background: transparent; font-size: %2px; font-weight: 600; color: #333333;"
                                       " selection-background-color: #1F78FF; }")
                            .arg(border)
                            .arg(kFontSize));
    title_->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 600; color: #333333;"));
}

}  // namespace tovix
