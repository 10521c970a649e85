#include "shtrih_api/src/protocol/shtrih_text_encoder.h"

namespace tovix::shtrih {

namespace {

// Letters and signs the scale's code page lacks, as the closest it has.
char32_t shtrihFoldToCodePage(char32_t c) {
    switch (c) {
    case U'№': return U'N';
    case U'ғ': return U'г';
    case U'Ғ': return U'Г';
    case U'қ': return U'к';
    case U'Қ': return U'К';
    case U'ў': return U'у';
    case U'Ў': return U'У';
    case U'ҳ': return U'х';
    case U'Ҳ': return U'Х';
    case U'ң': return U'н';
    case U'Ң': return U'Н';
    default: return c;
    }
}

char shtrihWindows1251Byte(char32_t c) {
    if (c <= 0x7F) return char(c);
    if (c >= 0x0410 && c <= 0x044F) return char(c - 848);
    if (c == 0x0401) return char(0xA8);
    if (c == 0x0451) return char(0xB8);
    return '?';
}

}  // namespace

QByteArray ShtrihTextEncoder::encodeFixed(const QString& text) const {
    QByteArray out;
    out.reserve(kFieldLength);
    // toUcs4 joins surrogate pairs, so a character outside the basic plane is one "?".
    for (const char32_t c : text.trimmed().toUcs4()) {
        if (out.size() == kFieldLength) break;
        out.append(shtrihWindows1251Byte(shtrihFoldToCodePage(c)));
    }
    out.append(kFieldLength - out.size(), '\0');
    return out;
}

}  // namespace tovix::shtrih
