#pragma once

#include <QLabel>

namespace tovix {

// One line of text that gives up width to its neighbours: drawn cut with an ellipsis when it does
// not fit, while text() keeps the whole line, shown on hover.
class ElidedLabel : public QLabel {
public:
    using QLabel::QLabel;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // The whole text on hover while `shown` is cut.
    void hoverWhenCut(const QString& shown);
};

// Text on at most `lines` lines, broken between words or, for a word longer than the line,
// anywhere; the last line is cut with an ellipsis. It gives up width to its neighbours as the
// one-line label does: a long name never pushes the controls beside it away.
class ClampedLabel : public ElidedLabel {
public:
    explicit ClampedLabel(int lines, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // The lines drawn at `width`.
    QStringList shownLines(int width) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int lines_;
};

}  // namespace tovix
