#pragma once

// A small keypad for amounts and quantities: 1-9 in three rows, then ".", "0" and delete, as
// 64-pixel circles. It edits nothing itself: every tap hands "0".."9", "." or "delete".

#include <QWidget>

namespace tovix {

class CompactNumericKeypad : public QWidget {
    Q_OBJECT
public:
    explicit CompactNumericKeypad(QWidget* parent = nullptr);

Q_SIGNALS:
    void keyPressed(const QString& key);
};

}  // namespace tovix
