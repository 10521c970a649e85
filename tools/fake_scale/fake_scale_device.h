#pragma once

// A checkout scale at the master end of a pseudo-terminal pair: the readers open the slave end
// (deviceName) like any serial port and get real bytes on a real tty. It answers one protocol:
// the generic poll "P", POS2-M, CAS-M when asked (ENQ, ACK, DC1) or CAS-M streaming by itself.
// It can answer stable, unstable, damaged, overloaded or not at all, and can vanish.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

class QSocketNotifier;

namespace tovix::fake_scale {

enum class FakeScaleProtocol { generic,
                               pos2m,
                               casM,
                               casMPassive };
enum class FakeScaleBehaviour { stable,
                                unstable,
                                damaged,
                                overload,
                                silent };
enum class FakeCasMCoverage { sohToUnit,
                              stxToUnit,
                              payloadToUnit };

std::optional<FakeScaleProtocol> fakeScaleProtocolFromName(const QString& name);

class FakeScaleDevice : public QObject {
    Q_OBJECT
public:
    // Opens the pair; throws std::runtime_error when the system gives none.
    explicit FakeScaleDevice(FakeScaleProtocol protocol, double weightKg = 1.25, QObject* parent = nullptr);
    ~FakeScaleDevice() override;

    QString deviceName() const { return deviceName_; }
    FakeScaleProtocol protocol() const { return protocol_; }

    void setWeight(double kg) { weight_ = kg; }
    void setBehaviour(FakeScaleBehaviour behaviour) { behaviour_ = behaviour; }
    void setPounds(bool pounds) { pounds_ = pounds; }
    void setCoverage(FakeCasMCoverage coverage) { coverage_ = coverage; }
    void setPassword(QByteArray password) { password_ = std::move(password); }
    // Bytes of noise before every answer, and answers written in two parts 30 ms apart.
    void setNoise(QByteArray noise) { noise_ = std::move(noise); }
    void setSplit(bool split) { split_ = split; }

    // Closes the master end: the reader's port fails from then on.
    void vanish();
    bool vanished() const { return master_ < 0; }
    int answers() const { return answers_; }
    QByteArray received() const { return received_; }

    // The frames as the scale writes them.
    static QByteArray genericFrame(double kg);
    static QByteArray pos2mReply(double kg, quint16 status, quint8 error = 0);
    static QByteArray casMFrame(double kg, bool stable, bool pounds, FakeCasMCoverage coverage, char sign = 0);

Q_SIGNALS:
    void answered();

private:
    void onReadable();
    void handle();
    void answer(const QByteArray& bytes);
    void writeNow(const QByteArray& bytes);
    void writeNextPart();
    QByteArray weightAnswer();

    FakeScaleProtocol protocol_;
    double weight_;
    FakeScaleBehaviour behaviour_ = FakeScaleBehaviour::stable;
    bool pounds_ = false;
    FakeCasMCoverage coverage_ = FakeCasMCoverage::payloadToUnit;
    QByteArray password_ = QByteArrayLiteral("5918");
    QByteArray noise_;
    bool split_ = false;
    int master_ = -1;
    int slave_ = -1;  // held open so that the line does not hang up between the reader's opens
    QString deviceName_;
    QSocketNotifier* notifier_ = nullptr;
    QTimer stream_;
    QByteArray inbox_;
    QList<QByteArray> outbox_;  // parts still to write, in order, 30 ms apart
    QTimer partGap_;
    QByteArray received_;
    int answers_ = 0;
};

}  // namespace tovix::fake_scale
