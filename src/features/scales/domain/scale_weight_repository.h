#pragma once

// The checkout scale as the selling screens reach it: one stable weight on demand. The serial
// drivers and their auto-detection implement it; every failure reaches the caller as a
// ScaleWeightReadException with one of four types.

#include <QCoroTask>
#include <QString>

#include <stdexcept>

namespace tovix::scales {

enum class ScaleWeightReadFailureType { disconnected,
                                        unstable,
                                        parseFailed,
                                        unknown };

inline QString scaleWeightReadFailureTypeName(ScaleWeightReadFailureType type) {
    switch (type) {
    case ScaleWeightReadFailureType::disconnected: return QStringLiteral("disconnected");
    case ScaleWeightReadFailureType::unstable: return QStringLiteral("unstable");
    case ScaleWeightReadFailureType::parseFailed: return QStringLiteral("parseFailed");
    case ScaleWeightReadFailureType::unknown: break;
    }
    return QStringLiteral("unknown");
}

// Its text form (what()) is "ScaleWeightReadException(<type>): <message>".
class ScaleWeightReadException : public std::runtime_error {
public:
    ScaleWeightReadException(ScaleWeightReadFailureType type, QString message)
        : std::runtime_error(("ScaleWeightReadException(" + scaleWeightReadFailureTypeName(type) + "): " + message).toStdString()),
          type(type),
          message(std::move(message)) {}
    // The one failure of a repository that has no driver to read from.
    static ScaleWeightReadException noDriverConnected() {
        return {ScaleWeightReadFailureType::disconnected, QStringLiteral("No checkout scale driver connected")};
    }
    ScaleWeightReadFailureType type;
    QString message;
};

class ScaleWeightRepository {
public:
    virtual ~ScaleWeightRepository() = default;
    // Chooses a driver in the background; never fails.
    virtual QCoro::Task<void> start() = 0;
    // The stable weight in kilograms (may be 0 or negative), or a ScaleWeightReadException.
    virtual QCoro::Task<double> readStableWeight() = 0;
    // Drops the active driver; the next read chooses again.
    virtual QCoro::Task<void> close() = 0;
};

}  // namespace tovix::scales
