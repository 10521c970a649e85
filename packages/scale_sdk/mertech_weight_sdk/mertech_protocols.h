#pragma once

// The vendor scales' three serial exchanges as pure frame functions: the POS2-M status request
// and reply, and the 15-byte CAS-M frame that the scale sends when asked (active) or by itself
// (passive). Extraction walks a buffer byte by byte and skips damaged frames; parsing names
// every failure.

#include <QByteArray>
#include <QString>

#include <optional>
#include <stdexcept>

class QDebug;

namespace tovix::scale_sdk {

enum class MertechProtocol { pos2m,
                             casMPassive,
                             casM };
inline constexpr MertechProtocol kMertechProtocols[] = {MertechProtocol::pos2m, MertechProtocol::casMPassive, MertechProtocol::casM};
QString mertechProtocolName(MertechProtocol protocol);
std::optional<MertechProtocol> mertechProtocolFromName(const QString& name);

enum class CasMBccCoverage { sohToUnit,
                             stxToUnit,
                             payloadToUnit };

struct MertechWeightSample {
    double weight = 0;  // kilograms, negative allowed
    bool isStable = false;
    bool operator==(const MertechWeightSample&) const = default;
};

class MertechScaleException : public std::runtime_error {
public:
    MertechScaleException(const char* className, QString message)
        : std::runtime_error((QString::fromLatin1(className) + ": " + message).toStdString()), message(std::move(message)) {}
    QString message;
};
class MertechScaleDisconnectedException : public MertechScaleException {
public:
    explicit MertechScaleDisconnectedException(QString message = QStringLiteral("scale disconnected"))
        : MertechScaleException("MertechScaleDisconnectedException", std::move(message)) {}
};
class MertechWeightUnstableException : public MertechScaleException {
public:
    explicit MertechWeightUnstableException(QString message = QStringLiteral("weight is not stable"))
        : MertechScaleException("MertechWeightUnstableException", std::move(message)) {}
};
class MertechScaleParseException : public MertechScaleException {
public:
    explicit MertechScaleParseException(QString message) : MertechScaleException("MertechScaleParseException", std::move(message)) {}
};
class MertechScaleProtocolException : public MertechScaleException {
public:
    MertechScaleProtocolException(QString message, qint64 code)
        : MertechScaleException("MertechScaleProtocolException", std::move(message)), code(code) {}
    qint64 code;
};

// The scale's 4-character password for the POS2-M request. Its text forms never show it.
class MertechScalePassword {
public:
    static constexpr const char* kDefault = "5918";
    MertechScalePassword() : value_(QByteArray(kDefault)) {}
    // Fails unless the text is exactly 4 printable ASCII characters.
    static MertechScalePassword fromText(const QString& text);
    static bool isValid(const QString& text);

    const QByteArray& bytes() const { return value_; }
    QString toString() const { return QStringLiteral("***"); }
    bool operator==(const MertechScalePassword&) const = default;

private:
    explicit MertechScalePassword(QByteArray value) : value_(std::move(value)) {}
    QByteArray value_;
};
QDebug operator<<(QDebug debug, const MertechScalePassword& password);

QByteArray buildPos2MStatusRequest(const MertechScalePassword& password);
std::optional<QByteArray> extractPos2MFrame(const QByteArray& buffer);
MertechWeightSample parsePos2MStatusFrame(const QByteArray& frame);

std::optional<QByteArray> extractCasMFrame(const QByteArray& buffer);
CasMBccCoverage detectCasMBccCoverage(const QByteArray& frame);
MertechWeightSample parseCasMWeightFrame(const QByteArray& frame, CasMBccCoverage expected);

// XOR of bytes [from, to] inclusive.
quint8 xorBytes(const QByteArray& bytes, qsizetype from, qsizetype to);

// Keeps the coverage of the first frame it parsed until reset.
class CasMBccValidator {
public:
    MertechWeightSample parse(const QByteArray& frame);
    void reset() { coverage_.reset(); }
    std::optional<CasMBccCoverage> coverage() const { return coverage_; }

private:
    std::optional<CasMBccCoverage> coverage_;
};

constexpr char kSoh = 0x01, kStx = 0x02, kEtx = 0x03, kEot = 0x04, kEnq = 0x05, kAck = 0x06, kDc1 = 0x11, kNak = 0x15;
constexpr char kPos2MCommand = 0x3A;

}  // namespace tovix::scale_sdk
