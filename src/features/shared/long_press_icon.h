#pragma once

// An icon that reacts to a long press (held for half a second).

#include <QLabel>

class QTimer;

namespace tovix {

class LongPressIcon : public QLabel {
    Q_OBJECT
public:
    static constexpr int kLongPressMs = 500;
    explicit LongPressIcon(QWidget* parent = nullptr);

Q_SIGNALS:
    void longPressed();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QTimer* timer_ = nullptr;
};

}  // namespace tovix
