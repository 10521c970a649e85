/*
 * Builds the small widgets that the sale dialogs are put together from, each created under the
 * given parent, styled and returned as a plain pointer. The row from header() is a layout without
 * a parent, so the caller has to add it to one of its own.
 */
#include "features/new_sale/presentation/widgets/sale_dialog_parts.h"

#include "core/shared_ui/buttons/custom_button.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

namespace tovix::new_sale::parts {

QLabel* text(const QString& t, int px, bool bold, const QColor& color, QWidget* parent, Qt::Alignment align) {
    auto* l = new QLabel(t, parent);
    l->setAlignment(align);
    l->setWordWrap(true);
    // name() gives the colour as #RRGGBB, so any transparency in it is lost.
    l->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: %2; color: %3;").arg(px).arg(bold ? 700 : 400).arg(color.name()));
    return l;
}

QLabel* icon(const AppIcon& appIcon, int size, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setPixmap(appIcon.pixmap(QSizeF(size, size), parent ? parent->devicePixelRatioF() : 1.0));
    l->setAlignment(Qt::AlignCenter);
    return l;
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: #EAEAEA; border: none;"));
    return line;
}

QFrame* dashedBox(QWidget* parent) {
    auto* box = new QFrame(parent);
    // The name ties the style to this frame; a bare rule would also reach its children.
    box->setObjectName(QStringLiteral("dashedBox"));
    box->setStyleSheet(QStringLiteral("#dashedBox { border: 1px dashed #BDBDBD; border-radius: 16px; }"));
    return box;
}

QHBoxLayout* header(const QString& title, QWidget* parent, CircularButton** close) {
    auto* row = new QHBoxLayout;
    auto* button = new CircularButton(AppIcons::close(), parent);
    button->setObjectName(QStringLiteral("dialogClose"));
    button->setFixedSize(48, 48);
    row->addWidget(button);
    row->addWidget(text(title, 24, true, kDark, parent), 1);
    // Matches the button's width on the other side, so the title stays centred in the row.
    row->addSpacing(48);
    if (close) *close = button;
    return row;
}

CustomButton* button(const QString& label, const QColor& background, const QColor& textColor, int width, QWidget* parent) {
    auto* b = new CustomButton(label, background, textColor, parent);
    // A width of 0 or less leaves the width to the layout.
    if (width > 0) b->setFixedWidth(width);
    b->setFixedHeight(56);
    return b;
}

}  // namespace tovix::new_sale::parts
