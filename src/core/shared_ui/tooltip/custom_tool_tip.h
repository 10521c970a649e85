#pragma once

// The app's hover tooltip (a grey speech bubble with an arrow) and the static hint box.

#include <QFrame>
#include <QMargins>
#include <QPainterPath>
#include <QPointer>
#include <QRectF>

#include <optional>

class QLabel;
class QTimer;

namespace tovix {

// The bubble's outline: a rounded body with a small arrow. The arrow points down from the
// bottom edge (the bubble above its target) or up from the top edge when `preferBelow`.
struct TooltipShapeBorder {
    double arrowWidth = 10;
    double arrowHeight = 10;
    double arrowArc = 0.5;  // 0 a sharp tip, 1 a flat one
    double radius = 16;
    bool preferBelow = false;

    // Room kept for the arrow: 10 at the bottom.
    QMargins insets() const { return QMargins(0, 0, 0, int(arrowHeight)); }
    QPainterPath outerPath(const QRectF& rect) const;
};

// The shown bubble: white centred text on grey, at least 51 high.
class TooltipBubble : public QWidget {
    Q_OBJECT
public:
    TooltipBubble(const QString& message, bool preferBelow, QWidget* parent);
    QString message() const;
    bool preferBelow() const { return shape_.preferBelow; }
    // Where the body (without the arrow's room) lies inside the widget.
    QRect bodyRect() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    TooltipShapeBorder shape_;
    QLabel* text_ = nullptr;
};

// Decorates `child` with a bubble shown while the pointer rests on it: below the child when
// `preferBelow`, else above; `verticalOffset` is the distance from the child's centre line to
// the bubble (38 below, 24 above unless given).
class CustomToolTip : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRestMs = 300;

    CustomToolTip(QWidget* child, QString message, bool preferBelow = false,
                  std::optional<double> verticalOffset = std::nullopt, QWidget* parent = nullptr);
    ~CustomToolTip() override;

    QWidget* child() const { return child_; }
    QString message() const { return message_; }
    void setMessage(const QString& message);
    double verticalOffset() const;
    // The bubble while it is shown, in the window's coordinates.
    TooltipBubble* bubble() const { return bubble_; }
    void showBubble();
    void hideBubble();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    QWidget* child_;
    QString message_;
    bool preferBelow_;
    std::optional<double> verticalOffset_;
    QPointer<TooltipBubble> bubble_;
    QTimer* rest_ = nullptr;
};

// A static hint: a question mark, a title and a text on a light grey box.
class TipWidget : public QFrame {
    Q_OBJECT
public:
    TipWidget(const QString& title, const QString& text, QWidget* parent = nullptr);
};

}  // namespace tovix
