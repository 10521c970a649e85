/*
 * Masks tokens in a copy of the text by running five patterns over it in turn, keeping the label
 * before a value so the message stays readable. For example, "?token=abc&page=2" becomes
 * "?token=<redacted>&page=2".
 */
#include "app/safe_error_text.h"

#include <QRegularExpression>

namespace tovix::app {

QString safeErrorText(const QString& text) {
    static const QString kHidden = QStringLiteral("<redacted>");
    static const QRegularExpression bearer(QStringLiteral("(Bearer)\\s+[^\\s\"',;&]+"),
                                           QRegularExpression::CaseInsensitiveOption);
    // The lookahead leaves the Bearer scheme to the pattern above, so "Authorization: Bearer abc"
    // ends as "Authorization: Bearer <redacted>".
    static const QRegularExpression header(QStringLiteral("(\"?Authorization\"?\\s*[:=]\\s*\"?)(?!Bearer\\b)[^\\s\"',;&]+"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression query(
        QStringLiteral("([?&](?:access_?token|refresh_?token|token|tovixAccessToken|tovixRefreshToken)=)[^&\\s\"']+"),
        QRegularExpression::CaseInsensitiveOption);
    // Matching stops before the closing quote, which keeps the JSON shape. An empty value is
    // replaced too.
    static const QRegularExpression jsonField(
        QStringLiteral("(\"(?:access_?token|refresh_?token|token|tovixAccessToken|tovixRefreshToken)\"\\s*:\\s*\")[^\"]*"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression jwt(QStringLiteral("eyJ[A-Za-z0-9_-]+\\.[A-Za-z0-9_-]+\\.[A-Za-z0-9_-]*"));

    QString out = text;
    out.replace(jwt, kHidden);
    out.replace(bearer, QStringLiteral("\\1 ") + kHidden);
    out.replace(header, QStringLiteral("\\1") + kHidden);
    out.replace(query, QStringLiteral("\\1") + kHidden);
    out.replace(jsonField, QStringLiteral("\\1") + kHidden);
    return out;
}

}  // namespace tovix::app
