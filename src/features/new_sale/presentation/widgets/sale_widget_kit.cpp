#include "features/new_sale/presentation/widgets/sale_widget_kit.h"

#include "core/shared_ui/styles/app_icons.h"

#include <QVBoxLayout>

namespace tovix::new_sale {

ShortCutBadge::ShortCutBadge(const QString& key, QWidget* parent) : QLabel(key, parent) {
    setObjectName(QStringLiteral("shortcut_badge"));
    setAlignment(Qt::AlignCenter);
    setMinimumWidth(24);
    setFixedHeight(24);
    setStyleSheet(QStringLiteral("#shortcut_badge{background:white;border:1px solid #CFCFCF;border-bottom-width:2px;border-radius:6px;"
                                 "color:#6F6F6F;font-size:12px;padding:0 6px;}"));
}

EmptyCart::EmptyCart(const QString& title, const QString& hint, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("empty_cart"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 48, 0, 48);
    column->setSpacing(8);
    auto* icon = new QLabel(this);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(AppIcons::cart().pixmap());
    auto* t = new QLabel(title, this);
    t->setAlignment(Qt::AlignCenter);
    t->setStyleSheet(QStringLiteral("font-size:18px;font-weight:600;color:#161616;"));
    auto* h = new QLabel(hint, this);
    h->setAlignment(Qt::AlignCenter);
    h->setWordWrap(true);
    h->setStyleSheet(QStringLiteral("font-size:14px;color:#9E9E9E;"));
    column->addWidget(icon);
    column->addWidget(t);
    column->addWidget(h);
}

QLabel* sectionTitle(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("font-size:18px;font-weight:600;color:#161616;"));
    return l;
}

}  // namespace tovix::new_sale
