/*
 * Reads KEY=value text into a process-wide table that is looked up under a mutex. Parsing touches
 * no shared state; load() then replaces the whole table, so keys absent from the new file
 * disappear. Before the first load, lookups yield nullopt.
 */
#include "core/config/env_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMutex>

namespace tovix {

namespace {

struct Loaded {
    QMutex mutex;
    bool loaded = false;
    QHash<QString, QString> values;
};

Loaded& loaded() {
    static Loaded l;
    return l;
}

}  // namespace

QString EnvFile::defaultPath() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(".env"));
}

QHash<QString, QString> EnvFile::parse(const QString& text) {
    QHash<QString, QString> values;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        // Drops the seven characters of the prefix, so "export A=1" gives A the value 1.
        if (line.startsWith(QStringLiteral("export "))) line = line.mid(7).trimmed();
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Skips a line with no '=' (-1) or with nothing before it (0).
        if (eq <= 0) continue;
        const QString key = line.left(eq).trimmed();
        QString value = line.mid(eq + 1).trimmed();
        // The size check keeps a lone quote from counting as both ends. Text inside matching
        // quotes stays whole, including any " #".
        if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
            value.back() == value.front()) {
            value = value.mid(1, value.size() - 2);
        } else if (const qsizetype hash = value.indexOf(QStringLiteral(" #")); hash >= 0) {
            // A comment needs the space before it: "a #b" becomes "a", while "a#b" stays.
            value = value.left(hash).trimmed();
        }
        // A repeated key keeps its last value.
        values.insert(key, value);
    }
    return values;
}

QHash<QString, QString> EnvFile::parseFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw EnvFileError(QStringLiteral("The environment file %1 cannot be read: %2").arg(path, file.errorString()).toStdString());
    }
    return parse(QString::fromUtf8(file.readAll()));
}

void EnvFile::load(const QString& path) {
    // Parsed before locking: an unreadable file throws here and leaves the earlier table in place.
    auto values = parseFile(path);
    QMutexLocker lock(&loaded().mutex);
    loaded().values = std::move(values);
    loaded().loaded = true;
}

std::optional<QString> EnvFile::value(const QString& key) {
    QMutexLocker lock(&loaded().mutex);
    auto it = loaded().values.constFind(key);
    if (it == loaded().values.constEnd()) return std::nullopt;
    return *it;
}

bool EnvFile::isLoaded() {
    QMutexLocker lock(&loaded().mutex);
    return loaded().loaded;
}

}  // namespace tovix
