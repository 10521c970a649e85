#include "core/shared_ui/flash/app_flash_bar.h"

#include "core/shared_ui/styles/app_icons.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QTimer>
#include <QToolButton>

namespace tovix {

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
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(32);
    shadow->setOffset(0, 4);
    shadow->setColor(QColor(0, 0, 0, 40));
    setGraphicsEffect(shadow);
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

    setFixedWidth(width);
    adjustSize();
    const int left = (window->width() - width) / 2;
    const QPoint end(left, kTopMargin);
    auto* slide = new QPropertyAnimation(this, "pos", this);
    slide->setDuration(500);
    slide->setEasingCurve(QEasingCurve::OutCubic);
    slide->setStartValue(QPoint(left, -height()));
    slide->setEndValue(end);
    move(end);
    slide->start(QAbstractAnimation::DeleteWhenStopped);
    QTimer::singleShot(kAutoHideMs, this, &AppFlashBar::dismiss);
}

void AppFlashBar::dismiss() {
    hide();
    deleteLater();
}

}  // namespace tovix
