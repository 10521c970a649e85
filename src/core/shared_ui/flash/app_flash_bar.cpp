#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/shared_ui/motion.h"

#include "core/shared_ui/styles/app_icons.h"

#include <QGraphicsDropShadowEffect>
#include <QGraphicsProxyWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace tovix {

QString toString(FlashBarType type) {
    switch (type) {
    case FlashBarType::success:
        return QStringLiteral("FlashBarType.success");
    case FlashBarType::error:
        return QStringLiteral("FlashBarType.error");
    case FlashBarType::warning:
        return QStringLiteral("FlashBarType.warning");
    case FlashBarType::info:
        return QStringLiteral("FlashBarType.info");
    }
    return {};
}

AppFlashBar* AppFlashBar::show(QWidget* context, const QString& message, FlashBarType type, int width) {
    QWidget* top = context ? context->window() : nullptr;
    if (!top) return nullptr;
    auto* bar = new AppFlashBar(top, message, type, width);
    bar->QFrame::show();
    bar->raise();
    return bar;
}

AppFlashBar::AppFlashBar(QWidget* window, QString message, FlashBarType type, int width)
    : QFrame(window), message_(std::move(message)), type_(type) {
    setObjectName(QStringLiteral("appFlashBar"));
    setStyleSheet(QStringLiteral("#appFlashBar { background: white; border-radius: 24px; }"
                                 "#flashMessage { font-size: 16px; font-weight: 600; color: #333333; }"));
    // A window drawn scaled lies in a graphics scene, where an effect on a child of a dialog
    // leaves the bar undrawn: there it goes without its shadow.
    if (!window->graphicsProxyWidget()) {
        auto* shadow = new QGraphicsDropShadowEffect(this);
        shadow->setBlurRadius(32);
        shadow->setOffset(0, 4);
        shadow->setColor(QColor(0, 0, 0, 40));
        setGraphicsEffect(shadow);
    }
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(24, 24, 24, 24);
    row->setSpacing(16);
    // error shows no icon; warning the delete icon in its own colours.
    QLabel* icon = nullptr;
    if (type == FlashBarType::success) {
        icon = new QLabel(this);
        icon->setPixmap(AppIcons::checkCircle(QColor(0x4A, 0xDE, 0x80), 24).pixmap(QSizeF(24, 24), devicePixelRatioF()));
    } else if (type == FlashBarType::warning) {
        icon = new QLabel(this);
        icon->setPixmap(AppIcons::deleteIcon().pixmap(QSizeF(24, 24), devicePixelRatioF()));
    } else if (type == FlashBarType::info) {
        icon = new QLabel(QStringLiteral("i"), this);
        icon->setStyleSheet(QStringLiteral("color: white; background: #1F78FF; border-radius: 12px; font-size: 20px; font-weight: 700;"));
        icon->setFixedSize(24, 24);
        icon->setAlignment(Qt::AlignCenter);
    }
    if (icon) {
        icon->setObjectName(QStringLiteral("flashIcon"));
        row->addWidget(icon);
    }
    auto* text = new QLabel(message_, this);
    text->setObjectName(QStringLiteral("flashMessage"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    row->addWidget(text, 1);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("flashClose"));
    close->setIcon(AppIcons::close().icon());
    close->setAutoRaise(true);
    close->setCursor(Qt::PointingHandCursor);
    row->addWidget(close);
    connect(close, &QToolButton::clicked, this, &AppFlashBar::dismiss);
    // A message that goes by itself takes no click from what it covers, on its cross neither (the
    // cross may lie over a toolbar's button): such a click closes it and goes on. A message kept
    // on is closed by its cross alone.
    close->setAttribute(Qt::WA_TransparentForMouseEvents);

    setFixedWidth(width);
    adjustSize();
    // A wrapped message of several lines is as tall as its lines at this width (the size hint
    // guesses a wrapped label's height at another width).
    if (layout()->hasHeightForWidth()) resize(width, std::max(height(), layout()->totalHeightForWidth(width)));
    const QPoint end((window->width() - width) / 2, kTopMargin);
    awayPos_ = QPoint(end.x(), -height());
    auto* slide = new QPropertyAnimation(this, "pos", this);
    slide->setDuration(motionMs(500));
    slide->setEasingCurve(QEasingCurve::OutCubic);
    slide->setStartValue(awayPos_);
    slide->setEndValue(end);
    move(end);
    slide->start(QAbstractAnimation::DeleteWhenStopped);
    autoHide_ = new QTimer(this);
    autoHide_->setSingleShot(true);
    connect(autoHide_, &QTimer::timeout, this, &AppFlashBar::dismiss);
    autoHide_->start(kAutoHideMs);
}

void AppFlashBar::keepOn() {
    autoHide_->stop();
    if (auto* close = findChild<QToolButton*>(QStringLiteral("flashClose"))) close->setAttribute(Qt::WA_TransparentForMouseEvents, false);
}

bool AppFlashBar::isKeptOn() const { return !autoHide_->isActive() && !dismissing_; }

void AppFlashBar::dismiss() {
    if (dismissing_) return;
    dismissing_ = true;
    // On its way out it takes no click: one meant for what it still covers reaches it (a press
    // already on the message is passed on as it is released).
    if (!pressed_) setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* out = new QPropertyAnimation(this, "pos", this);
    out->setDuration(motionMs(200));
    out->setEasingCurve(QEasingCurve::InCubic);
    out->setStartValue(pos());
    out->setEndValue(awayPos_);
    connect(out, &QPropertyAnimation::finished, this, [this] {
        hide();
        deleteLater();
    });
    out->start(QAbstractAnimation::DeleteWhenStopped);
}

void AppFlashBar::mousePressEvent(QMouseEvent* e) {
    pressed_ = true;
    pressAt_ = e->globalPosition().toPoint();
    restPos_ = pos();
    e->accept();
}

void AppFlashBar::mouseMoveEvent(QMouseEvent* e) {
    if (!pressed_ || dismissing_) return;
    const QPoint d = e->globalPosition().toPoint() - pressAt_;
    // The card follows the finger along the stronger direction.
    if (std::abs(d.x()) >= std::abs(d.y())) {
        move(restPos_.x() + d.x(), restPos_.y());
    } else {
        move(restPos_.x(), restPos_.y() + d.y());
    }
}

void AppFlashBar::mouseReleaseEvent(QMouseEvent* e) {
    if (!pressed_) return;
    pressed_ = false;
    const QPoint d = e->globalPosition().toPoint() - pressAt_;
    if (std::max(std::abs(d.x()), std::abs(d.y())) >= kSwipeDistance) {
        dismiss();
        return;
    }
    if (!dismissing_) move(restPos_);
    // A click (a press that hardly moved) that lands on the message is meant for what it covers
    // (a toolbar's button): the message gives way and the click goes on, so no first click is
    // lost, also when the message began to go meanwhile. A short drag only puts it back.
    constexpr int kClickJitter = 4;
    if (d.manhattanLength() <= kClickJitter) passClickOn(e->globalPosition().toPoint(), e->button());
}

void AppFlashBar::passClickOn(const QPoint& global, Qt::MouseButton button) {
    QWidget* host = parentWidget();
    if (!host) return;
    hide();
    const QPoint inHost = host->mapFromGlobal(global);
    QPointer<QWidget> target = host->childAt(inHost);
    dismissing_ = true;
    deleteLater();
    if (!target) return;
    const QPointF local = target->mapFromGlobal(QPointF(global));
    // The window hands the focus to what a press lands on before the press itself: a field under
    // the message takes the keys as it would from a click of its own.
    if (button == Qt::LeftButton) {
        for (QWidget* w = target; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
            if (w->isEnabled() && (w->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus) {
                w->setFocus(Qt::MouseFocusReason);
                break;
            }
        }
    }
    if (!target) return;
    QMouseEvent press(QEvent::MouseButtonPress, local, QPointF(global), button, button, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    if (!target) return;
    QMouseEvent release(QEvent::MouseButtonRelease, local, QPointF(global), button, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &release);
}

}  // namespace tovix
