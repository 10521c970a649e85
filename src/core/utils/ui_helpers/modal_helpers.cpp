#include "core/utils/ui_helpers/modal_helpers.h"
#include "core/shared_ui/motion.h"

#include "core/async/completer.h"
#include "core/shared_ui/buttons/custom_button.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QVBoxLayout>

#include <memory>

namespace tovix {

namespace {

constexpr const char* kModalDefault = "modalDefault";

// The surface: the content on a rounded background; which corners are rounded depends on the side.
class Surface : public QWidget {
public:
    Surface(QWidget* parent, QColor colour) : QWidget(parent), colour_(colour) {
        setObjectName(QStringLiteral("modalSurface"));
        setAttribute(Qt::WA_StyledBackground, false);
    }
    void setCorners(double radius, std::optional<Side> side) {
        radius_ = radius;
        side_ = side;
    }
    QColor colour() const { return colour_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(colour_);
        const QRectF r = rect();
        const double rr = std::min(radius_, std::min(r.width(), r.height()) / 2);
        bool tl = true, tr = true, bl = true, br = true;
        if (side_) {
            switch (*side_) {
            case Side::right: tr = br = false; break;
            case Side::left: tl = bl = false; break;
            case Side::top: tl = tr = false; break;
            case Side::bottom: bl = br = false; break;
            }
        }
        QPainterPath path;
        path.moveTo(r.left() + (tl ? rr : 0), r.top());
        path.lineTo(r.right() - (tr ? rr : 0), r.top());
        if (tr) path.arcTo(r.right() - 2 * rr, r.top(), 2 * rr, 2 * rr, 90, -90);
        path.lineTo(r.right(), r.bottom() - (br ? rr : 0));
        if (br) path.arcTo(r.right() - 2 * rr, r.bottom() - 2 * rr, 2 * rr, 2 * rr, 0, -90);
        path.lineTo(r.left() + (bl ? rr : 0), r.bottom());
        if (bl) path.arcTo(r.left(), r.bottom() - 2 * rr, 2 * rr, 2 * rr, 270, -90);
        path.lineTo(r.left(), r.top() + (tl ? rr : 0));
        if (tl) path.arcTo(r.left(), r.top(), 2 * rr, 2 * rr, 180, -90);
        path.closeSubpath();
        p.drawPath(path);
    }

private:
    QColor colour_;
    double radius_ = 24;
    std::optional<Side> side_;
};

// Text in a modal can be selected and copied with the standard menu.
void makeTextSelectable(QWidget* content) {
    for (auto* label : content->findChildren<QLabel*>()) {
        label->setTextInteractionFlags(label->textInteractionFlags() | Qt::TextSelectableByMouse);
    }
    if (auto* label = qobject_cast<QLabel*>(content)) {
        label->setTextInteractionFlags(label->textInteractionFlags() | Qt::TextSelectableByMouse);
    }
}

QWidget* windowOf(QWidget* context) {
    QWidget* w = context ? context->window() : nullptr;
    if (!w) throw std::logic_error("a modal needs a window to open in");
    return w;
}

}  // namespace

ModalRoute::ModalRoute(QWidget* window, QWidget* content, QColor barrier, QColor surface, bool dismissible)
    : QWidget(window), barrier_(barrier), dismissible_(dismissible) {
    setObjectName(QStringLiteral("modalBarrier"));
    setAccessibleName(tr("Dialog"));
    setFocusPolicy(Qt::StrongFocus);
    auto* s = new Surface(this, surface);
    surface_ = s;
    auto* layout = new QVBoxLayout(s);
    layout->setContentsMargins(0, 0, 0, 0);
    content->setParent(s);
    layout->addWidget(content);
    makeTextSelectable(content);
    window->installEventFilter(this);
    // A centred dialog whose content changes its size (a step of a wizard) stays centred and
    // holds it all.
    s->installEventFilter(this);
    setGeometry(window->rect());
    placeSurface();
    show();
    raise();
    // Content that gave one of its fields the focus while it was shown, or while it was built,
    // keeps it; content that takes the focus by Tab itself (a page with its own keys) gets it;
    // otherwise the route holds it. Either way the keys under it no longer reach the page.
    QWidget* focused = window->focusWidget();
    if (focused && !isAncestorOf(focused)) focusBefore_ = focused;
    if (!focused || !isAncestorOf(focused)) {
        if (QWidget* chosen = content->focusWidget(); chosen && content->isAncestorOf(chosen) && chosen->isEnabled() && chosen->isVisibleTo(content))
            chosen->setFocus(Qt::OtherFocusReason);
        else if (content->focusPolicy() & Qt::TabFocus)
            content->setFocus();
        else
            setFocus();
    }
}

ModalRoute* ModalRoute::of(QWidget* inside) {
    for (QWidget* w = inside; w; w = w->parentWidget()) {
        if (auto* route = qobject_cast<ModalRoute*>(w)) return route;
    }
    return nullptr;
}

void ModalRoute::setSheet(Side side, double radius, std::function<QRect(const QRect&)> place) {
    side_ = side;
    placeSheet_ = std::move(place);
    target_ = placeSheet_(rect());
    centred_ = false;
    static_cast<Surface*>(surface_)->setCorners(radius, side);
    surface_->setGeometry(offscreen());
    auto* motion = new QPropertyAnimation(surface_, "geometry", this);
    motion->setDuration(motionMs(kTransitionMs));
    motion->setEasingCurve(QEasingCurve::OutCubic);
    motion->setStartValue(offscreen());
    motion->setEndValue(target_);
    motion_ = motion;
    motion->start(QAbstractAnimation::DeleteWhenStopped);
}

void ModalRoute::placeSheet() {
    if (!placeSheet_ || closing_) return;
    target_ = placeSheet_(rect());
    if (motion_) motion_->setEndValue(target_);
    else surface_->setGeometry(target_);
}

QRect ModalRoute::offscreen() const {
    QRect r = target_;
    switch (side_.value_or(Side::right)) {
    case Side::right: r.moveLeft(width()); break;
    case Side::left: r.moveRight(-1); break;
    case Side::top: r.moveBottom(-1); break;
    case Side::bottom: r.moveTop(height()); break;
    }
    return r;
}

void ModalRoute::placeSurface() {
    if (!centred_) return;
    QSize size = surface_->sizeHint().boundedTo(this->size());
    surface_->setGeometry(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
}

void ModalRoute::close(QVariant result) {
    if (closing_) return;
    closing_ = true;
    auto finish = [this, result] {
        // The keys go back to where they were before the route opened, as after a dialog, when
        // the route had them (or no one has them now).
        QWidget* focused = window()->focusWidget();
        const bool hadKeys = !focused || focused == this || isAncestorOf(focused);
        hide();
        if (hadKeys && focusBefore_ && focusBefore_->isVisible()) focusBefore_->setFocus(Qt::OtherFocusReason);
        Q_EMIT finished(result);
        deleteLater();
    };
    if (!side_) {
        finish();
        return;
    }
    auto* motion = new QPropertyAnimation(surface_, "geometry", this);
    motion->setDuration(motionMs(kTransitionMs));
    motion->setEasingCurve(QEasingCurve::OutCubic);
    motion->setStartValue(surface_->geometry());
    motion->setEndValue(offscreen());
    connect(motion, &QPropertyAnimation::finished, this, finish);
    motion->start(QAbstractAnimation::DeleteWhenStopped);
}

bool ModalRoute::eventFilter(QObject* watched, QEvent* event) {
    if (watched == surface_ && event->type() == QEvent::LayoutRequest && centred_) {
        QMetaObject::invokeMethod(
            this, [this] { placeSurface(); }, Qt::QueuedConnection);
    }
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        placeSurface();
        // A sheet placed for the window's old size would stand past its new edge.
        placeSheet();
    }
    return QWidget::eventFilter(watched, event);
}

void ModalRoute::paintEvent(QPaintEvent*) {
    if (barrier_.alpha() == 0) return;
    QPainter p(this);
    p.fillRect(rect(), barrier_);
}

void ModalRoute::mousePressEvent(QMouseEvent* event) {
    if (!surface_->geometry().contains(event->position().toPoint()) && dismissible_) close();
    event->accept();
}

void ModalRoute::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && dismissible_) close();
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !(event->modifiers() & ~Qt::KeypadModifier) && !closing_) {
        for (auto* button : surface_->findChildren<QAbstractButton*>()) {
            if (!button->property(kModalDefault).toBool() || !button->isVisible()) continue;
            if (auto* custom = qobject_cast<CustomButton*>(button)) custom->activate();
            else if (button->isEnabled()) button->click();
            break;
        }
    }
    event->accept();
}

void setModalDefault(QAbstractButton* button) {
    if (button) button->setProperty(kModalDefault, true);
}

ModalRoute* openDialog(QWidget* context, QWidget* child, const DialogOptions& options) {
    return new ModalRoute(windowOf(context), child, options.barrierColor.value_or(ModalRoute::kDialogBarrier),
                          options.backgroundColor.value_or(Qt::white), options.barrierDismissible);
}

ModalRoute* openSheet(QWidget* context, const std::function<QWidget*()>& builder, const SheetOptions& options) {
    QWidget* window = windowOf(context);
    QWidget* content = builder();
    auto* route = new ModalRoute(window, content, options.isFirstLayer ? ModalRoute::kSheetBarrier : QColor(Qt::transparent),
                                 options.backgroundColor, options.barrierDismissible);
    const QSize hint = content->sizeHint();
    auto place = [options, hint](const QRect& window) {
        const QRect area = window.marginsRemoved(options.padding);
        const bool vertical = options.side == Side::left || options.side == Side::right;
        QSize size(options.width.value_or(vertical ? hint.width() : area.width()),
                   options.height.value_or(vertical ? area.height() : hint.height()));
        size = size.boundedTo(area.size());
        Qt::Alignment align = options.alignment.value_or([&] {
            switch (options.side) {
            case Side::left: return Qt::AlignLeft | Qt::AlignVCenter;
            case Side::top: return Qt::AlignTop | Qt::AlignHCenter;
            case Side::bottom: return Qt::AlignBottom | Qt::AlignHCenter;
            case Side::right: break;
            }
            return Qt::AlignRight | Qt::AlignVCenter;
        }());
        int x = area.left() + (area.width() - size.width()) / 2;
        int y = area.top() + (area.height() - size.height()) / 2;
        if (align & Qt::AlignLeft) x = area.left();
        if (align & Qt::AlignRight) x = area.right() + 1 - size.width();
        if (align & Qt::AlignTop) y = area.top();
        if (align & Qt::AlignBottom) y = area.bottom() + 1 - size.height();
        return QRect(QPoint(x, y), size);
    };
    route->setSheet(options.side, options.radius, std::move(place));
    return route;
}

QCoro::Task<QVariant> routeResult(QPointer<ModalRoute> route) {
    if (!route) co_return QVariant();
    auto result = std::make_shared<async::Completer<QVariant>>();
    QObject::connect(route, &ModalRoute::finished, route, [result](const QVariant& v) { result->complete(v); });
    QObject::connect(route, &QObject::destroyed, [result] { result->complete(QVariant()); });
    auto waiting = result->wait();
    const QVariant value = co_await waiting;
    co_return value;
}

void closeModal(QWidget* inside, QVariant result) {
    if (auto* route = ModalRoute::of(inside)) route->close(std::move(result));
}

}  // namespace tovix
