#pragma once

// A button that shows a menu while the pointer is over it: the menu opens when the pointer
// enters the button and closes as soon as it leaves.

#include <QPointer>
#include <QWidget>

#include <functional>

class QPropertyAnimation;

namespace tovix {

class CustomPopupMenu : public QWidget {
    Q_OBJECT
public:
    struct Placement {
        int horizontalOffset = 0;
        int verticalOffset = 0;
        int rightInset = 0;
        int bottomInset = 0;
    };

    // The menu's box in window coordinates: from the button's corner plus the offsets to the
    // window's edges less the insets.
    static QRect menuRect(QPoint buttonTopLeft, QSize window, const Placement& placement);

    // The placement for the window's size at the moment the menu opens (an inset may follow the
    // window's width).
    using PlacementFor = std::function<Placement(QSize window)>;

    CustomPopupMenu(QWidget* button, QWidget* menu, Placement placement, QWidget* parent = nullptr);
    CustomPopupMenu(QWidget* button, QWidget* menu, PlacementFor placement, QWidget* parent = nullptr);
    ~CustomPopupMenu() override;

    bool isOpen() const { return surface_ != nullptr; }
    // The surface holding the menu while it is open.
    QWidget* surface() const { return surface_; }
    void open();
    void close();

Q_SIGNALS:
    void tapped();

protected:
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    QWidget* menu_;
    PlacementFor placement_;
    QPointer<QWidget> surface_;
    QPropertyAnimation* fade_ = nullptr;
};

}  // namespace tovix
