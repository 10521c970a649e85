/*
 * Turns text into barcode geometry through zint. The exported functions pick a symbology and
 * options and hand them to encode(), which has zint lay out the symbol and copies its rectangles,
 * and its text pieces when asked, into Qt types. The copies outlive the zint symbol, which is
 * freed when encode() returns or throws.
 */
#include "core/utils/printer/zint_vector.h"

#include <zint.h>

#include <memory>
#include <stdexcept>

namespace tovix::pdf {

namespace {

struct SymbolDeleter {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

ZintVector encode(int symbology, const QString& data, int option1, bool withText = false) {
    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol) throw std::runtime_error("zint: out of memory");
    symbol->symbology = symbology;
    symbol->input_mode = UNICODE_MODE;
    symbol->show_hrt = withText ? 1 : 0;
    // Zero leaves zint's default for the symbology; zintQrCode passes 1.
    if (option1 > 0) symbol->option_1 = option1;
    const QByteArray utf8 = data.toUtf8();
    const int status = ZBarcode_Encode_and_Buffer_Vector(symbol.get(), reinterpret_cast<const unsigned char*>(utf8.constData()),
                                                         int(utf8.size()), 0);
    // A status below ZINT_ERROR is at most a warning and the symbol is still used. The message is
    // copied into the exception before unwinding frees errtxt.
    if (status >= ZINT_ERROR || !symbol->vector) {
        throw std::runtime_error(std::string("zint: ") + symbol->errtxt);
    }
    ZintVector out;
    out.size = QSizeF(symbol->vector->width, symbol->vector->height);
    for (auto* r = symbol->vector->rectangles; r; r = r->next) {
        if (r->colour == -1 || r->colour == 7) out.bars.append(QRectF(r->x, r->y, r->width, r->height));
    }
    for (auto* s = symbol->vector->strings; withText && s; s = s->next) {
        ZintText piece;
        piece.text = QString::fromUtf8(reinterpret_cast<const char*>(s->text), s->length);
        // A left-aligned piece at x 10 and 40 wide is centred at 30; a right-aligned one at x 50
        // also gives 30.
        const double width = s->width;
        piece.width = width;
        // Left- and right-aligned pieces give their edge; the centre serves every caller.
        piece.centreX = s->halign == 1 ? s->x + width / 2 : s->halign == 2 ? s->x - width / 2
                                                                           : s->x;
        out.texts.append(piece);
    }
    if (out.size.isEmpty()) throw std::runtime_error("zint: empty symbol");
    return out;
}

}  // namespace

ZintVector zintCode128(const QString& data) {
    return encode(BARCODE_CODE128, data, 0);
}

ZintVector zintCode128WithText(const QString& data) {
    return encode(BARCODE_CODE128, data, 0, true);
}

ZintVector zintEan13WithText(const QString& twelveDigits) {
    return encode(BARCODE_EANX, twelveDigits, 0, true);
}

ZintVector zintQrCode(const QString& data) {
    return encode(BARCODE_QRCODE, data, 1);
}

}  // namespace tovix::pdf
