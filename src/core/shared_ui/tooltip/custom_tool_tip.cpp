/*
 * Draws tooltip bubbles and decides when they appear and go. One shared function builds a bubble
 * as a child of the anchor's window, chooses the side and keeps it inside the window's width. It
 * serves both a wrapper widget with its own rest timer and an application-wide event filter that
 * answers Qt's tooltip events for widgets and item views. Both hold their bubble in a QPointer, so
 * one destroyed along with its window reads as null. A fixed hint panel at the end works without
 * any of this.
 */
#include "core/shared_ui/tooltip/custom_tool_tip.h"

#include "core/shared_ui/styles/app_icons.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEnterEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace tovix {

QPainterPath TooltipShapeBorder::outerPath(const QRectF& rect) const {
    // The strip of arrowHeight at the bottom is left out of the body for either direction, even
    // when the arrow sits on top.
    const QRectF body(rect.left(), rect.top(), rect.width(), std::max(0.0, rect.height() - arrowHeight));
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addRoundedRect(body, radius, radius);
    const double cx = body.center().x();
    const double w = arrowWidth;
    const double h = arrowHeight;
    if (preferBelow) {
        // A peak on the top edge whose tip lies half the width right of the centre.
        path.moveTo(cx, body.top());
        path.lineTo(cx + w / 2, body.top() - h / 2);
        path.lineTo(cx + w, body.top());
        path.closeSubpath();
        return path;
    }
    // The sides run the share r of the way to the point, then a curve joins them with its control
    // at the would-be tip, (cx, bottom + h). With arrowArc 0.5, width 20 and height 10 the path
    // goes from cx + 10 to (cx + 5, bottom + 5), curves to (cx - 5, bottom + 5) and ends at cx -
    // 10.
    const double r = 1 - arrowArc;
    QPointF at(cx + w / 2, body.bottom());
    path.moveTo(at);
    at += QPointF(-w / 2 * r, h * r);
    path.lineTo(at);
    const QPointF control = at + QPointF(-w / 2 * (1 - r), h * (1 - r));
    at += QPointF(-w * (1 - r), 0);
    path.quadTo(control, at);
    at += QPointF(-w / 2 * r, -h * r);
    path.lineTo(at);
    path.closeSubpath();
    return path;
}

namespace {
// The up arrow of a bubble below its target rises above the body: keep room for it.
constexpr int kPeakRoom = 5;
}  // namespace

TooltipBubble::TooltipBubble(const QString& message, bool preferBelow, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("tooltipBubble"));
    // Without this a bubble under the pointer would take the mouse from its anchor, whose leave
    // event hides the bubble.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    shape_.preferBelow = preferBelow;
    auto* column = new QVBoxLayout(this);
    const int top = preferBelow ? kPeakRoom : 0;
    // The lower margin includes arrowHeight in both directions, to match the strip that
    // outerPath() leaves free.
    column->setContentsMargins(16, 16 + top, 16, 16 + int(shape_.arrowHeight));
    text_ = new QLabel(message, this);
    text_->setObjectName(QStringLiteral("tooltipText"));
    text_->setAlignment(Qt::AlignCenter);
    text_->setStyleSheet(QStringLiteral("color: white; font-size: 16px; background: transparent;"));
    column->addWidget(text_);
    // A long text wraps inside the window rather than running past it.
    const int room = (parent ? parent->width() : 800) - 32 - 32;
    // 32 pixels go to the text's own margins and 32 to the window: a parent 800 wide leaves 736
    // for the text. The fixed width gives the wrapped label a definite width from which its height
    // follows.
    if (room > 0 && text_->sizeHint().width() > room) {
        text_->setWordWrap(true);
        text_->setFixedWidth(room);
    }
    // Arrow strip and peak room are added on top, so the body itself is at least 51 high in both
    // directions.
    setMinimumHeight(51 + int(shape_.arrowHeight) + top);
    adjustSize();
}

QString TooltipBubble::message() const { return text_->text(); }

// Must describe the same body that outerPath() draws, since the placement measures its offsets
// from this rectangle.
QRect TooltipBubble::bodyRect() const {
    const int top = shape_.preferBelow ? kPeakRoom : 0;
    return QRect(0, top, width(), height() - top - int(shape_.arrowHeight));
}

void TooltipBubble::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xBD, 0xBD, 0xBD));
    const int top = shape_.preferBelow ? kPeakRoom : 0;
    // The peak rises half of arrowHeight above this rectangle, so the 5 pixels of room suffice up
    // to an arrowHeight of 10.
    p.drawPath(shape_.outerPath(QRectF(0, top, width(), height() - top)));
}

CustomToolTip::CustomToolTip(QWidget* child, QString message, bool preferBelow, std::optional<double> verticalOffset,
                             QWidget* parent)
    : QWidget(parent), child_(child), message_(std::move(message)), preferBelow_(preferBelow),
      verticalOffset_(verticalOffset) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child_) {
        child_->setParent(this);
        layout->addWidget(child_);
        child_->installEventFilter(this);
    }
    setAttribute(Qt::WA_Hover);
    rest_ = new QTimer(this);
    rest_->setSingleShot(true);
    rest_->setInterval(kRestMs);
    connect(rest_, &QTimer::timeout, this, &CustomToolTip::showBubble);
}

CustomToolTip::~CustomToolTip() {
    // The bubble is a child of the window and not of this widget, so it would otherwise stay
    // behind.
    if (bubble_) delete bubble_.data();
}

void CustomToolTip::setMessage(const QString& message) {
    message_ = message;
    // A visible bubble is rebuilt because its size and side depend on the text; an empty message
    // just removes it. Without a bubble the text waits for the next showing.
    if (bubble_) {
        hideBubble();
        showBubble();
    }
}

double CustomToolTip::verticalOffset() const {
    if (verticalOffset_) return *verticalOffset_;
    // showBubble() repeats these two defaults, so change them together.
    return preferBelow_ ? 38 : 24;
}

// Replaces the bubble that the reference holds. With a null anchor or an empty message the old one
// is removed and none is created.
void placeTooltipBubble(QPointer<TooltipBubble>& bubble, QWidget* anchor, const QRect& area, const QString& message, bool preferBelow,
                        double offsetAbove, double offsetBelow) {
    if (bubble) delete bubble.data();
    QWidget* top = anchor ? anchor->window() : nullptr;
    if (!top || message.isEmpty()) return;
    // Converted to window coordinates, because the bubble is placed as a child of the window.
    const QPoint centre = anchor->mapTo(top, QPoint(area.left() + area.width() / 2, area.top() + area.height() / 2));
    // The body's edge sits the side's offset from the centre line; the arrow reaches back towards
    // it. Without room on the preferred side the bubble goes to the other one.
    auto place = [&](bool below) {
        if (bubble) delete bubble.data();
        bubble = new TooltipBubble(message, below, top);
        bubble->adjustSize();
        int x = centre.x() - bubble->width() / 2;
        // The inner max keeps the upper bound from falling below 0 when the bubble is wider than
        // the window; it then starts at the left edge.
        x = std::clamp(x, 0, std::max(0, top->width() - bubble->width()));
        // With the centre at y = 100, an offset of 38 below puts the body's top at 138, the widget
        // itself starting 5 higher for the peak. An offset of 24 above ends the body at 76; the
        // extra 1 is there because QRect::bottom() is the last row inside.
        const int y = below ? centre.y() + int(offsetBelow) - bubble->bodyRect().top() : centre.y() - int(offsetAbove) - bubble->bodyRect().bottom() - 1;
        bubble->move(x, y);
        // Tests just the window edge on the chosen side.
        return below ? y + bubble->height() <= top->height() : y >= 0;
    };
    if (!place(preferBelow)) {
        // If neither side has room, a third call goes back to the preferred one.
        if (!place(!preferBelow)) place(preferBelow);
    }
    bubble->show();
    bubble->raise();
}

void CustomToolTip::showBubble() {
    const auto offset = [this](bool below) { return verticalOffset_ ? *verticalOffset_ : (below ? 38.0 : 24.0); };
    // Passes the offsets for both sides, since the bubble may end up on the side that was not
    // preferred.
    placeTooltipBubble(bubble_, this, rect(), message_, preferBelow_, offset(false), offset(true));
}

void CustomToolTip::hideBubble() {
    // Also cancels a pending rest, so leaving early shows nothing.
    rest_->stop();
    if (bubble_) bubble_->deleteLater();
    // Cleared at once, although the deletion waits for the event loop, so a following showBubble()
    // starts without an old bubble.
    bubble_ = nullptr;
}

bool CustomToolTip::eventFilter(QObject* watched, QEvent* event) {
    // Pressing or hiding the child ends the tip, but the event still goes on to the child.
    if (watched == child_ && (event->type() == QEvent::Hide || event->type() == QEvent::MouseButtonPress)) hideBubble();
    return QWidget::eventFilter(watched, event);
}

void CustomToolTip::enterEvent(QEnterEvent* e) {
    rest_->start();
    QWidget::enterEvent(e);
}

void CustomToolTip::leaveEvent(QEvent* e) {
    hideBubble();
    QWidget::leaveEvent(e);
}

AppToolTip& AppToolTip::instance() {
    // Held by pointer, so no static destructor runs for it at exit, when the application object
    // may be gone.
    static AppToolTip* tip = new AppToolTip;
    return *tip;
}

void AppToolTip::install() {
    static bool installed = false;
    // A call made before the application object exists leaves the flag unset, so a later call can
    // still install the filter.
    if (installed || !qApp) return;
    installed = true;
    qApp->installEventFilter(&instance());
}

void AppToolTip::showText(QWidget* anchor, const QRect& area, const QString& text) {
    if (text.isEmpty() || !anchor) {
        hideText();
        return;
    }
    // The same tip again (the pointer rested once more) stays as it is.
    if (bubble_ && anchor_ == anchor && area_ == area && bubble_->message() == text) return;
    // The destruction of the former anchor must not hide the tip of the new one.
    disconnect(anchorGone_);
    anchor_ = anchor;
    area_ = area;
    anchorGone_ = connect(anchor, &QObject::destroyed, this, [this] { hideText(); });
    // Moving off a part of the anchor (a cell) hides the tip, so the anchor reports moves.
    if (area != anchor->rect()) anchor->setMouseTracking(true);
    const double half = area.height() / 2.0;
    // Offsets count from the area's centre: for a height of 30 they are 19 above and 33 below,
    // which leaves 4 and 18 pixels between body and area. Above is tried first.
    placeTooltipBubble(bubble_, anchor, area, text, false, half + 4, half + 18);
}

void AppToolTip::hideText() {
    disconnect(anchorGone_);
    anchor_ = nullptr;
    if (bubble_) bubble_->deleteLater();
    bubble_ = nullptr;
}

// Returns true on every path, so the event is consumed and the view does not show a tip of its
// own.
bool AppToolTip::showForView(QAbstractItemView* view, const QPoint& pos) {
    QAbstractItemModel* model = view->model();
    if (!model) {
        hideText();
        return true;
    }
    // A header is an item view too, so it must be caught before the cell lookup; its tips come
    // from headerData().
    if (auto* header = qobject_cast<QHeaderView*>(view)) {
        const int section = header->logicalIndexAt(pos);
        if (section < 0) {
            hideText();
            return true;
        }
        const bool across = header->orientation() == Qt::Horizontal;
        const int at = header->sectionViewportPosition(section);
        // The area spans the section along the header and the whole viewport across it, so moving
        // to the next section hides the tip.
        const QRect area = across ? QRect(at, 0, header->sectionSize(section), header->viewport()->height())
                                  : QRect(0, at, header->viewport()->width(), header->sectionSize(section));
        showText(header->viewport(), area, model->headerData(section, header->orientation(), Qt::ToolTipRole).toString());
        return true;
    }
    const QModelIndex index = view->indexAt(pos);
    if (!index.isValid()) {
        hideText();
        return true;
    }
    // A delegate may offer a tip for part of a cell. If it gives none at this position, the
    // model's tooltip role for the whole cell is used.
    if (const auto* source = dynamic_cast<const ToolTipSource*>(view->itemDelegateForIndex(index))) {
        if (const auto tip = source->toolTipAt(view, index, pos)) {
            showText(view->viewport(), tip->area, tip->text);
            return true;
        }
    }
    showText(view->viewport(), view->visualRect(index), index.data(Qt::ToolTipRole).toString());
    return true;
}

// Sees the events of the whole application, so everything but an answered tooltip request returns
// false and passes on.
bool AppToolTip::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::ToolTip: {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget) return false;
        const QPoint pos = static_cast<QHelpEvent*>(event)->pos();
        // A view's mouse and help events arrive at its viewport, so the view is found as the
        // parent, and pos is already in viewport coordinates.
        if (auto* view = qobject_cast<QAbstractItemView*>(widget->parentWidget()); view && view->viewport() == widget) return showForView(view, pos);
        // Without a tip of its own the widget hands the event to its parent, which comes here next.
        if (widget->toolTip().isEmpty()) return false;
        showText(widget, widget->rect(), widget->toolTip());
        return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::WindowDeactivate:
        // These end the tip whichever object receives them.
        if (bubble_) hideText();
        return false;
    case QEvent::Leave:
    case QEvent::Hide:
        // Other widgets are left and hidden all the time, so just the anchor's own events count
        // here.
        if (bubble_ && watched == anchor_) hideText();
        return false;
    case QEvent::MouseMove:
        // The position is relative to the anchor, as area_ is, so the two can be compared
        // directly.
        if (bubble_ && watched == anchor_ && !area_.contains(static_cast<QMouseEvent*>(event)->position().toPoint())) hideText();
        return false;
    default:
        return false;
    }
}

TipWidget::TipWidget(const QString& title, const QString& text, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("tipWidget"));
    setStyleSheet(QStringLiteral("#tipWidget { background: #F5F5F5; border-radius: 16px; }"
                                 "#tipTitle { color: black; font-size: 16px; background: transparent; }"
                                 "#tipText { color: #6F6F6F; font-size: 14px; background: transparent; }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* icon = new QLabel(this);
    const AppIcon question = AppIcons::question(AppIcons::kBrandBlue, 20);
    icon->setPixmap(question.pixmap(question.size(), devicePixelRatioF()));
    row->addWidget(icon);
    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("tipTitle"));
    row->addWidget(heading, 1);
    column->addLayout(row);
    auto* body = new QLabel(text, this);
    body->setObjectName(QStringLiteral("tipText"));
    // Lets a long text grow downwards instead of widening the panel.
    body->setWordWrap(true);
    column->addWidget(body);
}

}  // namespace tovix
