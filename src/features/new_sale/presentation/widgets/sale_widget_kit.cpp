/*
 * Builds a heading label whose look is set by its own style sheet.
 */
#include "features/new_sale/presentation/widgets/sale_widget_kit.h"

#include "core/shared_ui/styles/app_icons.h"

#include <QVBoxLayout>

namespace tovix::new_sale {

QLabel* sectionTitle(const QString& text, QWidget* parent) {
    // A non-null parent deletes the label; otherwise the caller owns it.
    auto* l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("font-size:18px;font-weight:600;color:#161616;"));
    return l;
}

}  // namespace tovix::new_sale
