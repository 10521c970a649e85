/*
 * Builds the request frames that clear the scale's goods and write one product. Both start their
 * parameters with the four password bytes, and shtrihFrame then puts the header in front. writePlu
 * appends its fields in wire order, so the order of the append calls is the layout. Input that
 * cannot be encoded ends in an exception before a frame is returned.
 */
#include "shtrih_api/src/protocol/shtrih_packet_builder.h"

#include "shtrih_api/src/protocol/shtrih_errors.h"

#include <stdexcept>

namespace tovix::shtrih {

namespace {

// Low byte first: 0x1234 in 2 bytes is appended as 34 12. Higher bytes are dropped without notice,
// so callers range-check the value first.
void shtrihAppendLe(QByteArray& out, quint64 value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.append(char((value >> (8 * i)) & 0xFF));
}

quint64 shtrihChecked(qint64 value, qint64 max, const char* field) {
    if (value < 0 || value > max) {
        throw std::out_of_range(QStringLiteral("%1 %2 does not fit the scale's field (0-%3)")
                                    .arg(QLatin1String(field))
                                    .arg(value)
                                    .arg(max)
                                    .toStdString());
    }
    return quint64(value);
}

QByteArray shtrihFrame(quint8 command, const QByteArray& params) {
    QByteArray out;
    out.reserve(params.size() + 3);
    out.append(char(ShtrihPacketBuilder::kStx));
    // The count includes the command: 83 parameter bytes give 84, the 4 password bytes alone give
    // 5. It is a single byte, which limits the parameters to 254.
    out.append(char(quint8(params.size() + 1)));
    out.append(char(command));
    out.append(params);
    return out;
}

}  // namespace

QByteArray ShtrihPacketBuilder::fixedPassword(const QString& password) {
    // "12" becomes "1200", "123456" becomes "1234" and an empty password "0000".
    QString four = password.size() >= 4 ? password.left(4) : password.leftJustified(4, QLatin1Char('0'));
    QByteArray out;
    for (const QChar c : four) {
        if (c.unicode() > 0x7F) throw std::invalid_argument("the device password holds a character outside ASCII");
        out.append(char(c.unicode()));
    }
    return out;
}

QByteArray ShtrihPacketBuilder::clearDatabase(const QString& password) const {
    return shtrihFrame(kClearCommand, fixedPassword(password));
}

QByteArray ShtrihPacketBuilder::writePlu(const QString& password, const ShtrihProduct& product) const {
    QByteArray params = fixedPassword(password);
    shtrihAppendLe(params, shtrihChecked(product.plu, 0xFFFF, "plu"), 2);
    shtrihAppendLe(params, shtrihChecked(product.code, 0xFFFFFFFFLL, "goods code"), 4);
    params.append(encoder_.encodeFixed(product.name));
    params.append(encoder_.encodeFixed(QString()));
    shtrihAppendLe(params, shtrihChecked(product.price, 0xFFFFFFFFLL, "price"), 4);
    // Thirteen zero bytes fill the record: 4 + 2 + 4 + 28 + 28 + 4 + 13 = 83. Changing a field's
    // width means changing both length constants.
    params.append(QByteArray(4 * 2 + 1 + 4, '\0'));
    if (params.size() != kWritePluParams) {
        throw ShtrihStateError(QStringLiteral("params length mismatch: %1 (expected %2)").arg(params.size()).arg(kWritePluParams));
    }
    QByteArray packet = shtrihFrame(kWritePluCommand, params);
    if (packet.size() != kWritePluPacket) throw ShtrihStateError(QStringLiteral("unexpected packet length %1").arg(packet.size()));
    return packet;
}

}  // namespace tovix::shtrih
