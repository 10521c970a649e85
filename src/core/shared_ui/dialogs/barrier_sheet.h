#pragma once

#include <QDialog>
#include <QPointer>

namespace tovix {

// A page of a fixed width over the whole window, on a dimmed barrier: a modal window without a
// frame. A tap on the barrier rejects it while it is dismissible.
class BarrierSheet : public QDialog {
public:
    enum class Placement { centred, right };

    BarrierSheet(QWidget* window, QWidget* page, int pageWidth, Placement placement, bool dismissible = true);

    QWidget* page() const { return page_; }

protected:
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QWidget> page_;
    bool dismissible_;
};

}  // namespace tovix
