#pragma once

// Barcodes and QR codes as zint draws them: the dark rectangles in the symbol's own units.

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace tovix::pdf {

// One piece of the human-readable line: its text, where zint centres it and how wide zint
// lets it be, in the symbol's units.
struct ZintText {
    QString text;
    double centreX = 0;
    double width = 0;
};

struct ZintVector {
    QSizeF size;
    QList<QRectF> bars;
    QList<ZintText> texts;  // only when asked for
};

// Code 128 without the human-readable line. Throws when zint refuses the data.
ZintVector zintCode128(const QString& data);
// The same with the human-readable line's pieces (one for Code 128, several for EAN-13).
ZintVector zintCode128WithText(const QString& data);
// EAN-13 of 12 digits (zint adds the check digit), with its text pieces.
ZintVector zintEan13WithText(const QString& twelveDigits);
// QR code (UTF-8 data, lowest error correction, no quiet zone). Throws when zint refuses it.
ZintVector zintQrCode(const QString& data);

}  // namespace tovix::pdf
