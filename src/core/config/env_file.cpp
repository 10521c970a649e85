#include "core/config/env_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace tovix {

bool EnvFile::load(const QString& path) {
    QFile file(path);
    if (!file.exists()) {
        loadFromText({});
        return true;
    }
    if (!file.open(QIODevice::ReadOnly)) return false;
    loadFromText(QString::fromUtf8(file.readAll()));
    return true;
}

void EnvFile::loadFromText(const QString& text) {
    QHash<QString, QString> values;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        if (line.startsWith(QLatin1String("export "))) line = line.mid(7).trimmed();
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0) continue;
        const QString key = line.left(eq).trimmed();
        QString value = line.mid(eq + 1).trimmed();
        if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
            value.back() == value.front()) {
            value = value.mid(1, value.size() - 2);
        } else if (const int hash = value.indexOf(QLatin1String(" #")); hash >= 0) {
            value = value.left(hash).trimmed();
        }
        values.insert(key, value);
    }
    std::lock_guard lock(mutex_);
    values_ = std::move(values);
    loaded_ = true;
}

bool EnvFile::isLoaded() const {
    std::lock_guard lock(mutex_);
    return loaded_;
}

std::optional<QString> EnvFile::value(const QString& key) const {
    std::lock_guard lock(mutex_);
    if (!loaded_) throw EnvNotLoadedError();
    const auto it = values_.constFind(key);
    if (it == values_.constEnd()) return std::nullopt;
    return *it;
}

QString EnvFile::valueOr(const QString& key, const QString& fallback) const {
    return value(key).value_or(fallback);
}

EnvFile& EnvFile::instance() {
    static EnvFile file;
    return file;
}

QString EnvFile::defaultPath() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(".env"));
}

}  // namespace tovix
