#pragma once

// The app's hover tooltip (a grey speech bubble with an arrow) and the static hint box.

#include <QFrame>
#include <QMargins>
#include <QPainterPath>
#include <QPointer>
#include <QRectF>

#include <optional>

class QAbstractItemView;
class QLabel;
class QModelIndex;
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

// Places a bubble with `message` over `area` of `anchor` (in its coordinates), in the anchor's
// window: its body `offsetAbove` above the area's centre line (`offsetBelow` below it when
// `preferBelow`), on the other side when the preferred one has no room. Any earlier bubble in
// `bubble` goes first.
void placeTooltipBubble(QPointer<TooltipBubble>& bubble, QWidget* anchor, const QRect& area, const QString& message, bool preferBelow,
                        double offsetAbove, double offsetBelow);

// The application's tooltip: every widget's tooltip (`setToolTip`) and every item view's
// (`Qt::ToolTipRole` of its cells and headers) shows as the kit's bubble in place of the system's.
// Installed on the application once, at start-up.
class AppToolTip : public QObject {
    Q_OBJECT
public:
    static AppToolTip& instance();
    static void install();

    // Shows `text` over `area` of `anchor`; an empty text hides the bubble.
    void showText(QWidget* anchor, const QRect& area, const QString& text);
    void hideText();
    // The bubble while it is shown.
    TooltipBubble* bubble() const { return bubble_; }
    QWidget* anchor() const { return anchor_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AppToolTip() = default;
    bool showForView(QAbstractItemView* view, const QPoint& pos);
    QPointer<TooltipBubble> bubble_;
    QPointer<QWidget> anchor_;
    QRect area_;
    QMetaObject::Connection anchorGone_;
};

// A delegate whose rows show tooltips of their own parts: where the pointer is, which text.
class ToolTipSource {
public:
    struct Tip {
        QRect area;    // in the viewport's coordinates
        QString text;  // empty: no tooltip there
    };
    virtual ~ToolTipSource() = default;
    // None: the cell's own `Qt::ToolTipRole` text.
    virtual std::optional<Tip> toolTipAt(QAbstractItemView* view, const QModelIndex& index, const QPoint& pos) const = 0;
};

// A static hint: a question mark, a title and a text on a light grey box.
class TipWidget : public QFrame {
    Q_OBJECT
public:
    TipWidget(const QString& title, const QString& text, QWidget* parent = nullptr);
};

}  // namespace tovix
