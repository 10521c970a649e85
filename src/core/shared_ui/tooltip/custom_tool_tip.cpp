#include "core/shared_ui/tooltip/custom_tool_tip.h"

#include "core/shared_ui/styles/app_icons.h"

#include <QEnterEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace tovix {

QPainterPath TooltipShapeBorder::outerPath(const QRectF& rect) const {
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
    setAttribute(Qt::WA_TransparentForMouseEvents);
    shape_.preferBelow = preferBelow;
    auto* column = new QVBoxLayout(this);
    const int top = preferBelow ? kPeakRoom : 0;
    column->setContentsMargins(16, 16 + top, 16, 16 + int(shape_.arrowHeight));
    text_ = new QLabel(message, this);
    text_->setObjectName(QStringLiteral("tooltipText"));
    text_->setAlignment(Qt::AlignCenter);
    text_->setStyleSheet(QStringLiteral("color: white; font-size: 16px; background: transparent;"));
    column->addWidget(text_);
    setMinimumHeight(51 + int(shape_.arrowHeight) + top);
    adjustSize();
}

QString TooltipBubble::message() const { return text_->text(); }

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
    if (bubble_) delete bubble_.data();
}

void CustomToolTip::setMessage(const QString& message) {
    message_ = message;
    if (bubble_) {
        hideBubble();
        showBubble();
    }
}

double CustomToolTip::verticalOffset() const {
    if (verticalOffset_) return *verticalOffset_;
    return preferBelow_ ? 38 : 24;
}

void CustomToolTip::showBubble() {
    QWidget* top = window();
    if (!top || message_.isEmpty()) return;
    const QPoint centre = mapTo(top, QPoint(width() / 2, height() / 2));
    // The body's edge sits `offset` from the centre line; the arrow reaches back towards it.
    // Without room on the preferred side the bubble goes to the other one.
    auto place = [&](bool below) {
        if (bubble_) delete bubble_.data();
        bubble_ = new TooltipBubble(message_, below, top);
        bubble_->adjustSize();
        const int offset = int(verticalOffset_ ? *verticalOffset_ : (below ? 38 : 24));
        int x = centre.x() - bubble_->width() / 2;
        x = std::clamp(x, 0, std::max(0, top->width() - bubble_->width()));
        const int y = below ? centre.y() + offset - bubble_->bodyRect().top()
                            : centre.y() - offset - bubble_->bodyRect().bottom() - 1;
        bubble_->move(x, y);
        return below ? y + bubble_->height() <= top->height() : y >= 0;
    };
    if (!place(preferBelow_)) {
        if (!place(!preferBelow_)) place(preferBelow_);
    }
    bubble_->show();
    bubble_->raise();
}

void CustomToolTip::hideBubble() {
    rest_->stop();
    if (bubble_) bubble_->deleteLater();
    bubble_ = nullptr;
}

bool CustomToolTip::eventFilter(QObject* watched, QEvent* event) {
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
    body->setWordWrap(true);
    column->addWidget(body);
}

}  // namespace tovix
