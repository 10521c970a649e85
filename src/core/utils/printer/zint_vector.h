#pragma once

// Barcodes and QR codes as zint draws them: the dark rectangles in the symbol's own units.

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace tovix::pdf {

struct ZintVector {
    QSizeF size;
    QList<QRectF> bars;
};

// Code 128 without the human-readable line. Throws when zint refuses the data.
ZintVector zintCode128(const QString& data);
// QR code (UTF-8 data, lowest error correction, no quiet zone). Throws when zint refuses it.
ZintVector zintQrCode(const QString& data);

}  // namespace tovix::pdf
