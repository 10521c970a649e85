/*
 * Draws the sliding selectors and toggles by hand and moves their thumbs with one shared animation
 * scheme. Each switch holds a QVariantAnimation whose end value is the thumb's resting place; the
 * setters retarget it through slideTo, its ticks repaint the widget, and paintEvent reads the
 * position back through shownValue. Mouse and key handlers only emit signals and leave the stored
 * state alone, so nothing moves until a setter is called. Where positions are in pixels, a resize
 * recomputes them and jumps there without sliding.
 */
#include "core/shared_ui/switches/switches.h"
#include "core/shared_ui/motion.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace tovix {

namespace {

constexpr int kSlideMs = 200;

// Start and end are equal at first, so shownValue has a resting position to return before any
// slide has run. The owner is the animation's parent and frees it.
QVariantAnimation* slider(QWidget* owner, double start) {
    auto* a = new QVariantAnimation(owner);
    a->setDuration(motionMs(kSlideMs));
    a->setEasingCurve(QEasingCurve::InOutCubic);
    a->setStartValue(start);
    a->setEndValue(start);
    QObject::connect(a, &QVariantAnimation::valueChanged, owner, [owner] { owner->update(); });
    return a;
}

// At rest the end value is the truth: slideTo may set a new target without starting the animation,
// so the current value is trusted only while it runs.
double shownValue(const QVariantAnimation* a) {
    return a->state() == QAbstractAnimation::Running ? a->currentValue().toDouble() : a->endValue().toDouble();
}

// The drawn position must be read before stop(), because afterwards shownValue returns the old
// target. A slide from 4 to 156 that is reversed at 80 therefore goes back from 80 instead of
// jumping to 156 first. Without animation both ends become the target. No repaint is requested
// here when no slide starts.
void slideTo(QVariantAnimation* a, double to, bool animate) {
    const double from = shownValue(a);
    a->stop();
    a->setStartValue(animate ? from : to);
    a->setEndValue(to);
    if (animate && from != to) a->start();
}

// A soft shadow under a rounded white box.
void drawRaisedBox(QPainter& p, const QRectF& box, double radius, bool shadow) {
    if (shadow) {
        // Three faint layers overlap, largest first, so the shadow darkens towards the box. Each
        // is shifted down by 2: the largest reaches 1 pixel above the box and 5 below it.
        for (int i = 3; i >= 1; --i) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, 8));
            p.drawRoundedRect(box.adjusted(-i, -i + 2, i, i + 2), radius + i, radius + i);
        }
    }
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(box, radius, radius);
}

QFont labelFont(const QWidget* w) {
    QFont f = w->font();
    f.setPixelSize(16);
    f.setWeight(QFont::DemiBold);
    return f;
}

}  // namespace

CustomSwitch::CustomSwitch(QString firstLabel, QString secondLabel, QWidget* parent)
    : QWidget(parent), firstLabel_(std::move(firstLabel)), secondLabel_(std::move(secondLabel)) {
    setFixedHeight(56);
    setCursor(Qt::PointingHandCursor);
    slide_ = slider(this, 4);
}

// The thumb is half the width and keeps a 4 pixel margin at the outer edge. At width 320 it rests
// at 4 or at 156, where its right edge is 316.
double CustomSwitch::targetX() const { return second_ ? width() / 2.0 - 4 : 4; }

double CustomSwitch::thumbX() const { return shownValue(slide_); }

void CustomSwitch::setSecondSelected(bool second) {
    if (second == second_) return;
    second_ = second;
    // A hidden switch takes its new position at once, so it does not slide when it is next shown.
    slideTo(slide_, targetX(), isVisible());
}

// The second position depends on the width, so a slide under way would be heading for a stale
// target; the thumb is put in place directly.
void CustomSwitch::resizeEvent(QResizeEvent*) { slideTo(slide_, targetX(), false); }

void CustomSwitch::mouseReleaseEvent(QMouseEvent* e) {
    // A press that is dragged off the switch and released outside does not count as a tap.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) Q_EMIT tapped();
}

void CustomSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xF5, 0xF5, 0xF5));
    p.drawRoundedRect(rect(), 16, 16);
    p.setFont(labelFont(this));
    const QRectF left(0, 0, width() / 2.0, height());
    const QRectF right(width() / 2.0, 0, width() / 2.0, height());
    // The grey labels go down before the thumb, which then covers the one beneath it; the dark
    // labels are drawn last, on the thumb itself.
    p.setPen(QColor(0xBD, 0xBD, 0xBD));
    p.drawText(left, Qt::AlignCenter, firstLabel_);
    p.drawText(right, Qt::AlignCenter, secondLabel_);
    const QRectF thumb(thumbX(), (height() - 48) / 2.0, width() / 2.0, 48);
    drawRaisedBox(p, thumb, 12, true);
    // The thumb's label cross-fades while it slides.
    const double travel = std::max(1.0, width() / 2.0 - 8);
    // Share of the way from first to second: at width 320 the travel is 152, so a thumb at 80
    // gives 76 / 152 = 0.5 and both labels are half opaque. The lower bound of 1 on the travel
    // prevents division by zero on a very narrow widget.
    const double progress = std::clamp((thumbX() - 4) / travel, 0.0, 1.0);
    QColor c(0x33, 0x33, 0x33);
    c.setAlphaF(1.0 - progress);
    p.setPen(c);
    p.drawText(thumb, Qt::AlignCenter, firstLabel_);
    c.setAlphaF(progress);
    p.setPen(c);
    p.drawText(thumb, Qt::AlignCenter, secondLabel_);
}

AppSwitch::AppSwitch(QList<QWidget*> options, int currentIndex, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), current_(currentIndex) {
    setFixedHeight(48);
    setCursor(Qt::PointingHandCursor);
    // The switch becomes the parent of the views, which must not be null. They let mouse events
    // through, so a click on a view reaches the switch's own release handler.
    for (auto* o : options_) {
        o->setParent(this);
        o->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    slide_ = slider(this, 0);
}

// An index outside the list gives an empty rectangle with x 0, which callers rely on when nothing
// is current. With three options at width 300, index 0 lies at x 200 and index 2 at x 0.
QRect AppSwitch::cellRect(int index) const {
    const int n = int(options_.size());
    if (n == 0 || index < 0 || index >= n) return {};
    const double w = double(width()) / n;
    const int slot = n - 1 - index;  // laid out in reverse order
    return QRect(int(slot * w), 0, int(w), height());
}

void AppSwitch::setCurrentIndex(int index) {
    current_ = index;
    slideTo(slide_, cellRect(index).x(), isVisible());
    // Needed when no slide starts: going from -1 to the last option keeps x at 0, yet the
    // indicator has to appear.
    update();
}

// The current index is kept, so the indicator returns to the same cell when the flag is cleared.
void AppSwitch::setNoSelection(bool noSelection) {
    noSelection_ = noSelection;
    update();
}

void AppSwitch::layoutOptions() {
    // The 4 pixel inset matches the indicator drawn in paintEvent, so a view at rest fills it
    // exactly.
    for (int i = 0; i < options_.size(); ++i) options_[i]->setGeometry(cellRect(i).adjusted(4, 4, -4, -4));
}

void AppSwitch::resizeEvent(QResizeEvent*) {
    layoutOptions();
    slideTo(slide_, cellRect(current_).x(), false);
}

void AppSwitch::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    for (int i = 0; i < options_.size(); ++i) {
        if (!cellRect(i).contains(e->position().toPoint())) continue;
        // A click on the current cell is reported only while no selection is shown, since it then
        // does choose something.
        if (i != current_ || noSelection_) Q_EMIT changed(i);
        return;
    }
}

void AppSwitch::keyPressEvent(QKeyEvent* e) {
    const int n = int(options_.size());
    const bool none = noSelection_ || current_ < 0 || current_ >= n;
    // Stays -1 when there is nothing to report, as for Space with a cell already chosen. With
    // three options and index 1 current, Left reports 2 and Right 0; from index 2, Left yields 3,
    // which the range check drops. With nothing chosen, either arrow reports the remembered index
    // if it is valid.
    int target = -1;
    // The list runs right to left on screen: the cell to the left is the next in the list.
    if (e->key() == Qt::Key_Left) target = none ? current_ : current_ + 1;
    else if (e->key() == Qt::Key_Right) target = none ? current_ : current_ - 1;
    else if (e->key() == Qt::Key_Space && none) target = current_;
    else if (e->key() != Qt::Key_Space) return QWidget::keyPressEvent(e);
    if (target >= 0 && target < n) Q_EMIT changed(target);
}

void AppSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xF5, 0xF5, 0xF5));
    p.drawRoundedRect(rect(), 16, 16);
    if (noSelection_ || current_ < 0 || current_ >= options_.size()) return;
    const QRect cell = cellRect(current_);
    // The x comes from the animation and the size from the cell. The option views are child
    // widgets, so they paint above this box.
    drawRaisedBox(p, QRectF(shownValue(slide_) + 4, 4, cell.width() - 8, height() - 8), 12, true);
}

MultiOptionSwitch::MultiOptionSwitch(QStringList texts, int selectedIndex, QWidget* parent)
    : QWidget(parent), texts_(std::move(texts)), selected_(selectedIndex) {
    setFixedHeight(48);
    setCursor(Qt::PointingHandCursor);
    slide_ = slider(this, 0);
}

// Delegates with an empty text list, which makes count() and the painting work from the views.
MultiOptionSwitch::MultiOptionSwitch(QList<QWidget*> views, int selectedIndex, QWidget* parent)
    : MultiOptionSwitch(QStringList(), selectedIndex, parent) {
    views_ = std::move(views);
    for (QWidget* v : views_) {
        v->setParent(this);
        v->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Changing a widget's parent hides it, so each view is shown again explicitly.
        v->show();
    }
}

// Zero for an empty switch, which avoids the division and makes the release handler ignore clicks.
double MultiOptionSwitch::cellWidth() const { return count() == 0 ? 0 : double(width()) / count(); }

double MultiOptionSwitch::highlightX() const { return shownValue(slide_); }

// Cells run left to right here, so the position is simply index times cell width, unlike
// AppSwitch. An index out of range is stored, but no highlight is drawn for it.
void MultiOptionSwitch::setSelectedIndex(int index) {
    selected_ = index;
    slideTo(slide_, index * cellWidth(), isVisible());
    update();
}

void MultiOptionSwitch::setRadius(int radius, int highlightRadius) {
    radius_ = radius;
    // A negative highlight radius means the same radius as the track.
    highlightRadius_ = highlightRadius < 0 ? radius : highlightRadius;
    update();
}

void MultiOptionSwitch::resizeEvent(QResizeEvent*) {
    slideTo(slide_, selected_ * cellWidth(), false);
    const double w = cellWidth();
    for (int i = 0; i < views_.size(); ++i) views_[i]->setGeometry(QRectF(i * w, 0, w, height()).toRect());
}

void MultiOptionSwitch::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || cellWidth() <= 0) return;
    const int i = int(e->position().x() / cellWidth());
    // The rect() test is also needed on the left: with cells 100 wide, x = -30 truncates to cell
    // 0. Unlike AppSwitch, a click on the selected cell is reported too.
    if (i >= 0 && i < count() && rect().contains(e->position().toPoint())) Q_EMIT changed(i);
}

void MultiOptionSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill_);
    p.drawRoundedRect(rect(), radius_, radius_);
    const double w = cellWidth();
    p.setFont(labelFont(this));
    p.setPen(QColor(0xBD, 0xBD, 0xBD));
    for (int i = 0; i < texts_.size(); ++i) p.drawText(QRectF(i * w, 0, w, height()), Qt::AlignCenter, texts_[i]);
    if (selected_ < 0 || selected_ >= count()) return;
    const QRectF box(highlightX() + 4, 4, w - 8, height() - 8);
    drawRaisedBox(p, box, highlightRadius_, shadow_);
    if (texts_.isEmpty()) return;  // the views draw themselves above the highlight
    p.setPen(QColor(0x33, 0x33, 0x33));
    // The selected text is drawn again in dark because the highlight may cover its grey copy; it
    // travels with the box during a slide.
    p.drawText(box, Qt::AlignCenter, texts_[selected_]);
}

ToggleSwitch::ToggleSwitch(bool value, QWidget* parent) : QWidget(parent), value_(value) {
    setFixedSize(44, 24);
    setCursor(Qt::PointingHandCursor);
    // The animation holds a fraction from 0 to 1 rather than pixels, so it needs no adjustment to
    // the widget's size.
    slide_ = slider(this, value ? 1.0 : 0.0);
}

double ToggleSwitch::knobPosition() const { return shownValue(slide_); }

void ToggleSwitch::setValue(bool value) {
    if (value == value_) return;
    value_ = value;
    slideTo(slide_, value ? 1.0 : 0.0, isVisible());
}

void ToggleSwitch::mouseReleaseEvent(QMouseEvent* e) {
    // Reports the value wanted, not the one held; value_ changes only in setValue.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) Q_EMIT toggled(!value_);
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double t = knobPosition();
    const QColor off(0xCF, 0xCF, 0xCF);
    const QColor on(0x1F, 0x78, 0xFF);
    // Each channel is blended by the knob's position: halfway, red goes from 207 towards 31 and
    // gives 119.
    const QColor track(int(off.red() + (on.red() - off.red()) * t), int(off.green() + (on.green() - off.green()) * t),
                       int(off.blue() + (on.blue() - off.blue()) * t));
    p.setPen(Qt::NoPen);
    p.setBrush(track);
    p.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
    const double d = height() - 4;
    p.setBrush(Qt::white);
    // The knob is 20 across with a 2 pixel margin, so its left edge moves from 2 to 22 in the 44
    // pixel track.
    p.drawEllipse(QRectF(2 + t * (width() - 4 - d), 2, d, d));
}

SettingToggleCard::SettingToggleCard(const QString& title, const QString& description, bool value, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(24, 24, 24, 24);
    row->setSpacing(16);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(8);
    auto* t = new QLabel(title, this);
    t->setObjectName(QStringLiteral("settingTitle"));
    t->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 600; color: #333333;"));
    t->setWordWrap(true);
    auto* d = new QLabel(description, this);
    d->setObjectName(QStringLiteral("settingDescription"));
    d->setStyleSheet(QStringLiteral("font-size: 14px; color: #BDBDBD;"));
    d->setWordWrap(true);
    texts->addWidget(t);
    texts->addWidget(d);
    // The stretch gives the texts all spare width, so they wrap while the toggle keeps its fixed
    // size at the end.
    row->addLayout(texts, 1);
    toggle_ = new ToggleSwitch(value, this);
    row->addWidget(toggle_, 0, Qt::AlignVCenter);
    // The inner switch's request is passed on unchanged; the card keeps no value of its own and
    // reads it from the toggle.
    connect(toggle_, &ToggleSwitch::toggled, this, &SettingToggleCard::toggled);
}

void SettingToggleCard::setValue(bool value) { toggle_->setValue(value); }

bool SettingToggleCard::value() const { return toggle_->value(); }

void SettingToggleCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xF5, 0xF5, 0xF5));
    p.drawRoundedRect(rect(), 24, 24);
}

}  // namespace tovix
