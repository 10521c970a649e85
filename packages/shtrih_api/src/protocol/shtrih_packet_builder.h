#pragma once

#include "shtrih_api/src/models/shtrih_product.h"
#include "shtrih_api/src/protocol/shtrih_text_encoder.h"

#include <QByteArray>

namespace tovix::shtrih {

// Request frames: STX, the count of the bytes after it, the command, its parameters.
// Numbers little-endian, no checksum.
class ShtrihPacketBuilder {
public:
    static constexpr quint8 kStx = 0x02;
    static constexpr quint8 kClearCommand = 0x18;
    static constexpr quint8 kWritePluCommand = 0x50;
    static constexpr int kWritePluParams = 83;
    static constexpr int kWritePluPacket = 86;

    explicit ShtrihPacketBuilder(ShtrihTextEncoder encoder = ShtrihTextEncoder()) : encoder_(std::move(encoder)) {}

    // Fails with std::invalid_argument when the password holds a character outside ASCII.
    QByteArray clearDatabase(const QString& password) const;
    // Also fails with std::out_of_range when the PLU (16 bits), the goods code or the price
    // (32 bits, not negative) does not fit its field.
    QByteArray writePlu(const QString& password, const ShtrihProduct& product) const;

    // Exactly four ASCII bytes: the first four characters, or the password padded with "0".
    static QByteArray fixedPassword(const QString& password);

private:
    ShtrihTextEncoder encoder_;
};

}  // namespace tovix::shtrih
