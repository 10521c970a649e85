/*
 * Paints and drives two buttons built on QAbstractButton: a labelled one with a trailing widget,
 * long press and loading state, and a round one with an icon. In the labelled button the mouse,
 * the keys and activate() ask ignoresPresses() before they act. A timer started by the press
 * decides on a long press, and the release then swallows the click. Both classes note in
 * focusInEvent whether Tab brought the focus; that flag decides whether the focus ring is drawn
 * and whether Return presses the button.
 */
#include "core/shared_ui/buttons/custom_button.h"

#include "core/shared_ui/focus_ring.h"

#include <algorithm>

#include <QKeyEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

namespace tovix {

CustomButton::CustomButton(QString label, QColor background, QColor textColor, QWidget* parent)
    : QAbstractButton(parent), background_(std::move(background)), textColor_(std::move(textColor)) {
    setText(std::move(label));
    setCursor(Qt::PointingHandCursor);
    setDrawsOwnFocusRing(this);
    spin_ = new QVariantAnimation(this);
    spin_->setStartValue(0.0);
    spin_->setEndValue(360.0);
    spin_->setDuration(900);
    // Turns until setLoading(false) stops it, one round in 0.9 s.
    spin_->setLoopCount(-1);
    connect(spin_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    hold_ = new QTimer(this);
    hold_->setSingleShot(true);
    hold_->setInterval(kLongPressMs);
    connect(hold_, &QTimer::timeout, this, [this] {
        // The timer keeps running when the pointer leaves the button or presses become ignored
        // during the hold, so both are checked here.
        if (!isDown() || ignoresPresses()) return;
        // Set before the signal, so a release handled while a slot is still running already counts
        // as the end of a long press.
        longPressFired_ = true;
        Q_EMIT longPressed();
    });
    wait_ = new QTimer(this);
    wait_->setSingleShot(true);
    wait_->setInterval(500);
    connect(wait_, &QTimer::timeout, this, [this] {
        // The wait text appears only when loading has lasted half a second, so a short load does
        // not flash it.
        waitLasted_ = loading_;
        update();
    });
}

void CustomButton::setWaitText(const QString& text) {
    waitText_ = text;
    update();
}

QFont CustomButton::labelFont() const {
    QFont f = font();
    f.setPixelSize(fontSize_);
    f.setWeight(QFont::DemiBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    return f;
}

// Fits the text into `room` by shrinking the font a pixel at a time down to 12, then by breaking
// it into two lines. A label font already at 12 or below keeps its size.
CustomButton::WaitLabel CustomButton::waitLabel(const QString& said, double room) const {
    WaitLabel out;
    out.font = labelFont();
    while (out.font.pixelSize() > 12 && QFontMetricsF(out.font).horizontalAdvance(said) > room) out.font.setPixelSize(out.font.pixelSize() - 1);
    const QFontMetricsF m(out.font);
    out.lines = {said};
    if (m.horizontalAdvance(said) > room) {
        // The first line ends at the last blank that lets it fit; the second holds the rest.
        out.lines = {m.elidedText(said, Qt::ElideRight, room)};
        // Searching from the end gives the longest first line. In "one two three" the blanks are
        // at 7 and 3: if "one two" is too wide, the lines become "one" and "two three". Stopping
        // at 0 matters, as a next search from -1 would start at the end again.
        for (qsizetype blank = said.lastIndexOf(QLatin1Char(' ')); blank > 0; blank = said.lastIndexOf(QLatin1Char(' '), blank - 1)) {
            if (m.horizontalAdvance(said.left(blank)) > room) continue;
            out.lines = {said.left(blank), m.elidedText(said.mid(blank + 1), Qt::ElideRight, room)};
            break;
        }
    }
    for (const QString& line : out.lines) out.width = std::max(out.width, m.horizontalAdvance(line));
    return out;
}

QStringList CustomButton::waitLines() const {
    const QString said = shownWaitText();
    if (said.isEmpty()) return {};
    // The spinner size and the gap of 10 must match those in paintEvent, or the lines told here
    // differ from the lines drawn.
    const double side = std::min(height() * 0.45, double(fontSize_) + 4);
    return waitLabel(said, waitRoom(side, 10)).lines;
}

// Takes the widget over as a child and deletes the one before it, so pass a new widget or null,
// not the current one.
void CustomButton::setTrailing(QWidget* trailing) {
    delete trailing_;
    trailing_ = trailing;
    if (trailing_) {
        trailing_->setParent(this);
        // A press on the trailing widget reaches the button beneath it.
        trailing_->setAttribute(Qt::WA_TransparentForMouseEvents);
        trailing_->show();
    }
    placeTrailing();
    update();
}

double CustomButton::labelWidth() const {
    QFont f = labelFont();
    return QFontMetricsF(f).horizontalAdvance(text());
}

// Centres label and trailing widget as one group with 8 between them. In a button 196 wide, a
// label of 100 and a widget of 20 make 128: the label starts at 34, the widget at 142, and 34 stay
// free on the right.
QRectF CustomButton::labelRect() const {
    const double textWidth = labelWidth();
    const double extra = trailing_ ? 8 + trailing_->sizeHint().width() : 0;
    const double left = (width() - textWidth - extra) / 2;
    return QRectF(left, 0, textWidth, height());
}

void CustomButton::placeTrailing() {
    if (!trailing_) return;
    const QSize s = trailing_->sizeHint();
    const QRectF label = labelRect();
    trailing_->setGeometry(int(label.right() + 8), (height() - s.height()) / 2, s.width(), s.height());
    trailing_->setVisible(!loading_);
}

void CustomButton::resizeEvent(QResizeEvent* e) {
    QAbstractButton::resizeEvent(e);
    placeTrailing();
}

void CustomButton::setLoading(bool loading) {
    // Must run while loading_ still holds the old value: repeated setLoading(true) calls then
    // leave the half second counting from the first one.
    if (loading && !loading_) wait_->start();
    if (!loading) {
        wait_->stop();
        waitLasted_ = false;
    }
    loading_ = loading;
    if (trailing_) trailing_->setVisible(!loading);
    if (loading) {
        spin_->start();
    } else {
        spin_->stop();
    }
    update();
}

void CustomButton::setDisabledLook(bool disabled) {
    // A grey button is no Tab stop: the keys would rest where nothing can be pressed.
    if (disabled && !disabled_) {
        // Saved only on the change to grey; a second call with true would otherwise store NoFocus
        // as the policy to restore.
        policyWhileLive_ = focusPolicy();
        setFocusPolicy(Qt::NoFocus);
    } else if (!disabled && disabled_) {
        setFocusPolicy(policyWhileLive_);
    }
    disabled_ = disabled;
    update();
}

QSize CustomButton::sizeHint() const { return QSize(196, 56); }

void CustomButton::mousePressEvent(QMouseEvent* e) {
    if (ignoresPresses()) {
        // Accepted, so the ignored press does not travel on to the parent widget.
        e->accept();
        return;
    }
    longPressFired_ = false;
    QAbstractButton::mousePressEvent(e);
    // The base class sets the button down only for a press it takes, so other mouse buttons start
    // no hold.
    if (isDown()) hold_->start();
}

void CustomButton::mouseReleaseEvent(QMouseEvent* e) {
    if (ignoresPresses()) {
        e->accept();
        return;
    }
    hold_->stop();
    // The base handler would emit clicked here, so after a long press the button is only let up.
    if (longPressFired_) {
        longPressFired_ = false;
        setDown(false);
        e->accept();
        return;
    }
    QAbstractButton::mouseReleaseEvent(e);
}

void CustomButton::activate() {
    // click() checks isEnabled() but knows nothing of ignoresPresses(), so that is asked here.
    if (!ignoresPresses() && isEnabled()) click();
}

void CustomButton::keyPressEvent(QKeyEvent* e) {
    // A button that takes no presses now takes no keys either: Escape and Return go on to its
    // dialog.
    if (ignoresPresses()) {
        e->ignore();
        return;
    }
    // Only a button the keyboard moved to takes Return: one focused by a click leaves it to the
    // page's own keys.
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    // Enter on the number pad carries KeypadModifier and is let through; with Ctrl, Shift or Alt
    // the key goes to the base class.
    if (enter && keyboardFocus_ && !(e->modifiers() & ~Qt::KeypadModifier)) {
        e->accept();
        click();
        return;
    }
    QAbstractButton::keyPressEvent(e);
}

void CustomButton::focusInEvent(QFocusEvent* e) {
    // Focus from a click, from plain setFocus() or from the window becoming active again does not
    // count as keyboard focus.
    keyboardFocus_ = e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(e);
    update();
}

void CustomButton::focusOutEvent(QFocusEvent* e) {
    keyboardFocus_ = false;
    QAbstractButton::focusOutEvent(e);
    update();
}

void CustomButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    p.setPen(Qt::NoPen);
    p.setBrush(disabled_ && !loading_ ? QColor(0xF9, 0xF9, 0xF9) : background_);
    p.drawRoundedRect(r, radius_, radius_);
    QFont f = labelFont();
    if (loading_) {
        // The wait text wins once the half second is over; before that, or without one, the label
        // stays if labelWhileLoading_ is set, else the spinner stands alone.
        const QString said = waitLasted_ && !waitText_.isEmpty() ? waitText_ : labelWhileLoading_ ? text()
                                                                                                  : QString();
        const bool label = !said.isEmpty();
        // Beside a text the spinner follows the font: at height 56 and font size 16 it is
        // min(25.2, 20) = 20.
        const double side = label ? std::min(r.height() * 0.45, double(fontSize_) + 4) : r.height() * spinnerScale_;
        const double gap = label ? 10 : 0;
        const WaitLabel fitted = label ? waitLabel(said, waitRoom(side, gap)) : WaitLabel{f, {}, 0};
        const QString shown = fitted.lines.join(QLatin1Char('\n'));
        const double textWidth = fitted.width;
        f = fitted.font;
        const double left = r.center().x() - (side + gap + textWidth) / 2;
        const QRectF box(left, r.center().y() - side / 2, side, side);
        QPen pen(spinnerColor_, label ? 2.5 : (4 * spinnerScale_ + 4) * spinnerScale_);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        // drawArc counts in sixteenths of a degree, counterclockwise, so the minus turns the
        // spinner clockwise; the arc covers three quarters of the circle.
        const int start = int(-spin_->currentValue().toDouble() * 16);
        p.drawArc(box.adjusted(pen.widthF(), pen.widthF(), -pen.widthF(), -pen.widthF()), start, 270 * 16);
        if (label) {
            p.setFont(f);
            p.setPen(textColor_);
            p.drawText(QRectF(box.right() + gap, r.top(), textWidth + 1, r.height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
        }
        // No pressed tint and no focus ring are drawn while loading.
        return;
    }
    p.setFont(f);
    p.setPen(disabled_ ? QColor(0xBD, 0xBD, 0xBD) : textColor_);
    if (trailing_) {
        p.drawText(labelRect(), Qt::AlignCenter, text());
    } else if (QFontMetricsF(f).horizontalAdvance(text()) <= r.width()) {
        p.drawText(r, Qt::AlignCenter, text());
    } else {
        // A label wider than the button goes on two lines rather than lose its ends on both sides.
        p.drawText(r.adjusted(8, 0, -8, 0), Qt::AlignCenter | Qt::TextWordWrap, text());
    }
    if (isDown()) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 51));
        p.drawRoundedRect(r, radius_, radius_);
    }
    if (keyboardFocus_ && hasFocus()) {
        // White inside a dark fill, the kit's blue on a light one.
        const bool dark = background_.lightness() < 160 && !disabled_;
        p.setPen(QPen(dark ? QColor(255, 255, 255, 220) : QColor(0x1F, 0x78, 0xFF), 2));
        p.setBrush(Qt::NoBrush);
        const int inset = dark ? 4 : 1;
        // The radius shrinks with the inset to keep the ring parallel to the edge: radius 12 with
        // inset 4 gives 8. The floor of 0 covers radii smaller than the inset.
        p.drawRoundedRect(r.adjusted(inset, inset, -inset, -inset), std::max(0, radius_ - inset), std::max(0, radius_ - inset));
    }
}

CircularButton::CircularButton(AppIcon icon, QWidget* parent) : QAbstractButton(parent), icon_(std::move(icon)) {
    setFixedSize(48, 48);
    setCursor(Qt::PointingHandCursor);
    setDrawsOwnFocusRing(this);
}

void CircularButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(isDown() ? fill_.darker(106) : fill_);
    p.drawEllipse(rect());
    // The icon fills what padding_ leaves of the circle's square, so a larger padding means a
    // smaller icon.
    const QRectF inner = QRectF(rect()).adjusted(padding_, padding_, -padding_, -padding_);
    p.drawPixmap(inner.toRect(), icon_.pixmap(inner.size(), devicePixelRatioF()));
    if (keyboardFocus_ && hasFocus()) {
        p.setPen(QPen(QColor(0x1F, 0x78, 0xFF), 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}

void CircularButton::keyPressEvent(QKeyEvent* e) {
    // As a labelled button: Return presses the one the keyboard moved to, not the sheet's own
    // Return (a back button ringed by Tab goes back, it does not take the order over).
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if (enter && keyboardFocus_ && isEnabled() && !(e->modifiers() & ~Qt::KeypadModifier)) {
        e->accept();
        click();
        return;
    }
    QAbstractButton::keyPressEvent(e);
}

void CircularButton::focusInEvent(QFocusEvent* e) {
    // The same test as in CustomButton: after a click the flag is false, so no ring shows and
    // Return goes to the base class.
    keyboardFocus_ = e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(e);
    update();
}

void CircularButton::focusOutEvent(QFocusEvent* e) {
    keyboardFocus_ = false;
    QAbstractButton::focusOutEvent(e);
    update();
}

}  // namespace tovix
