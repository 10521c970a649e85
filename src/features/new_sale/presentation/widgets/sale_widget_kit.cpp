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

QLabel* sectionTitle(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("font-size:18px;font-weight:600;color:#161616;"));
    return l;
}

}  // namespace tovix::new_sale
