#pragma once

// Decorations, dots, painters, settings rows and the small badges pages are assembled from.

#include <QColor>
#include <QFrame>
#include <QList>
#include <QPainterPath>
#include <QSizeF>
#include <QWidget>

class QLabel;
class QPainter;

namespace tovix {

class AppIcon;

// Dashes along the top edge (y = 0), stroke 2: from x to x + dash for x = 0, dash + gap, ...
// while x is below the width; the last dash may run past it.
struct DashedLinePainter {
    double dashLength = 8;
    double gap = 6;
    QColor color{0xEA, 0xEA, 0xEA};

    // The start of every dash drawn across `width`.
    QList<double> dashStarts(double width) const;
    void paint(QPainter& painter, const QSizeF& size) const;
};

// A filled price-tag silhouette with a round hole, scaled to the box.
struct IconTagPainter {
    QColor color{0xEB, 0x57, 0x57};

    QPainterPath path(const QSizeF& size) const;
    void paint(QPainter& painter, const QSizeF& size) const;
};

// A dashed rounded border (8 on, 8 off, corners 16) around the child.
class DashedBorder : public QWidget {
    Q_OBJECT
public:
    explicit DashedBorder(QWidget* child, QWidget* parent = nullptr);
    // Another colour or other dashes and gaps, in pixels.
    void setLook(QColor color, double dash, double gap);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor color_{0xCF, 0xCF, 0xCF};
    double dash_ = 8;
    double gap_ = 8;
};

// A horizontal dashed line (dash 8, gap 6, 0xCFCFCF); as wide as it is laid out unless fixed.
class DottedLine : public QWidget {
    Q_OBJECT
public:
    explicit DottedLine(int width = -1, QWidget* parent = nullptr);
    const DashedLinePainter& painter() const { return look(); }
    // Draws the line `width` wide with its top at `topLeft`, as the widget draws itself: painted
    // rows (a list's delegate) separate their rows with it.
    static void paint(QPainter& p, const QPointF& topLeft, double width);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    static const DashedLinePainter& look();
};

// A filled circle: the status dot.
class Circle : public QWidget {
    Q_OBJECT
public:
    explicit Circle(QColor color, int diameter = 16, QWidget* parent = nullptr);
    QColor color() const { return color_; }
    void setColor(QColor color);
    // Draws the dot filling `box`, as the widget draws itself: painted rows draw their dots with it.
    static void paint(QPainter& p, const QRectF& box, const QColor& color);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor color_;
};

// A 16-pixel red price tag, drawn by IconTagPainter.
class TagIcon : public QWidget {
    Q_OBJECT
public:
    explicit TagIcon(QColor color = QColor(0xEB, 0x57, 0x57), int side = 16, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    IconTagPainter painter_;
};

// A settings section: the title (24-point) in a 196-wide column, the content in a 672-wide
// one, 32 apart.
class SettingsSectionRow : public QWidget {
    Q_OBJECT
public:
    SettingsSectionRow(const QString& title, QWidget* content, QWidget* parent = nullptr);
    QLabel* title() const { return title_; }

private:
    QLabel* title_ = nullptr;
};

// A full-width bar, 2 high, 0xEAEAEA.
class SettingsDivider : public QFrame {
    Q_OBJECT
public:
    explicit SettingsDivider(QWidget* parent = nullptr);
};

// Marks payments made through the payment service: its full logo on a small white tile.
class TovixPayBadge : public QWidget {
    Q_OBJECT
public:
    explicit TovixPayBadge(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

// A light grey tile, 208 wide: the title (cut with an ellipsis) and an optional tooltip part,
// the value under it in its colour, the icon at the end.
class PaymentDetails : public QFrame {
    Q_OBJECT
public:
    PaymentDetails(const QString& title, const QString& value, QWidget* parent = nullptr);
    // Defaults: value colour 0x4993DD, the cash icon, no tooltip part.
    PaymentDetails(const QString& title, const QString& value, QColor valueColor, const AppIcon& icon,
                   QWidget* tooltip = nullptr, QWidget* parent = nullptr);
    // The whole title; drawn cut with an ellipsis where the tile has less room.
    QLabel* titleLabel() const { return title_; }
    QLabel* valueLabel() const { return value_; }

private:
    QLabel* title_ = nullptr;
    QLabel* value_ = nullptr;
};

}  // namespace tovix
