/*
 * Appends JSON records as lines to numbered files per day and kind, deletes files to stay inside
 * the byte limits, and packs records and logs into a zip archive. append is the main path: it
 * refuses records that are too large or outside the window, runs maintain on a new local day,
 * makes room, picks the file to continue or numbers a new one, and leaves the path in dirty_ for
 * flush. currentFiles_ names the files being continued, so code that deletes a file also forgets
 * it there.
 */
#include "network_debugger/features/file_recording/network_log_store.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace tovix::network_debugger {

namespace {

const QRegularExpression kDayPattern(QStringLiteral(R"(^\d{4}-\d{2}-\d{2}$)"));
const QRegularExpression kNumberPattern(QStringLiteral(R"(-(\d+)\.jsonl$)"));

// Two steps, because QFile may still hold bytes in its own buffer: flush hands them to the system,
// and only then can they be forced to the device.
bool syncToDevice(QFile& file) {
    if (!file.flush()) return false;
#if defined(_WIN32)
    return _commit(file.handle()) == 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
}

void removeFileNow(const QString& path) {
    QFile file(path);
    if (!file.remove()) throw FileSystemError("cannot delete " + path.toStdString() + ": " + file.errorString().toStdString());
}

void appendNow(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        throw FileSystemError("cannot open " + path.toStdString() + ": " + file.errorString().toStdString());
    }
    if (file.write(bytes) != bytes.size()) {
        throw FileSystemError("cannot write " + path.toStdString() + ": " + file.errorString().toStdString());
    }
    file.close();
}

QString isoUtc(const QDateTime& time) {
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QStringLiteral("Z");
}

// Refuses names that could unpack outside the target folder. Whole path parts are compared with
// "..", so a/../b is refused while a..b passes.
bool isUnsafeEntryName(const QString& name) {
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) return true;
    if (name.size() >= 2 && name[1] == QLatin1Char(':') && name[0].isLetter()) return true;  // drive letter
    const auto parts = name.split(QLatin1Char('/'));
    return std::any_of(parts.begin(), parts.end(), [](const QString& part) { return part == QStringLiteral(".."); });
}

// Closes (discarding) an archive that was not written to the end.
struct ZipArchive {
    zip_t* handle = nullptr;
    ~ZipArchive() {
        if (handle) zip_discard(handle);
    }
    [[noreturn]] void fail(const std::string& what) const {
        throw FileSystemError(what + ": " + (handle ? zip_strerror(handle) : "no archive"));
    }
};

}  // namespace

NetworkLogStore::NetworkLogStore(QString root)
    : deleteFile(removeFileNow), writeRecord(appendNow), root_(std::move(root)) {}

namespace {

// Zero padding makes text order equal date order, which append and maintain rely on when they
// compare days as strings.
QString dayText(const QDate& date) {
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

// The first day of the window: six calendar days before the local date of `now`.
QString oldestKeptDay(const QDateTime& now, int windowDays) {
    return dayText(now.toLocalTime().date().addDays(-(windowDays - 1)));
}

}  // namespace

QString NetworkLogStore::day(const QDateTime& time) { return dayText(time.toLocalTime().date()); }

// Lists the whole tree. Hidden files are included, so the .sequence files count toward the total
// limit; links are left out.
std::vector<NetworkLogStore::FileEntry> NetworkLogStore::files() const {
    std::vector<FileEntry> out;
    QDirIterator it(root_, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        out.push_back({info.filePath(), info.fileName(), info.size()});
    }
    return out;
}

std::vector<NetworkLogStore::FileEntry> NetworkLogStore::filesIn(const QString& folder) const {
    std::vector<FileEntry> out;
    const auto entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const auto& info : entries) out.push_back({info.filePath(), info.fileName(), info.size()});
    return out;
}

// Compares the mapped paths, not the keys. The next append for that day and kind then takes a new
// number instead of recreating the deleted file.
void NetworkLogStore::forgetCurrentFile(const QString& path) {
    for (auto it = currentFiles_.begin(); it != currentFiles_.end();) {
        it = it->second == path ? currentFiles_.erase(it) : std::next(it);
    }
}

// Deletes files until the total is at most limit, and tells whether that was reached. Files not
// ending in .jsonl count toward the total but are never deleted, and a file whose delete fails
// stays counted while the next one is tried.
bool NetworkLogStore::makeRoom(std::vector<FileEntry> list, qint64 limit, bool allowErrors) {
    qint64 total = 0;
    for (const auto& f : list) total += f.size;
    const auto isErrors = [](const FileEntry& f) { return f.name.startsWith(QStringLiteral("errors-")); };
    // Error files come last. Within each group, path order means oldest day first and, through the
    // padded numbers, lowest number first.
    std::stable_sort(list.begin(), list.end(), [&](const FileEntry& a, const FileEntry& b) {
        if (isErrors(a) != isErrors(b)) return !isErrors(a);
        return a.path < b.path;
    });
    for (const auto& f : list) {
        if (total <= limit) break;
        if (!f.path.endsWith(QStringLiteral(".jsonl"))) continue;
        if (!allowErrors && isErrors(f)) continue;
        try {
            const qint64 length = QFileInfo(f.path).size();
            deleteFile(f.path);
            forgetCurrentFile(f.path);
            total -= length;
        } catch (const FileSystemError&) {
        }
    }
    return total <= limit;
}

bool NetworkLogStore::append(const Json& record, const QDateTime& now) {
    const QByteArray line =
        QByteArray::fromStdString(record.dump(-1, ' ', false, Json::error_handler_t::replace)) + '\n';
    if (line.size() > maxRecordBytes || line.size() > maxFileBytes) return false;

    const QString today = day(now);
    if (lastMaintainedDay_ != today) maintain(now);

    const auto dayValue = record.find("day");
    if (dayValue == record.end() || !dayValue->is_string()) throw std::runtime_error("record has no text day");
    const QString recordDay = QString::fromStdString(dayValue->get<std::string>());
    if (!kDayPattern.match(recordDay).hasMatch()) return false;
    if (recordDay < oldestKeptDay(now, windowDays) || recordDay > today) return false;

    const QString dayFolder = root_ + QLatin1Char('/') + recordDay;
    if (QFileInfo(dayFolder).isSymLink()) return false;
    if (!QDir().mkpath(dayFolder)) throw FileSystemError("cannot create " + dayFolder.toStdString());

    // Beyond the line, 32 bytes stay free for the .sequence file, which may be created or grow
    // after this check; its number has at most 19 digits. A 1000-byte line needs 1032, so the
    // day's files may hold at most 104856568 bytes before the write.
    const qint64 need = line.size() + roomHeadroom;
    // The first two passes spare error files in the day and in the whole tree; only if space is
    // still short do the next two delete them. This runs before the current file is looked up,
    // because that file may be deleted here.
    makeRoom(filesIn(dayFolder), maxDayBytes - need, false);
    makeRoom(files(), maxTotalBytes - need, false);
    if (!makeRoom(filesIn(dayFolder), maxDayBytes - need)) return false;
    if (!makeRoom(files(), maxTotalBytes - need)) return false;

    const auto failed = record.find("failed");
    const QString kind = failed != record.end() && failed->is_boolean() && failed->get<bool>() ? QStringLiteral("errors")
                                                                                               : QStringLiteral("success");
    const QString key = recordDay + QLatin1Char('/') + kind;

    auto current = currentFiles_.find(key);
    bool fresh = current == currentFiles_.end();
    if (!fresh) {
        const QFileInfo info(current->second);
        // A file this line would push past the limit is not continued: 5242000 bytes plus a
        // 1000-byte line exceeds 5242880, so a new file begins.
        fresh = !info.exists() || info.size() + line.size() > maxFileBytes;
    }
    if (fresh) {
        const QString sequencePath = dayFolder + QStringLiteral("/.sequence");
        if (QFileInfo(sequencePath).isSymLink()) return false;
        // The highest of the remembered number, from the cache or .sequence, and the numbers in
        // the file names. With 7 in .sequence and a file numbered 9, the next is 10. Success and
        // error files share this count; unreadable text counts as 0.
        qint64 last = 0;
        if (auto cached = lastNumbers_.find(recordDay); cached != lastNumbers_.end()) {
            last = cached->second;
        } else if (QFile sequence(sequencePath); sequence.exists()) {
            if (!sequence.open(QIODevice::ReadOnly)) throw FileSystemError("cannot read " + sequencePath.toStdString());
            bool ok = false;
            last = sequence.readAll().trimmed().toLongLong(&ok);
            if (!ok) last = 0;
        }
        for (const auto& f : filesIn(dayFolder)) {
            const auto match = kNumberPattern.match(f.path);
            if (match.hasMatch()) last = std::max(last, match.captured(1).toLongLong());
        }
        const qint64 number = last + 1;
        // The number is forced to the device before a file can carry it, so it stays used even if
        // that file is later deleted.
        QFile sequence(sequencePath);
        if (!sequence.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            sequence.write(QByteArray::number(number)) < 0 || !syncToDevice(sequence)) {
            throw FileSystemError("cannot write " + sequencePath.toStdString());
        }
        sequence.close();
        lastNumbers_[recordDay] = number;
        const QString path =
            dayFolder + QLatin1Char('/') + kind + QStringLiteral("-%1.jsonl").arg(number, 6, 10, QLatin1Char('0'));
        current = currentFiles_.insert_or_assign(key, path).first;
    }

    const QString path = current->second;
    try {
        writeRecord(path, line);
    } catch (const FileSystemError&) {
        // The failed write may have left part of a line behind, so the next record of this kind
        // opens a new file instead of continuing after it.
        currentFiles_.erase(key);
        throw;
    }
    dirty_.insert(path);
    return true;
}

// Every real folder directly under the root that is not a day inside the window is removed, so
// nothing else may keep folders there. The day is noted last, so an exception on a new day makes
// the next append run this again.
void NetworkLogStore::maintain(const QDateTime& now) {
    if (!QDir().mkpath(root_)) throw FileSystemError("cannot create " + root_.toStdString());
    const QString today = day(now);
    const QString oldest = oldestKeptDay(now, windowDays);
    const auto inWindow = [&](const QString& d) { return d >= oldest && d <= today; };

    const auto folders = QDir(root_).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
    for (const auto& folder : folders) {
        const QString name = folder.fileName();
        if (!inWindow(name) || !kDayPattern.match(name).hasMatch()) QDir(folder.filePath()).removeRecursively();
    }

    for (auto it = currentFiles_.begin(); it != currentFiles_.end();) {
        it = inWindow(it->first.left(10)) ? std::next(it) : currentFiles_.erase(it);
    }
    for (auto it = lastNumbers_.begin(); it != lastNumbers_.end();) {
        it = inWindow(it->first) ? std::next(it) : lastNumbers_.erase(it);
    }
    for (auto it = dirty_.begin(); it != dirty_.end();) {
        it = QFileInfo::exists(*it) ? std::next(it) : dirty_.erase(it);
    }

    for (const auto& f : files()) {
        if (f.path.endsWith(QStringLiteral(".jsonl")) && f.size > maxFileBytes) {
            try {
                deleteFile(f.path);
                forgetCurrentFile(f.path);
            } catch (const FileSystemError&) {
            }
        }
    }

    const auto dayFolders = QDir(root_).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
    // The passes that spare error files cover each day and the whole tree before the two that may
    // delete them.
    for (const auto& folder : dayFolders) makeRoom(filesIn(folder.filePath()), maxDayBytes, false);
    makeRoom(files(), maxTotalBytes, false);
    for (const auto& folder : dayFolders) makeRoom(filesIn(folder.filePath()), maxDayBytes);
    makeRoom(files(), maxTotalBytes);

    lastMaintainedDay_ = today;
}

void NetworkLogStore::flush() {
    // Loops over a copy because paths are erased from dirty_ on the way. A path goes only after
    // its sync, so a failed one and those after it are left for the next flush.
    const auto paths = dirty_;
    for (const auto& path : paths) {
        QFile file(path);
        if (file.exists()) {
            // Append is needed here: WriteOnly alone would truncate the file.
            if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || !syncToDevice(file)) {
                throw FileSystemError("cannot flush " + path.toStdString());
            }
            file.close();
        }
        dirty_.erase(path);
    }
}

void NetworkLogStore::exportArchive(const QString& archivePath, const std::optional<QString>& password,
                                    const std::optional<QString>& applicationLogFolder,
                                    const QString& applicationLogFolderName,
                                    const std::vector<std::pair<QString, QString>>& extraFiles,
                                    const ExportOptions& options) {
    if (options.includeNetworkLogs) {
        maintain(QDateTime::currentDateTime());
        flush();
    }

    ZipArchive archive;
    int error = 0;
    archive.handle = zip_open(QFile::encodeName(archivePath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive.handle) {
        zip_error_t zerror;
        zip_error_init_with_code(&zerror, error);
        const std::string text = zip_error_strerror(&zerror);
        zip_error_fini(&zerror);
        throw FileSystemError("cannot create " + archivePath.toStdString() + ": " + text);
    }
    const QByteArray secret = password ? password->toUtf8() : QByteArray();

    // Takes over the source: a successful zip_file_add hands it to the archive, a failed one
    // leaves it here to be freed. A later entry of the same name replaces the earlier one, so
    // extraFiles win over the folders.
    const auto addEntry = [&](const QString& name, zip_source_t* source) {
        if (!source) archive.fail("cannot read the data of " + name.toStdString());
        const zip_int64_t index =
            zip_file_add(archive.handle, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            zip_source_free(source);
            archive.fail("cannot add " + name.toStdString());
        }
        if (zip_set_file_compression(archive.handle, zip_uint64_t(index), ZIP_CM_DEFLATE, 0) != 0) {
            archive.fail("cannot compress " + name.toStdString());
        }
        if (password && zip_file_set_encryption(archive.handle, zip_uint64_t(index), ZIP_EM_AES_256, secret.constData()) != 0) {
            archive.fail("cannot encrypt " + name.toStdString());
        }
    };
    const auto checkName = [](const QString& name) {
        if (isUnsafeEntryName(name)) throw std::invalid_argument("Invalid argument (name): Unsafe archive entry");
    };
    const auto addFile = [&](const QString& name, const QString& path) {
        checkName(name);
        // The file is opened and streamed while the archive is written, and closed after.
        addEntry(name, zip_source_file(archive.handle, QFile::encodeName(path).constData(), 0, -1));
    };
    // Entry names are the prefix plus the path below the folder. onlyRecords leaves out .sequence
    // and other files not ending in .jsonl.
    const auto addTree = [&](const QString& folder, const QString& prefix, bool onlyRecords) {
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDirIterator::Subdirectories);
        const QDir base(folder);
        while (it.hasNext()) {
            const QString path = it.next();
            if (onlyRecords && !path.endsWith(QStringLiteral(".jsonl"))) continue;
            addFile(prefix + base.relativeFilePath(path), path);
        }
    };

    if (options.includeNetworkLogs) {
        Json manifest = Json::object();
        manifest["schemaVersion"] = 2;
        manifest["legacyUnversionedRecordsSupported"] = true;
        manifest["exportedAt"] = isoUtc(QDateTime::currentDateTimeUtc()).toStdString();
        // Set after the defaults, so a caller's key replaces a default of the same name.
        for (auto it = options.manifest.begin(); it != options.manifest.end(); ++it) manifest[it.key()] = it.value();
        const std::string text = manifest.dump(-1, ' ', false, Json::error_handler_t::replace);
        // The bytes are read in zip_close, after text is gone, so the archive needs its own copy.
        // The last argument of zip_source_buffer makes libzip release it with free, hence malloc;
        // if no source was made, it is still owned here.
        void* copy = std::malloc(text.size() ? text.size() : 1);
        if (!copy) throw std::bad_alloc();
        std::memcpy(copy, text.data(), text.size());
        zip_source_t* source = zip_source_buffer(archive.handle, copy, text.size(), 1);
        if (!source) std::free(copy);
        const QString name = QStringLiteral("network_logs/manifest.json");
        checkName(name);
        addEntry(name, source);
        addTree(root_, QStringLiteral("network_logs/"), true);
    }
    if (applicationLogFolder) addTree(*applicationLogFolder, applicationLogFolderName + QLatin1Char('/'), false);
    for (const auto& [name, path] : extraFiles) addFile(name, path);

    // The added files are read, compressed and encrypted here, so they must still exist. On
    // failure the archive stays open, which lets fail read its error and the destructor discard
    // it.
    if (zip_close(archive.handle) != 0) archive.fail("cannot write " + archivePath.toStdString());
    archive.handle = nullptr;
}

}  // namespace tovix::network_debugger
