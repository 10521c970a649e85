#pragma once

// What of a red ground under a window shows through one of its widgets where the pages are
// drawn by a scaled graphics view: a widget's edges fall between pixels there, and a pixel that
// nothing above covers wholly lets the ground through.

#include <QColor>
#include <QGraphicsProxyWidget>
#include <QGraphicsView>
#include <QImage>
#include <QString>
#include <QWidget>

namespace tovix::test {

struct GroundThrough {
    int pixels = 0;
    QString first;  // "x,y #rrggbb" of the first such pixel
};

// Reddish pixels inside `widget` (of a window drawn in `view`'s scene) on the view's picture,
// leaving out the widget's own outer edges, which blend with what lies beside them, and the
// squares of its rounded corners of `cornerRadius`, which show the ground by design.
inline GroundThrough redThrough(QGraphicsView* view, QWidget* widget, int cornerRadius = 0) {
    GroundThrough found;
    QGraphicsProxyWidget* proxy = widget->window()->graphicsProxyWidget();
    if (!proxy) return found;
    const QImage shot = view->viewport()->grab().toImage();
    const QRectF inWindow(widget->mapTo(widget->window(), QPoint(0, 0)), QSizeF(widget->size()));
    const QRect inside = view->mapFromScene(proxy->mapRectToScene(inWindow)).boundingRect().adjusted(2, 2, -2, -2).intersected(shot.rect());
    const int corner = widget->width() > 0 ? int(cornerRadius * double(inside.width()) / widget->width()) + 3 : 0;
    const auto inCorner = [&](int x, int y) {
        return cornerRadius > 0 && (x < inside.left() + corner || x > inside.right() - corner) && (y < inside.top() + corner || y > inside.bottom() - corner);
    };
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (inCorner(x, y)) continue;
            const QColor c = shot.pixelColor(x, y);
            if (c.red() - c.green() <= 4) continue;
            if (found.pixels++ == 0) found.first = QStringLiteral("%1,%2 %3").arg(x).arg(y).arg(c.name());
        }
    }
    return found;
}

}  // namespace tovix::test
