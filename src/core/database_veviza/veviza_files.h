#pragma once

// Where the classifier's files live: "veviza.sqlite" and the download part files beside the main
// database. Without a folder the classifier is kept in memory and nothing is downloaded.

#include <QCoroTask>
#include <QString>

#include <optional>

namespace tovix {

class VevizaFiles {
public:
    VevizaFiles() = default;  // no folder
    explicit VevizaFiles(QString directory) : directory_(std::move(directory)) {}

    // The main database's folder; any failure is logged and gives the files without a folder.
    static QCoro::Task<VevizaFiles> resolve();

    const std::optional<QString>& directory() const { return directory_; }
    std::optional<QString> databaseFile() const;
    // "veviza-snapshot-<version>.ndjson.zst.part" in the folder; throws a state error without one.
    QString partOf(qint64 version) const;
    // Deletes the part files of the folder except the one of `keepVersion`. Errors propagate.
    QCoro::Task<void> deleteParts(std::optional<qint64> keepVersion = std::nullopt) const;
    void deletePartsNow(std::optional<qint64> keepVersion = std::nullopt) const;

private:
    std::optional<QString> directory_;
};

}  // namespace tovix
