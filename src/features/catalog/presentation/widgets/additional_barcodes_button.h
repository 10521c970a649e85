#pragma once

// "+N", the count of a product's additional barcodes, which opens them: small in the catalogue's
// rows (grey text with a little inset; the rows are painted, so is it), large in the details
// (accent text centred in a 64 by 64 button).

#include <QAbstractButton>

class QPainter;

namespace tovix::catalog {

class AdditionalBarcodesButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Form { small,
                      large };
    static constexpr int kLargeEdge = 64;

    AdditionalBarcodesButton(int count, Form form, QWidget* parent = nullptr);

    int count() const { return count_; }
    Form form() const { return form_; }
    QSize sizeHint() const override;

    static QString textOf(int count);
    // The small form's place at the right end of a row's cell.
    static QRect smallRectIn(const QRect& cell, int count, const QFontMetrics& metrics);
    static void paint(QPainter& painter, const QRect& box, int count, Form form, const QFont& font);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int count_;
    Form form_;
};

}  // namespace tovix::catalog
