#pragma once

// The environment file ".env" that ships beside the program: KEY=VALUE lines, '#' comments, values
// optionally in quotes. Loaded once at start-up; other parts read their keys from it.

#include <QHash>
#include <QString>

#include <optional>
#include <stdexcept>

namespace tovix {

class EnvFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class EnvFile {
public:
    // The file beside the executable.
    static QString defaultPath();

    // Reads and parses the file; fails when it is missing or unreadable.
    static QHash<QString, QString> parseFile(const QString& path);
    static QHash<QString, QString> parse(const QString& text);

    // Loads the process-wide values.
    static void load(const QString& path);
    static std::optional<QString> value(const QString& key);
    static bool isLoaded();
};

}  // namespace tovix
