#pragma once

// The environment file (".env") shipped beside the program: KEY=VALUE lines, "#" comments,
// optional single or double quotes around a value. Loaded once at start-up.

#include <QHash>
#include <QString>

#include <mutex>
#include <optional>
#include <stdexcept>

namespace tovix {

class EnvNotLoadedError : public std::logic_error {
public:
    EnvNotLoadedError() : std::logic_error("The environment file was not loaded") {}
};

class EnvFile {
public:
    // A missing file loads as empty; false only when it exists and cannot be read.
    bool load(const QString& path);
    void loadFromText(const QString& text);
    bool isLoaded() const;
    // Throws EnvNotLoadedError before load.
    std::optional<QString> value(const QString& key) const;
    QString valueOr(const QString& key, const QString& fallback) const;

    // The process-wide file.
    static EnvFile& instance();
    // ".env" beside the executable.
    static QString defaultPath();

private:
    mutable std::mutex mutex_;
    QHash<QString, QString> values_;
    bool loaded_ = false;
};

}  // namespace tovix
