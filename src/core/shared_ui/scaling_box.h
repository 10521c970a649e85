#pragma once

#include <QBrush>
#include <QPointer>
#include <QWidget>

class QGraphicsItem;
class QGraphicsProxyWidget;
class QGraphicsView;

namespace tovix {

// Wraps the whole application: lays its child out at least kMinimumLayoutWidth logical pixels
// wide (a narrower window gets the height in proportion) and scales it down to fit the window.
//
// A window that is wide enough holds the child directly, so the pages are ordinary widgets of
// the window (focus, keys and painting as everywhere else); only a narrower window draws them
// through a scaled graphics view.
class ScalingBox : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinimumLayoutWidth = 1390;

    explicit ScalingBox(QWidget* child, QWidget* parent = nullptr);
    ~ScalingBox() override;

    QWidget* child() const { return child_; }
    // The factor the child is drawn at (1 when the window is wide enough).
    qreal scale() const { return scale_; }
    // True while the child is drawn through the scaled view.
    bool isScaled() const { return proxy_ != nullptr; }
    // The child's layout size in logical pixels.
    QSize layoutSize() const;
    // The colour behind the scaled child.
    void setBackgroundBrush(const QBrush& brush);

    // The layout width and scale for a window width.
    static int layoutWidthFor(int windowWidth);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void relayout();
    void giveTheActivePanelTheKeys();
    // The modal window shown last over the pages in the scene and still shown, or null.
    QWidget* shownModal();
    // A press, double click or wheel at a point of the scene outside that modal window.
    bool landsBesideTheModal(const QEvent* event);
    void giveTheModalTheKeys();
    void tellTheFocusWhenShown(QWidget* shown);
    void embed();
    void release();

    QPointer<QWidget> child_;
    QGraphicsView* view_ = nullptr;
    QGraphicsProxyWidget* proxy_ = nullptr;
    QGraphicsItem* pressTaker_ = nullptr;  // owned by the scene
    // The modal windows the pages opened in the scene, in the order they showed; a window drops
    // out as it hides or goes.
    QList<QPointer<QWidget>> modals_;
    // The page widget told last that it has the keys, until it is told it lost them.
    QPointer<QWidget> toldFocus_;
    QBrush background_;
    qreal scale_ = 1.0;
    bool relayoutQueued_ = false;
};

}  // namespace tovix
