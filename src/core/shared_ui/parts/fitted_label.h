#pragma once

#include <QLabel>

namespace tovix {

// One line of text at its style's size, scaled down as a whole when the label is narrower than
// the text, so a long value is never cut. It takes whatever width its layout gives it.
class FittedLabel : public QLabel {
    Q_OBJECT
public:
    explicit FittedLabel(QWidget* parent = nullptr);

    // The factor the text is drawn at (1 when it fits).
    qreal fitScale() const;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace tovix
