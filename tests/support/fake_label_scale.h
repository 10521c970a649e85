#pragma once

// A label scale on a UDP port of 127.0.0.1: it keeps its product table (clear and write
// commands), answers every request with the command and an error code, and can be told to
// answer "busy", error 123 a few times, stay silent, or refuse one PLU. The scale tests and the
// demo server use it.

#include "core/value/value.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

class QUdpSocket;

namespace tovix::test {

class FakeLabelScale : public QObject {
    Q_OBJECT
public:
    struct Row {
        int code = 0;
        QString name;
        qint64 price = 0;
    };

    explicit FakeLabelScale(QObject* parent = nullptr);
    ~FakeLabelScale() override;

    // Listens on 127.0.0.1; port 0 takes a free one.
    bool start(quint16 port = 0);
    quint16 port() const { return port_; }

    // The behaviour switches; each count is used up by the requests it answers.
    int busyReplies = 0;                        // answer the single byte 0x0B
    int retryCodeReplies = 0;                   // answer error 123
    bool silent = false;                        // answer nothing
    int refuseFromRequest = -1;                 // from this request on (0-based), answer nothing
    QSet<int> ignoredRequests;                  // these requests (0-based) get no answer
    bool answerFromOtherPort = false;           // reply from a second socket, as some scales do
    QMap<int, int> failingPlus;                 // PLU -> error code answered to its write
    QString password = QStringLiteral("5918");  // a wrong password is answered with error 1

    QMap<int, Row> rows;           // PLU -> row
    QList<QByteArray> requests;    // every datagram received
    QList<qint64> requestTimesMs;  // when each arrived (monotonic)
    int clears = 0;

    // {"port", "rows": [{"plu", "code", "name", "price"}], "requests", "clears"}
    Json toJson() const;
    // Resets the table and the switches (not the port).
    void reset();

    // Decodes the 28-byte name field (Windows-1251 without its zero padding).
    static QString decodeName(const QByteArray& field);

private:
    void onReadyRead();
    QByteArray answer(const QByteArray& request);

    QUdpSocket* socket_ = nullptr;
    QUdpSocket* other_ = nullptr;
    quint16 port_ = 0;
};

}  // namespace tovix::test
