#pragma once

// The serial line of a checkout scale, used on a reader's worker thread only: blocking writes
// and reads, each within its time-out (a time-out is a failure). Ports are listed in the
// system's order, followed by extra names from a setting, so that a device the system list
// does not show (a pseudo-terminal) can be tried too.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

namespace tovix::scale_sdk {

using Micros = std::chrono::microseconds;

class SerialPortException : public std::runtime_error {
public:
    explicit SerialPortException(const QString& message, bool gone = false)
        : std::runtime_error(("SerialPortException: " + message).toStdString()), message(message), gone(gone) {}
    QString message;
    bool gone;  // the device went away: every later call fails too
};

// 9600 baud, 8 data bits, no parity, 1 stop bit, no flow control.
struct SerialPortConfig {
    QString name;
    int baudRate = 9600;
    Micros readTimeout{500000};
    Micros writeTimeout{2000000};
};

// Which ports are listed: the system's (unless switched off) and the extra names after them.
struct SerialPortListing {
    bool systemPorts = true;
    QStringList extraNames;

    QVariantMap toMap() const;
    static SerialPortListing fromMap(const QVariantMap& map);
};

class SerialPort {
public:
    virtual ~SerialPort() = default;
    virtual QString name() const = 0;
    virtual void write(const QByteArray& bytes) = 0;
    // At most 64 bytes, possibly none when the line is idle after some bytes came; fails when
    // nothing arrives within the time-out (the configured one when none is given).
    virtual QByteArray read(std::optional<Micros> timeout = std::nullopt) = 0;
};

class SerialPortManager {
public:
    explicit SerialPortManager(SerialPortListing listing = {});
    ~SerialPortManager();
    SerialPortManager(const SerialPortManager&) = delete;
    SerialPortManager& operator=(const SerialPortManager&) = delete;

    QStringList availablePorts() const;
    // An already open name gives that open port.
    SerialPort& open(const SerialPortConfig& config);
    // Nothing happens when the name is not open.
    void close(const QString& name);

    static constexpr int kMaxReadBytes = 64;

private:
    SerialPortListing listing_;
    std::map<QString, std::unique_ptr<SerialPort>> open_;
};

// "<no bytes>", or each byte as two hexadecimal digits separated by spaces.
QString formatBytes(const QByteArray& bytes, bool upperCase = false);

}  // namespace tovix::scale_sdk
