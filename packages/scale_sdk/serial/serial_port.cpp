/*
 * Opens serial ports through Qt and offers them as blocking reads and writes that fail by
 * exception. SerialPortManager lists the names to try and owns each open port under its name until
 * close(). A port sorts its failures into a device that is gone, which stays failed, and a passing
 * fault such as a time-out, after which it can be used again.
 */
#include "scale_sdk/serial/serial_port.h"

#include <QSerialPort>
#include <QSerialPortInfo>

namespace tovix::scale_sdk {

namespace {

// Rounds up, so 1 µs becomes 1 ms and not 0, which would mean no wait at all; 500000 µs gives 500.
int serialMillis(Micros us) { return int((us.count() + 999) / 1000); }

class QtSerialPort final : public SerialPort {
public:
    // Throws unless the port is both open and configured, so an existing object can be used at
    // once.
    explicit QtSerialPort(const SerialPortConfig& config) : config_(config) {
        port_.setPortName(config.name);
        if (!port_.open(QIODevice::ReadWrite)) {
            throw SerialPortException("cannot open " + config.name + ": " + port_.errorString());
        }
        const bool set = port_.setBaudRate(config.baudRate) && port_.setDataBits(QSerialPort::Data8) &&
                         port_.setParity(QSerialPort::NoParity) && port_.setStopBits(QSerialPort::OneStop) &&
                         port_.setFlowControl(QSerialPort::NoFlowControl);
        if (!set) {
            // The text is read before close() so that closing cannot change it.
            const QString why = port_.errorString();
            port_.close();
            throw SerialPortException("cannot configure " + config.name + ": " + why);
        }
    }
    ~QtSerialPort() override { port_.close(); }

    QString name() const override { return config_.name; }

    void write(const QByteArray& bytes) override {
        failIfGone();
        if (port_.write(bytes) != bytes.size()) throw SerialPortException("write to " + config_.name + " failed: " + port_.errorString());
        while (port_.bytesToWrite() > 0) {
            // The time-out applies to each wait, so a write sent in several pieces may take longer
            // in total.
            if (!port_.waitForBytesWritten(serialMillis(config_.writeTimeout))) {
                failIfGone();
                throw SerialPortException("write to " + config_.name + " timed out");
            }
        }
    }

    QByteArray read(std::optional<Micros> timeout) override {
        failIfGone();
        // Bytes already buffered are returned without waiting. What exceeds the 64-byte limit
        // stays for the next call.
        if (port_.bytesAvailable() == 0 && !port_.waitForReadyRead(serialMillis(timeout.value_or(config_.readTimeout)))) {
            // Reports a lost device as gone first, so callers can tell it from a quiet line.
            failIfGone();
            throw SerialPortException("read from " + config_.name + " timed out");
        }
        return port_.read(SerialPortManager::kMaxReadBytes);
    }

private:
    // A device that went away (unplugged, or the far end of a pseudo-terminal closed) answers
    // every call with an error from here on.
    void failIfGone() {
        const auto error = port_.error();
        if (error == QSerialPort::ResourceError || error == QSerialPort::ReadError || error == QSerialPort::WriteError ||
            error == QSerialPort::DeviceNotFoundError) {
            throw SerialPortException(config_.name + " is gone: " + port_.errorString(), true);
        }
        // Other errors, such as a time-out, are cleared so that they do not linger into later
        // calls. Those above are left set, which is why they repeat.
        if (error != QSerialPort::NoError) port_.clearError();
    }

    SerialPortConfig config_;
    QSerialPort port_;
};

}  // namespace

QVariantMap SerialPortListing::toMap() const {
    return {{QStringLiteral("systemPorts"), systemPorts}, {QStringLiteral("extraPortNames"), extraNames}};
}

SerialPortListing SerialPortListing::fromMap(const QVariantMap& map) {
    SerialPortListing listing;
    // A map without this key lists the system ports.
    listing.systemPorts = map.value(QStringLiteral("systemPorts"), true).toBool();
    listing.extraNames = map.value(QStringLiteral("extraPortNames")).toStringList();
    return listing;
}

SerialPortManager::SerialPortManager(SerialPortListing listing) : listing_(std::move(listing)) {}
SerialPortManager::~SerialPortManager() = default;

// Extra names are trimmed, and blank or repeated ones dropped: the system's "COM3" with extras "
// COM3 ", "" and "COM9" gives "COM3", "COM9".
QStringList SerialPortManager::availablePorts() const {
    QStringList names;
    if (listing_.systemPorts) {
        for (const auto& info : QSerialPortInfo::availablePorts()) names.push_back(info.portName());
    }
    for (const auto& extra : listing_.extraNames) {
        if (!extra.trimmed().isEmpty() && !names.contains(extra.trimmed())) names.push_back(extra.trimmed());
    }
    return names;
}

// The reference stays valid until close() is called for that name or the manager is destroyed. If
// opening throws, nothing is stored.
SerialPort& SerialPortManager::open(const SerialPortConfig& config) {
    if (auto it = open_.find(config.name); it != open_.end()) return *it->second;
    auto port = std::make_unique<QtSerialPort>(config);
    auto& ref = *port;
    open_.emplace(config.name, std::move(port));
    return ref;
}

// Erasing the entry destroys the port, which closes the device.
void SerialPortManager::close(const QString& name) { open_.erase(name); }

QString formatBytes(const QByteArray& bytes, bool upperCase) {
    if (bytes.isEmpty()) return QStringLiteral("<no bytes>");
    QStringList parts;
    parts.reserve(bytes.size());
    for (const char c : bytes) {
        // Without the cast to quint8, a byte such as 0xff could be widened as a negative number
        // and print as eight digits.
        QString hex = QStringLiteral("%1").arg(uint(quint8(c)), 2, 16, QLatin1Char('0'));
        parts.push_back(upperCase ? hex.toUpper() : hex);
    }
    return parts.join(QLatin1Char(' '));
}

}  // namespace tovix::scale_sdk
