#pragma once

#include <QByteArray>
#include <QString>

namespace tovix::shtrih {

// The scale's fixed text field: trimmed, Uzbek Cyrillic letters folded to their Russian
// neighbours, Windows-1251 by code point (anything else one "?"), cut or zero-padded to 28 bytes.
class ShtrihTextEncoder {
public:
    static constexpr int kFieldLength = 28;
    explicit ShtrihTextEncoder(QString encoding = QStringLiteral("windows1251")) : encoding_(std::move(encoding)) {}
    QByteArray encodeFixed(const QString& text) const;
    const QString& encoding() const { return encoding_; }

private:
    QString encoding_;
};

}  // namespace tovix::shtrih
