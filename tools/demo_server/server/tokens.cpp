/*
 * Issues access and refresh tokens and checks them against an expiry time kept for each. The two
 * kinds live in separate tables, so a refresh token is not accepted as an access token or the
 * other way round. All times come from now(), which a replaced clock can move. Expired entries are
 * not removed, only treated as invalid.
 */
#include "server/tokens.h"

#include <QRandomGenerator>

namespace tovix::demo {

TokenBook::TokenBook(qint64 accessSeconds, qint64 refreshSeconds)
    : accessSeconds_(accessSeconds), refreshSeconds_(refreshSeconds) {}

QString TokenBook::newToken(const char* kind) {
    // Tokens are secrets: drawn from the system generator, never from the store's seed.
    QByteArray raw(24, Qt::Uninitialized);
    // fillRange() works in 32-bit words: 24 bytes are 6 words. The size must stay a multiple of 4,
    // or the last bytes remain uninitialised.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(raw.data()), raw.size() / 4);
    return QString::fromLatin1(kind) + QLatin1Char('.') +
           QString::fromLatin1(raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

TokenPair TokenBook::issue(const QString& userId, qint64 deviceNumber) {
    TokenPair p;
    p.accessToken = newToken("at");
    p.refreshToken = newToken("rt");
    p.expiresIn = accessSeconds_;
    p.refreshExpiresIn = refreshSeconds_;
    // The lifetime is fixed at this moment; a later setAccessSeconds() changes only tokens issued
    // after it.
    p.accessExpiresAt = now().addSecs(accessSeconds_);
    access_.insert(p.accessToken, Entry{userId, p.accessExpiresAt, deviceNumber});
    refresh_.insert(p.refreshToken, Entry{userId, now().addSecs(refreshSeconds_), deviceNumber});
    return p;
}

QString TokenBook::userOfAccess(const QString& token) const {
    auto it = access_.constFind(token);
    // A token is already invalid at the very second it expires, the same boundary
    // liveAccessTokens() uses.
    if (token.isEmpty() || it == access_.constEnd() || it->expiresAt <= now()) return {};
    return it->userId;
}

qint64 TokenBook::deviceOfAccess(const QString& token) const {
    return userOfAccess(token).isEmpty() ? 0 : access_.value(token).device;
}

TokenPair TokenBook::refresh(const QString& refreshToken) {
    auto it = refresh_.find(refreshToken);
    if (refreshToken.isEmpty() || it == refresh_.end() || it->expiresAt <= now()) return {};
    // Both values are copied first, because erase() destroys the entry they are read from.
    const QString user = it->userId;
    const qint64 device = it->device;
    // Removing the entry makes the refresh token good for one use. The access token issued along
    // with it stays valid until it expires.
    refresh_.erase(it);
    return issue(user, device);
}

void TokenBook::expireAccessTokens() {
    const QDateTime past = now().addSecs(-1);
    for (auto& e : access_) e.expiresAt = past;
}

int TokenBook::liveAccessTokens() const {
    int n = 0;
    const QDateTime t = now();
    for (const auto& e : access_) n += e.expiresAt > t ? 1 : 0;
    return n;
}

}  // namespace tovix::demo
