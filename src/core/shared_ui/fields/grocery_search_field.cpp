/*
 * Draws a rounded, outlined input box around either a QLineEdit or a QPlainTextEdit, chosen once
 * in the constructor and kept for the field's life. The editor holds the text and the keyboard
 * focus; the field watches it through an event filter, which keeps the outline, the hint's size
 * and the Enter key in step with it. Setters that change only colours or corners repaint, while
 * those that change the space around the editor go through relayout(). Exactly one of line_ and
 * lines_ is set, and the shared methods branch on which.
 */
#include "core/shared_ui/fields/grocery_search_field.h"

#include "core/shared_ui/fields/custom_text_field.h"
#include "core/shared_ui/focus_ring.h"
#include "core/shared_ui/styles/app_icons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>

#include <algorithm>

namespace tovix {

namespace {

// The kit's field text: 16, semi-bold, dark grey, on no fill of its own (the box draws it).
const QString kGroceryInputStyle = QStringLiteral(
    "%1 { background: transparent; border: none; font-size: %2px; font-weight: %3; color: #333333;"
    " selection-background-color: #1F78FF; }");
constexpr int kGroceryFontSize = 16;

// The chained arg() calls fill the lowest marker left, so their order must stay type, pixels,
// weight.
QString groceryInputStyle(const char* type, int pixels = kGroceryFontSize, int weight = 600) {
    return kGroceryInputStyle.arg(QString::fromLatin1(type)).arg(pixels).arg(weight);
}

}  // namespace

// A line count of zero or less is raised to 1, so it gives the one-line input.
GrocerySearchField::GrocerySearchField(QWidget* parent, int maxLines) : QWidget(parent), maxLines_(std::max(1, maxLines)) {
    row_ = new QHBoxLayout(this);
    row_->setSpacing(0);
    QWidget* editor = nullptr;
    if (maxLines_ == 1) {
        line_ = new QLineEdit(this);
        line_->setFrame(false);
        line_->setStyleSheet(groceryInputStyle("QLineEdit"));
        // textEdited leaves out text set by the program, so setText() on a one-line field emits no
        // changed().
        connect(line_, &QLineEdit::textEdited, this, &GrocerySearchField::changed);
        connect(line_, &QLineEdit::returnPressed, this, [this] { Q_EMIT submitted(line_->text()); });
        // The hint is drawn only while the input is empty; typed text keeps the field's own size.
        connect(line_, &QLineEdit::textChanged, this, [this] { fitHint(); });
        editor = line_;
    } else {
        lines_ = new QPlainTextEdit(this);
        lines_->setFrameShape(QFrame::NoFrame);
        // Without this, Tab would be typed into the text instead of moving the focus on.
        lines_->setTabChangesFocus(true);
        lines_->setStyleSheet(groceryInputStyle("QPlainTextEdit"));
        lines_->viewport()->setAutoFillBackground(false);
        lines_->document()->setDocumentMargin(0);
        // textChanged also fires for text set by the program, so here setText() does emit
        // changed().
        connect(lines_, &QPlainTextEdit::textChanged, this, [this] { Q_EMIT changed(lines_->toPlainText()); });
        editor = lines_;
    }
    // Dark grey text under a pale grey hint.
    QPalette palette = editor->palette();
    palette.setColor(QPalette::Text, QColor(0x33, 0x33, 0x33));
    palette.setColor(QPalette::PlaceholderText, AppIcons::kLightGrey);
    editor->setPalette(palette);
    editor->installEventFilter(this);
    // The outline is the focused look: no ring over it.
    setDrawsOwnFocusRing(editor);
    setFocusProxy(editor);
    row_->addWidget(editor, 1);
    setHeight(56);
    relayout();
}

QWidget* GrocerySearchField::editor() const { return line_ ? static_cast<QWidget*>(line_) : static_cast<QWidget*>(lines_); }

QString GrocerySearchField::text() const { return line_ ? line_->text() : lines_->toPlainText(); }

void GrocerySearchField::setText(const QString& text) {
    if (line_) {
        line_->setText(text);
        return;
    }
    lines_->setPlainText(text);
    // setPlainText() leaves the cursor at the start; QLineEdit::setText() puts it at the end by
    // itself.
    lines_->moveCursor(QTextCursor::End);
}

void GrocerySearchField::setHint(const QString& hint) {
    if (line_) {
        line_->setPlaceholderText(hint);
        // A new placeholder emits no textChanged, so the fit has to be run by hand.
        fitHint();
    } else {
        lines_->setPlaceholderText(hint);
    }
}

QString GrocerySearchField::hint() const { return line_ ? line_->placeholderText() : lines_->placeholderText(); }

void GrocerySearchField::setKeyboardType(KeyboardType type) {
    // This is a hint to input methods such as an on-screen keyboard; it does not check or filter
    // the text.
    editor()->setInputMethodHints(type == KeyboardType::decimal ? Qt::ImhFormattedNumbersOnly : Qt::ImhNone);
}

void GrocerySearchField::setBorderRadius(int radius) {
    radius_ = radius;
    update();
}

void GrocerySearchField::setBorderColor(QColor color) {
    border_ = color;
    update();
}

void GrocerySearchField::setFocusedBorderColor(QColor color) {
    focusedBorder_ = color;
    update();
}

void GrocerySearchField::setBorderWidth(int width) {
    // The width is part of the row's margins, so a change needs a relayout and not just a repaint.
    borderWidth_ = std::max(0, width);
    relayout();
}

void GrocerySearchField::setFillColor(QColor color) {
    fill_ = color;
    update();
}

void GrocerySearchField::setHeight(int height) { setFixedHeight(height); }

void GrocerySearchField::setContentPadding(QMargins padding) {
    padding_ = padding;
    relayout();
}

void GrocerySearchField::setPrefixIcon(const AppIcon& icon) {
    // The label and its gap are made once; later calls only swap the picture and its size.
    if (!prefix_) {
        prefix_ = new QLabel(this);
        prefix_->setObjectName(QStringLiteral("grocerySearchFieldPrefix"));
        // Clicks on the icon fall through to the field, whose mousePressEvent() focuses the
        // editor.
        prefix_->setAttribute(Qt::WA_TransparentForMouseEvents);
        row_->insertWidget(0, prefix_, 0, maxLines_ == 1 ? Qt::AlignVCenter : Qt::AlignTop);
        row_->insertSpacing(1, 16);
    }
    const QSizeF size = icon.sizeIn(QSizeF(24, 24));
    prefix_->setPixmap(icon.pixmap(size, devicePixelRatioF()));
    prefix_->setFixedSize(size.toSize());
}

// The widget must not be null. Each call adds one more at the row's end; earlier ones stay.
void GrocerySearchField::setSuffixWidget(QWidget* suffix) {
    suffix->setParent(this);
    row_->addWidget(suffix, 0, Qt::AlignVCenter);
}

void GrocerySearchField::relayout() {
    const int b = borderWidth_;
    // With the default width 3 and padding 16, 0, 16, 0 the margins are 19 at the sides and 3
    // above and below, leaving the editor 50 of the 56 pixels.
    row_->setContentsMargins(b + padding_.left(), b + padding_.top(), b + padding_.right(), b + padding_.bottom());
    if (lines_) {
        // At most that many lines show; more scroll inside the box.
        const int lineHeight = QFontMetrics(lines_->font()).lineSpacing();
        // Three lines of 20 pixels with no frame give a cap of 64. It is only a cap: the field's
        // fixed height must be raised through setHeight() for that many lines to show.
        lines_->setMaximumHeight(maxLines_ * lineHeight + 2 * lines_->frameWidth() + 4);
    }
    update();
}

void GrocerySearchField::fitHint() {
    if (!line_) return;
    const QString hint = line_->placeholderText();
    const int room = lineEditTextRoom(line_);
    int pixels = kGroceryFontSize;
    int weight = 600;
    // With no room yet the hint keeps its full size; the editor's next resize runs the fit again.
    if (line_->text().isEmpty() && !hint.isEmpty() && room > 0) {
        QFont font = line_->font();
        // Measuring restarts from 16 pixels, so a hint shrunk earlier grows back once there is
        // room.
        font.setPixelSize(pixels);
        font.setWeight(QFont::DemiBold);
        if (QFontMetrics(font).horizontalAdvance(hint) > room) {
            // The plain weight is narrower; past that the hint gets smaller, down to 12 pixels.
            weight = 400;
            font.setWeight(QFont::Normal);
            shrinkToFit(font, hint, room);
            pixels = font.pixelSize();
        }
        // One that still does not fit is cut, and shown whole on hover.
        line_->setToolTip(QFontMetrics(font).horizontalAdvance(hint) > room ? hint : QString());
    } else {
        line_->setToolTip(QString());
    }
    const QString style = groceryInputStyle("QLineEdit", pixels, weight);
    // This runs on every text change, so the costly restyling is skipped when nothing differs.
    if (line_->styleSheet() != style) line_->setStyleSheet(style);
}

void GrocerySearchField::onFocusChange(bool focused) {
    if (focused_ == focused) return;
    focused_ = focused;
    update();
}

void GrocerySearchField::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // shownOnce_ is set only while autofocus_ is on, so turning autofocus on after a first show
    // still takes the focus at the next one.
    if (autofocus_ && !std::exchange(shownOnce_, true)) editor()->setFocus(Qt::OtherFocusReason);
}

void GrocerySearchField::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) editor()->setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(e);
}

bool GrocerySearchField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == editor()) {
        if (event->type() == QEvent::FocusIn) onFocusChange(true);
        if (event->type() == QEvent::FocusOut) onFocusChange(false);
        if (line_ && event->type() == QEvent::Resize) fitHint();
        // The height cap is counted in line spacings, so a new font needs it worked out again.
        if (lines_ && event->type() == QEvent::FontChange) relayout();
        // Under any action but newline, the default search included, Enter submits and Shift+Enter
        // still breaks the line. Returning true keeps the key from the editor, which would
        // otherwise insert a break. The one-line input submits through returnPressed instead.
        if (lines_ && action_ != TextInputAction::newline && event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ShiftModifier)) {
                Q_EMIT submitted(lines_->toPlainText());
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void GrocerySearchField::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), radius_, radius_);
    p.fillPath(box, fill_);
    // An invisible outline is skipped, yet its width stays in the margins, so the text does not
    // shift when focus brings the outline in.
    if (borderWidth_ > 0 && borderColor().alpha() > 0) {
        // The pen's middle runs half its width inside the edge, so the whole outline shows.
        const qreal half = borderWidth_ / 2.0;
        // The smaller radius makes the pen's outer edge follow the fill's corner: radius 16 and
        // width 3 give 14.5, plus half the pen is 16 again. Radius 0 stays 0 instead of becoming
        // -1.5.
        const qreal radius = std::max(0.0, radius_ - half);
        QPainterPath outline;
        outline.addRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), radius, radius);
        p.setPen(QPen(borderColor(), borderWidth_));
        p.drawPath(outline);
    }
}

}  // namespace tovix
