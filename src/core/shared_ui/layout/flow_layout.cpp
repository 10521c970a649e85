#include "core/shared_ui/layout/flow_layout.h"

#include <QWidget>

namespace tovix {

FlowLayout::FlowLayout(int hSpacing, int vSpacing, QWidget* parent)
    : QLayout(parent), hSpacing_(hSpacing), vSpacing_(vSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    while (auto* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size()) return nullptr;
    return items_.takeAt(index);
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

QSize FlowLayout::sizeHint() const {
    int w = 0;
    int h = 0;
    for (auto* item : items_) {
        if (item->widget() && item->widget()->isHidden()) continue;
        const QSize s = item->sizeHint();
        w += s.width() + (w > 0 ? hSpacing_ : 0);
        h = std::max(h, s.height());
    }
    const auto m = contentsMargins();
    return QSize(w + m.left() + m.right(), h + m.top() + m.bottom());
}

QSize FlowLayout::minimumSize() const {
    QSize size;
    for (auto* item : items_) size = size.expandedTo(item->minimumSize());
    const auto m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

int FlowLayout::arrange(const QRect& rect, bool apply) const {
    const auto m = contentsMargins();
    const QRect area = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    for (auto* item : items_) {
        if (item->widget() && item->widget()->isHidden()) continue;
        QSize s = item->sizeHint();
        s.setWidth(std::min(s.width(), std::max(0, area.width())));
        if (x > area.x() && x + s.width() > area.right() + 1) {
            x = area.x();
            y += lineHeight + vSpacing_;
            lineHeight = 0;
        }
        if (apply) item->setGeometry(QRect(QPoint(x, y), s));
        x += s.width() + hSpacing_;
        lineHeight = std::max(lineHeight, s.height());
    }
    return y + lineHeight - rect.y() + m.bottom();
}

}  // namespace tovix
