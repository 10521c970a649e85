/*
 * Builds the POS2-M request, cuts POS2-M and CAS-M frames out of received bytes and turns them
 * into weights in kilograms. For either protocol the extract function finds a candidate in a
 * buffer, and the parse function checks that frame again and throws a typed exception when
 * something is wrong. POS2-M frames carry their own length, while CAS-M frames have a fixed size
 * and a checksum whose starting byte varies. CasMBccValidator holds the only state here: the
 * checksum range learned from the first good frame.
 */
#include "scale_sdk/mertech_weight_sdk/mertech_protocols.h"

#include <QDebug>

#include <cmath>

namespace tovix::scale_sdk {

namespace {

// The cast to unsigned keeps bytes from 0x80 up from turning negative in sums and shifts. The
// index must lie within the array.
quint8 mertechByte(const QByteArray& bytes, qsizetype i) { return quint8(bytes.at(i)); }

// Needs four bytes from the given position. Bytes 18 FC FF FF combine to 0xFFFFFC18, which is
// -1000.
qint32 readSignedInt32LittleEndian(const QByteArray& bytes, qsizetype at) {
    const quint32 raw = quint32(mertechByte(bytes, at)) | (quint32(mertechByte(bytes, at + 1)) << 8) |
                        (quint32(mertechByte(bytes, at + 2)) << 16) | (quint32(mertechByte(bytes, at + 3)) << 24);
    return qint32(raw);
}

// Where the CAS-M frame starts, after the shape checks every reader of a frame makes.
qsizetype checkedCasMStart(const QByteArray& frame) {
    // Offsets from the start: 0 SOH, 1 STX, 2 stability, 3 sign, 4 to 9 weight, 10 and 11 unit, 12
    // BCC, 13 ETX, 14 EOT. Callers may read all of them without further size checks once this
    // returns.
    const qsizetype a = frame.indexOf(kSoh);
    if (a < 0 || frame.size() < a + 15 || frame.at(a + 1) != kStx) throw MertechScaleParseException(QStringLiteral("CAS-M response is too short"));
    if (frame.at(a + 13) != kEtx || frame.at(a + 14) != kEot) {
        throw MertechScaleParseException(QStringLiteral("CAS-M response has an invalid terminator"));
    }
    return a;
}

std::optional<double> casMDecimal(const QString& text) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    // The number parser also accepts "inf" and "nan", so the finite check keeps those out of a
    // weight.
    if (!ok || text.isEmpty() || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace

QString mertechProtocolName(MertechProtocol protocol) {
    switch (protocol) {
    case MertechProtocol::pos2m: return QStringLiteral("pos2m");
    case MertechProtocol::casMPassive: return QStringLiteral("casMPassive");
    case MertechProtocol::casM: return QStringLiteral("casM");
    }
    return {};
}

// Compares against mertechProtocolName, so both directions share one set of names; the match is
// case-sensitive.
std::optional<MertechProtocol> mertechProtocolFromName(const QString& name) {
    for (const auto p : kMertechProtocols) {
        if (mertechProtocolName(p) == name) return p;
    }
    return std::nullopt;
}

bool MertechScalePassword::isValid(const QString& text) {
    if (text.size() != 4) return false;
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E) return false;
    }
    return true;
}

// Throws std::invalid_argument, which a handler for MertechScaleException does not catch. The
// check makes toLatin1 yield exactly four bytes, which the fixed length in the request relies on.
MertechScalePassword MertechScalePassword::fromText(const QString& text) {
    if (!isValid(text)) throw std::invalid_argument("the scale password must be 4 ASCII characters");
    return MertechScalePassword(text.toLatin1());
}

QDebug operator<<(QDebug debug, const MertechScalePassword& password) { return debug << password.toString(); }

// An empty range, with from above to, gives 0.
quint8 xorBytes(const QByteArray& bytes, qsizetype from, qsizetype to) {
    quint8 x = 0;
    for (qsizetype i = from; i <= to; ++i) x ^= mertechByte(bytes, i);
    return x;
}

QByteArray buildPos2MStatusRequest(const MertechScalePassword& password) {
    QByteArray request;
    // The length byte 5 counts the command and the four password bytes. The checksum covers
    // everything after STX, so the request is 8 bytes long.
    request.append(kStx).append(char(0x05)).append(kPos2MCommand).append(password.bytes());
    request.append(char(xorBytes(request, 1, request.size() - 1)));
    return request;
}

std::optional<QByteArray> extractPos2MFrame(const QByteArray& buffer) {
    for (qsizetype i = 0; i + 1 < buffer.size(); ++i) {
        if (buffer.at(i) != kStx) continue;
        const qsizetype len = mertechByte(buffer, i + 1);
        // The size test must come before the read at i + 2. A candidate that is still incomplete
        // is skipped, not waited for, because its STX may be a stray data byte with a whole frame
        // behind it.
        if (len < 8 || buffer.size() < i + len + 3 || buffer.at(i + 2) != kPos2MCommand) continue;
        if (xorBytes(buffer, i + 1, i + len + 1) != mertechByte(buffer, i + len + 2)) continue;
        // The length leaves out STX, the length byte itself and the checksum, hence the 3: length
        // 8 makes an 11-byte frame.
        return buffer.mid(i, len + 3);
    }
    return std::nullopt;
}

MertechWeightSample parsePos2MStatusFrame(const QByteArray& frame) {
    const qsizetype a = frame.indexOf(kStx);
    if (a < 0 || frame.size() < a + 11) throw MertechScaleParseException(QStringLiteral("POS2-M response is too short"));
    const qsizetype len = mertechByte(frame, a + 1);
    if (len < 8) throw MertechScaleParseException("POS2-M payload is too short: " + QString::number(len));
    if (a + len + 2 >= frame.size()) throw MertechScaleParseException(QStringLiteral("POS2-M response has an incomplete frame"));
    // The checksum is verified before the command, error and status bytes are interpreted, so a
    // corrupted frame is not reported as a device error.
    if (xorBytes(frame, a + 1, a + len + 1) != mertechByte(frame, a + len + 2)) {
        throw MertechScaleParseException(QStringLiteral("POS2-M response has an invalid LRC"));
    }
    if (frame.at(a + 2) != kPos2MCommand) throw MertechScaleParseException("unexpected POS2-M command: " + QString::number(mertechByte(frame, a + 2)));
    const int error = mertechByte(frame, a + 3);
    if (error != 0) throw MertechScaleProtocolException("POS2-M device error " + QString::number(error), error);
    const int status = mertechByte(frame, a + 4) + 256 * mertechByte(frame, a + 5);
    // Tested before the stability bits, so an overloaded reading never becomes a sample.
    if (status & 0x40) throw MertechScaleParseException(QStringLiteral("POS2-M scale reports overload"));
    const double grams = readSignedInt32LittleEndian(frame, a + 6);
    // The raw value is in grams: 1250 gives 1.25 kg. A status of 0 counts as stable, as does one
    // with bit 0x01 or 0x10 set; 0x02 alone does not.
    return {grams / 1000.0, status == 0 || (status & 0x01) != 0 || (status & 0x10) != 0};
}

std::optional<QByteArray> extractCasMFrame(const QByteArray& buffer) {
    for (qsizetype i = 0; i + 1 < buffer.size(); ++i) {
        if (buffer.at(i) != kSoh || buffer.at(i + 1) != kStx) continue;
        // Any later start would have even fewer bytes behind it, so the search can end here. The
        // checksum is left to the parser.
        if (buffer.size() < i + 15) return std::nullopt;
        if (buffer.at(i + 13) == kEtx && buffer.at(i + 14) == kEot) return buffer.mid(i, 15);
    }
    return std::nullopt;
}

CasMBccCoverage detectCasMBccCoverage(const QByteArray& frame) {
    const qsizetype a = checkedCasMStart(frame);
    const quint8 bcc = mertechByte(frame, a + 12);
    // The three ranges differ only by SOH (1) and STX (2), so their results are always distinct
    // and at most one matches. If the payload and unit XOR to 0x50, the candidates are 0x53, 0x52
    // and 0x50.
    for (const auto& [coverage, from] : {std::pair{CasMBccCoverage::sohToUnit, 0}, {CasMBccCoverage::stxToUnit, 1}, {CasMBccCoverage::payloadToUnit, 2}}) {
        if (xorBytes(frame, a + from, a + 11) == bcc) return coverage;
    }
    throw MertechScaleParseException(QStringLiteral("CAS-M response has an invalid BCC"));
}

MertechWeightSample parseCasMWeightFrame(const QByteArray& frame, CasMBccCoverage expected) {
    const qsizetype a = checkedCasMStart(frame);
    if (detectCasMBccCoverage(frame) != expected) throw MertechScaleParseException(QStringLiteral("CAS-M response has an invalid BCC"));
    const char stability = frame.at(a + 2);
    if (stability != 'S' && stability != 'U') {
        throw MertechScaleParseException("invalid CAS-M stability flag: " + QString::number(mertechByte(frame, a + 2)));
    }
    const char sign = frame.at(a + 3);
    // Checked before the weight text, so an overload is named as such whatever the weight field
    // holds.
    if (sign == 'F') throw MertechScaleParseException(QStringLiteral("CAS-M scale reports overload"));
    // The field is six characters wide and may be padded: " 1.250" gives 1.25. The sign comes from
    // its own byte.
    const QString text = QString::fromLatin1(frame.mid(a + 4, 6)).trimmed();
    auto weight = casMDecimal(text);
    if (!weight) throw MertechScaleParseException("invalid CAS-M weight: " + text);
    if (sign == '-') {
        *weight = -*weight;
    } else if (sign != ' ' && sign != '+') {
        throw MertechScaleParseException("invalid CAS-M weight sign: " + QString::number(mertechByte(frame, a + 3)));
    }
    const QString unit = QString::fromLatin1(frame.mid(a + 10, 2)).trimmed().toLower();
    // Pounds are converted so that a sample is in kilograms: 10 lb gives 4.5359237.
    if (unit == QLatin1String("lb")) {
        *weight *= 0.45359237;
    } else if (unit != QLatin1String("kg")) {
        throw MertechScaleParseException("unsupported CAS-M unit: " + unit);
    }
    return {*weight, stability == 'S'};
}

MertechWeightSample CasMBccValidator::parse(const QByteArray& frame) {
    const CasMBccCoverage coverage = coverage_ ? *coverage_ : detectCasMBccCoverage(frame);
    const auto sample = parseCasMWeightFrame(frame, coverage);
    // Stored only after a successful parse, so a frame that throws does not fix the range. From
    // then on a frame with another range fails as an invalid BCC until reset() is called.
    if (!coverage_) coverage_ = coverage;
    return sample;
}

}  // namespace tovix::scale_sdk
