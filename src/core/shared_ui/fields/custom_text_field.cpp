/*
 * Makes a titled input box around one editor: a line edit or, once setMaxLines asks for more than
 * one line, a text area. editor() gives the one in use, and the event filter on it reacts to size
 * and focus. Setters of the look store their value and call restyle, which builds the box's style
 * sheet from all of them at once. fitHint shrinks a hint too long for the line edit and fitLines
 * sets the height of the text area; each does nothing for the other kind of editor.
 */
#include "core/shared_ui/fields/custom_text_field.h"

#include "core/shared_ui/focus_ring.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextBlock>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tovix {

namespace {
const QString kTitleStyle = QStringLiteral("font-size: 16px; font-weight: 600; color: #333333;");

// The title label reads rich text, so the & in a title such as A & B is escaped to show as typed;
// the star is added after that, as markup of its own.
QString titleText(const QString& title, bool isRequired) {
    return title.toHtmlEscaped() + (isRequired ? QStringLiteral("<span style=\"color:#EB5757; font-size:14px; font-weight:600\"> *</span>") : QString());
}
}  // namespace

CustomTextField::CustomTextField(QWidget* parent) : CustomTextField(new QLineEdit, parent) {}

// Takes over input, which must not be null: it becomes a child of the box, and setMaxLines may
// delete it later, so a pointer kept by the caller is not valid past that.
CustomTextField::CustomTextField(QLineEdit* input, QWidget* parent) : QWidget(parent) {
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
    input_ = input;
    input_->setParent(box_);
    input_->setObjectName(QStringLiteral("fieldInput"));
    input_->setFrame(false);
    watchEditor(input_);
    row->addWidget(input_, 1);
    column->addWidget(box_);
    connect(input_, &QLineEdit::textChanged, this, &CustomTextField::changed);
    // When the field empties, the hint is back and needs its size. When the first character comes,
    // the style sheet of a shrunken hint has to go, or the text would be drawn as small.
    connect(input_, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Only the move between empty and typed changes the type size.
        if (text.isEmpty() || !input_->styleSheet().isEmpty()) fitHint();
    });
    // Slots of submitted run before the focus moves. The text area has no such connection, so
    // Return starts a new line there.
    connect(input_, &QLineEdit::returnPressed, this, [this] {
        Q_EMIT submitted(input_->text());
        if (next_) next_->setFocus(Qt::TabFocusReason);
    });
    restyle();
}

void CustomTextField::watchEditor(QWidget* editor) {
    editor->installEventFilter(this);
    // The box around the input turns blue while it has the keys.
    setDrawsOwnFocusRing(editor);
}

// Outside setMaxLines exactly one of area_ and input_ is set, so code that uses input_ has to
// check for the area first.
QWidget* CustomTextField::editor() const {
    if (area_) return area_;
    return input_;
}

QString CustomTextField::text() const { return area_ ? area_->toPlainText() : input_->text(); }

void CustomTextField::setText(const QString& text) {
    if (!area_) {
        // The program's own text stands as given: the formatters shape what is typed.
        auto* formatters = dynamic_cast<FormatterValidator*>(const_cast<QValidator*>(input_->validator()));
        if (formatters) input_->setValidator(nullptr);
        input_->setText(text);
        if (formatters) {
            formatters->setLastText(text);
            input_->setValidator(formatters);
        }
        return;
    }
    if (area_->toPlainText() != text) area_->setPlainText(text);
    area_->moveCursor(QTextCursor::End);
}

void CustomTextField::setHint(const QString& hint) {
    if (area_) {
        area_->setPlaceholderText(hint);
        return;
    }
    input_->setPlaceholderText(hint);
    fitHint();
}

void CustomTextField::setReadOnly(bool readOnly) {
    if (area_) area_->setReadOnly(readOnly);
    else input_->setReadOnly(readOnly);
}

// The change to a text area is one way: a later count of 1 keeps it and limits its height. Counts
// below 1 become 1, which fitLines needs for a valid range in its clamp.
void CustomTextField::setMaxLines(int lines) {
    maxLines_ = std::max(lines, 1);
    if (area_ || maxLines_ == 1) {
        fitLines();
        return;
    }
    // The line edit gives way to a text area that takes over its text, hint and read-only flag.
    area_ = new QPlainTextEdit(box_);
    area_->setObjectName(QStringLiteral("fieldInput"));
    area_->setFrameShape(QFrame::NoFrame);
    area_->setTabChangesFocus(true);
    area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area_->document()->setDocumentMargin(0);
    area_->setPlaceholderText(input_->placeholderText());
    area_->setReadOnly(input_->isReadOnly());
    area_->setPlainText(input_->text());
    area_->moveCursor(QTextCursor::End);
    watchEditor(area_);
    // Connected after the text is carried over, so the swap itself emits no changed.
    connect(area_, &QPlainTextEdit::textChanged, this, [this] {
        fitLines();
        Q_EMIT changed(area_->toPlainText());
    });
    // The area takes the line edit's place in the row, so a prefix or suffix keeps its side.
    // replaceWidget returns the old layout item, which the caller has to delete; the line edit
    // itself lives on until it is deleted below.
    delete box_->layout()->replaceWidget(input_, area_);
    const bool hadFocus = input_->hasFocus();
    delete std::exchange(input_, nullptr);
    if (hadFocus) area_->setFocus(Qt::OtherFocusReason);
    restyle();
    fitLines();
}

void CustomTextField::fitLines() {
    if (!area_) return;
    // As tall as its wrapped lines, from one up to the most it shows before it scrolls.
    const int line = area_->fontMetrics().lineSpacing();
    // Counting stops once the limit is reached, so a long text is not measured to its end. With a
    // spacing of 20 and three lines allowed, two single-line blocks give 40 and a height of 42; a
    // block wrapped to five lines gives 100, held to 60, so 62.
    int shown = 0;
    for (QTextBlock block = area_->document()->begin(); block.isValid() && shown < maxLines_ * line; block = block.next())
        shown += int(std::ceil(area_->document()->documentLayout()->blockBoundingRect(block).height()));
    const int height = std::clamp(shown, line, maxLines_ * line) + 2;
    // A new height resizes the area, which calls this again through eventFilter; the check ends
    // that round.
    if (area_->height() != height || area_->minimumHeight() != height) area_->setFixedHeight(height);
}

void CustomTextField::setSuffixText(const QString& text) {
    if (!suffix_) {
        suffix_ = new QLabel(box_);
        suffix_->setObjectName(QStringLiteral("fieldSuffix"));
        static_cast<QHBoxLayout*>(box_->layout())->insertWidget(box_->layout()->indexOf(editor()) + 1, suffix_);
    }
    suffix_->setText(text);
    suffix_->setVisible(!text.isEmpty());
}

void CustomTextField::setTitle(const QString& title, bool isRequired) {
    title_->setText(titleText(title, isRequired));
    title_->setVisible(!title.isEmpty());
}

void CustomTextField::setHasError(bool hasError) {
    hasError_ = hasError;
    restyle();
}

void CustomTextField::setEnabledBorderColor(const QColor& color) {
    enabledBorder_ = color;
    restyle();
}

// fieldFontSize_ is set here as well because fitHint reads it from the input only while no
// shrunken size is set there.
void CustomTextField::setFontSize(int px) {
    fontSize_ = px;
    fieldFontSize_ = px;
    restyle();
    fitHint();
}

void CustomTextField::setPadding(int vertical, int horizontal) {
    vertical_ = vertical;
    horizontal_ = horizontal;
    restyle();
}

void CustomTextField::setBorderRadius(int topLeft, int topRight, int bottomRight, int bottomLeft) {
    radii_[0] = topLeft;
    radii_[1] = topRight;
    radii_[2] = bottomRight;
    radii_[3] = bottomLeft;
    restyle();
}

QLabel* fieldTitle(const QString& text, QWidget* parent, bool isRequired) {
    auto* title = new QLabel(parent);
    title->setObjectName(QStringLiteral("fieldTitle"));
    if (isRequired) {
        title->setTextFormat(Qt::RichText);
        title->setText(titleText(text, true));
    } else {
        title->setText(text);
    }
    title->setStyleSheet(kTitleStyle);
    return title;
}

// Both fields move under range, which is returned as a child of parent. Only the outer corners are
// rounded, so the two boxes and the divider read as one.
QWidget* rangeFields(const QString& title, CustomTextField* from, CustomTextField* to, QWidget* parent) {
    auto* range = new QWidget(parent);
    range->setObjectName(QStringLiteral("fieldRange"));
    auto* column = new QVBoxLayout(range);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    if (!title.isEmpty()) column->addWidget(fieldTitle(title, range));
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    from->setParent(range);
    to->setParent(range);
    from->setBorderRadius(16, 0, 0, 16);
    to->setBorderRadius(0, 16, 16, 0);
    auto* divider = new QWidget(range);
    divider->setObjectName(QStringLiteral("fieldRangeDivider"));
    divider->setAttribute(Qt::WA_StyledBackground, true);
    divider->setStyleSheet(QStringLiteral("#fieldRangeDivider { background: #E0E0E0; }"));
    divider->setFixedWidth(1);
    row->addWidget(from, 1);
    row->addWidget(divider);
    row->addWidget(to, 1);
    column->addLayout(row);
    return range;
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
    // Contents 200 wide without text margins leave 196. A very narrow field gives zero or less,
    // which fitHint treats as no room.
    return contents.width() - margins.left() - margins.right() - 4;
}

// Goes down a pixel at a time and stops at smallest even if the text is still too wide. Text 122
// wide at 15 and 114 at 14 ends at 14 for a room of 120. A font sized in points has a pixelSize of
// -1 and is left as it is.
void shrinkToFit(QFont& font, const QString& text, int room, int smallest) {
    while (font.pixelSize() > smallest && QFontMetrics(font).horizontalAdvance(text) > room) font.setPixelSize(font.pixelSize() - 1);
}

void CustomTextField::fitHint() {
    if (!input_) return;
    const QString hint = input_->placeholderText();
    const int room = lineEditTextRoom(input_);
    // The size the page gives the field, read while this field sets none of its own.
    if (input_->styleSheet().isEmpty() && input_->font().pixelSize() > 0) fieldFontSize_ = input_->font().pixelSize();
    // Left empty, this gives the field its own size back. Set on the input itself, it wins over
    // the font size that restyle puts in the box's style sheet.
    QString size;
    if (input_->text().isEmpty() && !hint.isEmpty() && room > 0) {
        QFont font = input_->font();
        font.setPixelSize(fieldFontSize_);
        shrinkToFit(font, hint, room);
        if (font.pixelSize() < fieldFontSize_) size = QStringLiteral("font-size: %1px;").arg(font.pixelSize());
        // Still too long in bold: the plain weight is narrower.
        if (QFontMetrics(font).horizontalAdvance(hint) > room && font.weight() > QFont::Normal) {
            font.setWeight(QFont::Normal);
            font.setPixelSize(std::min(fieldFontSize_, 14));
            shrinkToFit(font, hint, room);
            size = QStringLiteral("font-size: %1px; font-weight: 400;").arg(font.pixelSize());
        }
    }
    if (input_->styleSheet() != size) input_->setStyleSheet(size);
    if (input_->toolTip().isEmpty() || input_->toolTip() == hint)
        input_->setToolTip(room > 0 && input_->fontMetrics().horizontalAdvance(hint) > room ? hint : QString());
}

bool CustomTextField::eventFilter(QObject* watched, QEvent* event) {
    if (watched != editor()) return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::Resize) {
        fitHint();
        fitLines();
    }
    // Qt moves the focus before it sends these events, so restyle already reads the new state from
    // hasFocus.
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        restyle();
        if (event->type() == QEvent::FocusOut) Q_EMIT unfocused();
    }
    return QWidget::eventFilter(watched, event);
}

void CustomTextField::restyle() {
    const bool focused = editor()->hasFocus();
    const QString idle = enabledBorder_.isValid() ? enabledBorder_.name() : QStringLiteral("transparent");
    // An error outranks focus, and focus the idle colour. The border is 3 px wide in each state,
    // so a change of state does not shift the content.
    const QString border = hasError_ ? QStringLiteral("3px solid #EB5757") : (focused ? QStringLiteral("3px solid #1F78FF") : QStringLiteral("3px solid ") + idle);
    box_->setProperty("state", hasError_ ? "error" : (focused ? "focused" : "enabled"));
    // The border takes 3 px of the padding: a vertical_ of 16 leaves a margin of 13.
    box_->layout()->setContentsMargins(horizontal_ - 3, vertical_ - 3, horizontal_ - 3, vertical_ - 3);
    // Each arg fills the lowest marker left, so the order of the calls follows the numbers, not
    // the places in the text: border, font size, then the radii clockwise from the top left.
    box_->setStyleSheet(QStringLiteral("#fieldBox { background: #F5F5F5; border: %1; border-top-left-radius: %3px;"
                                       " border-top-right-radius: %4px; border-bottom-right-radius: %5px; border-bottom-left-radius: %6px; }"
                                       "#fieldInput { background: transparent; font-size: %2px; font-weight: 600; color: #333333;"
                                       " selection-background-color: #1F78FF; }"
                                       "QPlainTextEdit#fieldInput { border: none; }"
                                       "#fieldSuffix { background: transparent; font-size: 14px; color: #9E9E9E; padding-left: 8px; }")
                            .arg(border)
                            .arg(fontSize_)
                            .arg(radii_[0])
                            .arg(radii_[1])
                            .arg(radii_[2])
                            .arg(radii_[3]));
    title_->setStyleSheet(kTitleStyle);
}

}  // namespace tovix
