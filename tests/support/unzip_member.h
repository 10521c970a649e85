#pragma once

// One member of a zip archive (an .xlsx file, for one), read with the system's unzip.

#include <QByteArray>
#include <QProcess>
#include <QString>

namespace tovix::test {

// The member's bytes; empty when the archive or the member cannot be read.
inline QByteArray unzipMember(const QString& archive, const QString& member) {
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), archive, member});
    if (!p.waitForFinished(10000)) return {};
    return p.readAllStandardOutput();
}

}  // namespace tovix::test
