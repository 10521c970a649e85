/*
 * Builds a fixed grid of round keys and turns each click into one signal carrying that key's
 * value. The layout is made once in the constructor, and no state is kept between taps.
 */
#include "core/shared_ui/keyboard/compact_numeric_keypad.h"

#include "core/shared_ui/keyboard/keyboard_key.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tovix {

CompactNumericKeypad::CompactNumericKeypad(QWidget* parent) : QWidget(parent) {
    const QColor keyColor(0xF1, 0xF3, 0xF5);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    const QList<QStringList> rows{{"1", "2", "3"}, {"4", "5", "6"}, {"7", "8", "9"}, {".", "0", "delete"}};
    for (const auto& row : rows) {
        auto* line = new QHBoxLayout;
        line->setSpacing(16);
        // Stretches at both ends keep the three keys centred: 3 * 64 + 2 * 16 = 224 pixels,
        // however wide the keypad is.
        line->addStretch();
        for (const auto& value : row) {
            const bool del = value == QLatin1String("delete");
            // The delete key shows a symbol and no text, so receivers must go by the emitted
            // "delete".
            auto* key = new KeyboardKey(del ? QString() : value, keyColor, del ? QColor(0xEB, 0x57, 0x57) : Qt::black, this);
            key->setObjectName(QStringLiteral("key_") + value);
            key->setFixedSize(64, 64);
            // Half the key's side, which makes the square a circle.
            key->setRadius(32);
            key->setPointSize(22);
            if (del) {
                key->setSymbol(KeySymbol::backspace);
                key->setSymbolSize(20);
            }
            connect(key, &QAbstractButton::clicked, this, [this, value] { Q_EMIT keyPressed(value); });
            line->addWidget(key);
        }
        line->addStretch();
        column->addLayout(line);
    }
}

}  // namespace tovix
