#pragma once

#include <QColor>
#include <QDialog>
#include <QPointer>

namespace tovix {

// A page of a fixed width over the whole window, on a dimmed barrier: a modal window without a
// frame. A tap on the barrier rejects it while it is dismissible. The page lies on a surface,
// white unless set otherwise: full height at the right edge, centred with the rounded corners
// of a dialog at its own height, or centred at the window's height.
class BarrierSheet : public QDialog {
public:
    enum class Placement { centred,
                           centredFullHeight,
                           right };

    BarrierSheet(QWidget* window, QWidget* page, int pageWidth, Placement placement, bool dismissible = true);

    QWidget* page() const { return page_; }
    // Transparent: the page alone shows over the barrier.
    void setSurface(const QColor& colour);

protected:
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPointer<QWidget> page_;
    Placement placement_;
    QColor surface_ = Qt::white;
    bool dismissible_;
    bool handingOn_ = false;
};

}  // namespace tovix
