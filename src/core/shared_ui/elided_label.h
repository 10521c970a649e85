#pragma once

#include <QLabel>

namespace tovix {

// One line of text that gives up width to its neighbours: drawn cut with an ellipsis when it does
// not fit, while text() keeps the whole line.
class ElidedLabel : public QLabel {
public:
    using QLabel::QLabel;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace tovix
