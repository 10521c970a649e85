/*
 * Decodes one answer of the scale and judges over time whether the weight is stable.
 * parseWeightFrame gives a number or throws; its caller passes the number to set or reports an
 * unstable frame through markUnstable. get then compares the two stored times with the clock, so
 * the verdict can change without a new answer.
 */
#include "scale_sdk/weight_sdk/weight_frame.h"

#include <QRegularExpression>

#include <cmath>
#include <cstdio>

namespace tovix::scale_sdk {

// A steady clock keeps the stable and disconnect periods right when the system time is changed.
qint64 steadyMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double parseWeightFrame(const QByteArray& bytes, bool debug) {
    if (bytes.size() < 6) throw ScaleParseException(QStringLiteral("short response"));
    if (debug) {
        for (const char c : bytes) std::fprintf(stdout, "byte %02X, str: %c\n", uint(quint8(c)), c);
    }
    if (bytes.at(0) == 0x02) throw UnstableScaleFrameException();
    if (bytes.at(0) == 0x01 && bytes.at(1) == 0x02) {
        // The weight text takes six bytes from index 4, hence ten in all.
        if (bytes.size() < 10) throw ScaleParseException("response too short: got " + QString::number(bytes.size()) + " bytes, need 10");
        static const QRegularExpression spaces(QStringLiteral("\\s+"));
        // Only the first piece is used, so text after a space is ignored: with '-' at index 3, "
        // 1.25 " gives -1.25.
        const QStringList pieces = QString::fromLatin1(bytes.mid(4, 6)).trimmed().split(spaces, Qt::SkipEmptyParts);
        if (pieces.isEmpty()) throw ScaleParseException(QStringLiteral("no weight data in response"));
        bool ok = false;
        const double value = pieces.front().toDouble(&ok);
        if (!ok || !std::isfinite(value)) throw ScaleParseException("invalid weight data: " + pieces.front());
        return bytes.at(3) == '-' ? -value : value;
    }
    throw ScaleParseException("unknown response format: " + QString::number(uint(quint8(bytes.at(0))), 16).toUpper());
}

void WeightStore::set(double weight) {
    const qint64 now = clock_();
    // An equal weight renews only the contact time, so the stable period keeps running. A
    // different weight, or the first after an unstable frame, starts it anew.
    if (stableSince_ && lastSeen_ && weight == weight_) {
        lastSeen_ = now;
        return;
    }
    weight_ = weight;
    stableSince_ = now;
    lastSeen_ = now;
}

void WeightStore::markUnstable() {
    stableSince_.reset();
    lastSeen_ = clock_();
}

double WeightStore::get() const {
    const qint64 now = clock_();
    // Contact is checked first, so an old stable weight is not returned once the scale has gone
    // silent. A gap of exactly 1000000 µs still counts as connected.
    if (!lastSeen_ || now - *lastSeen_ > kDisconnectMicros) throw ScaleDisconnectedException();
    if (stableSince_ && now - *stableSince_ >= kStableMicros) return weight_;
    throw WeightUnstableException();
}

}  // namespace tovix::scale_sdk
