/*
 * Builds a label styled as a key cap, its look fixed at construction by one style sheet.
 */
#include "features/payment/presentation/short_cut_container_widget.h"

namespace tovix::payment {

ShortCutContainerWidget::ShortCutContainerWidget(const QString& key, std::optional<QColor> frame, std::optional<QColor> text, QWidget* parent)
    : QLabel(key, parent) {
    setObjectName(QStringLiteral("shortCutKey"));
    setAlignment(Qt::AlignCenter);
    setMinimumWidth(24);
    setFixedHeight(24);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const QColor border = frame.value_or(QColor(0xCF, 0xCF, 0xCF));
    const QColor ink = text.value_or(QColor(0x6F, 0x6F, 0x6F));
    // The selector matches the object name set above, so the two must change together; HexRgb
    // leaves out the alpha of a colour passed in.
    setStyleSheet(QStringLiteral("#shortCutKey{background:transparent;border:1px solid %1;border-bottom-width:2px;border-radius:6px;"
                                 "color:%2;font-size:12px;font-weight:600;padding:0 5px;}")
                      .arg(border.name(QColor::HexRgb), ink.name(QColor::HexRgb)));
}

}  // namespace tovix::payment
