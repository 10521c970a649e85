#pragma once

// One rounded key of the on-screen keyboards: a label or a drawn symbol on a filled surface
// whose pressed colour is the fill darkened by a tenth of its lightness.

#include <QAbstractButton>
#include <QColor>

namespace tovix {

enum class KeySymbol { none,
                       backspace,
                       shift,
                       globe };

// The fill with its HSL lightness lowered by 0.1 (kept within 0..1).
QColor darkenColor(const QColor& color, double amount = 0.1);

class KeyboardKey : public QAbstractButton {
    Q_OBJECT
public:
    KeyboardKey(QString label, QColor background, QColor foreground, QWidget* parent = nullptr);

    void setSymbol(KeySymbol symbol) {
        symbol_ = symbol;
        update();
    }
    KeySymbol symbol() const { return symbol_; }
    void setColors(QColor background, QColor foreground);
    QColor background() const { return background_; }
    QColor foreground() const { return foreground_; }
    void setRadius(int radius) {
        radius_ = radius;
        update();
    }
    void setPointSize(int size) {
        pointSize_ = size;
        update();
    }
    void setSymbolSize(double size) {
        symbolSize_ = size;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor background_;
    QColor foreground_;
    KeySymbol symbol_ = KeySymbol::none;
    int radius_ = 24;
    int pointSize_ = 18;
    double symbolSize_ = 21.6;
};

}  // namespace tovix
