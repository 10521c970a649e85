/*
 * Decides whether a reply means success. shtrihParse reduces the bytes to a command, an error code
 * and an optional warning, and validate turns these into a normal return or an exception. The
 * checks run in a fixed order: warning, then unknown command, then error code.
 */
#include "shtrih_api/src/protocol/shtrih_response_validator.h"

#include "shtrih_api/src/protocol/shtrih_errors.h"

#include <QString>

#include <optional>

namespace tovix::shtrih {

namespace {

struct ShtrihParsedResponse {
    int command = 0;
    int errorCode = 0;
    std::optional<QString> warning;
};

ShtrihParsedResponse shtrihParse(const QByteArray& raw) {
    if (raw.isEmpty()) return {0, 0, QStringLiteral("empty response")};
    const auto first = quint8(raw[0]);
    // Only the first byte counts here, so a busy reply of any length ends as a warning.
    if (first == 0x0B) return {0x0B, 0, QStringLiteral("device is busy")};
    // A lone control byte stands in for the command. 0x05 and 0x06 are accepted by validate, while
    // 0x15 is not among its known commands and is thrown as unexpected.
    if (raw.size() == 1 && (first == 0x05 || first == 0x06 || first == 0x15)) return {first, 0, std::nullopt};
    if (first == 0x02) {
        if (raw.size() < 3) return {0, 0, QStringLiteral("response too short")};
        if (raw.size() == 3) return {quint8(raw[2]), 0, QStringLiteral("response has no error code")};
        // The bytes 02 02 50 00 give command 0x50 and error 0, which passes; with 07 as the last
        // byte the error code is 7.
        return {quint8(raw[2]), quint8(raw[3]), std::nullopt};
    }
    return {0, 0, QStringLiteral("unexpected first byte: 0x") + QString::number(first, 16)};
}

}  // namespace

void ShtrihResponseValidator::validate(const QByteArray& reply) {
    const ShtrihParsedResponse parsed = shtrihParse(reply);
    const QString raw = QString::fromLatin1(reply.toHex());
    if (parsed.warning) throw ShtrihStateError(QStringLiteral("parse response warning: %1 (raw=%2)").arg(*parsed.warning, raw));
    const int c = parsed.command;
    const bool known = c == 0x50 || c == 0x13 || c == 0x18 || c == 0x06 || c == 0x05;
    if (!known) {
        throw ShtrihStateError(QStringLiteral("unexpected response cmd=0x%1 (raw=%2)").arg(QString::number(parsed.command, 16), raw));
    }
    if (parsed.errorCode != 0) {
        throw StateErrorWithStatusCode(QStringLiteral("device returned error code %1 (raw=%2)").arg(parsed.errorCode).arg(raw),
                                       parsed.errorCode);
    }
}

}  // namespace tovix::shtrih
