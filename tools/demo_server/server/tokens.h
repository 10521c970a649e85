#pragma once

// Access and refresh tokens with real lifetimes. A refresh hands out a new pair and retires the
// refresh token it used.

#include <QDateTime>
#include <QHash>
#include <QString>

#include <functional>

namespace tovix::demo {

struct TokenPair {
    QString accessToken;
    QString refreshToken;
    qint64 expiresIn = 0;         // seconds
    qint64 refreshExpiresIn = 0;  // seconds
    QDateTime accessExpiresAt;
};

class TokenBook {
public:
    using Clock = std::function<QDateTime()>;

    TokenBook(qint64 accessSeconds, qint64 refreshSeconds);

    // A pair for the user on the device the service numbered at the sign-in (0: none).
    TokenPair issue(const QString& userId, qint64 deviceNumber = 0);
    // The user of a valid, unexpired access token; empty otherwise.
    QString userOfAccess(const QString& token) const;
    // The device number the token was issued for; 0 when none or the token is not valid.
    qint64 deviceOfAccess(const QString& token) const;
    // A new pair for a valid refresh token (the old one is spent); empty tokens otherwise.
    TokenPair refresh(const QString& refreshToken);
    // Every access token issued so far is expired from now on; refresh tokens stay valid.
    void expireAccessTokens();
    void setClock(Clock clock) { clock_ = std::move(clock); }
    void setAccessSeconds(qint64 s) { accessSeconds_ = s; }
    int liveAccessTokens() const;

private:
    struct Entry {
        QString userId;
        QDateTime expiresAt;
        qint64 device = 0;
    };
    QDateTime now() const { return clock_ ? clock_() : QDateTime::currentDateTimeUtc(); }
    static QString newToken(const char* kind);

    qint64 accessSeconds_;
    qint64 refreshSeconds_;
    QHash<QString, Entry> access_;
    QHash<QString, Entry> refresh_;
    Clock clock_;
};

}  // namespace tovix::demo
