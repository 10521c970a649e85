/*
 * Decides which update policy, if any, applies to this installation, and keeps the user's choice
 * of the internal channel on disk. The repository picks the channel, and the source fetches the
 * remote text and narrows its entries to one by platform, channel, architecture and rollout share.
 * No result means that no update is on offer, while a malformed policy is an error, and a
 * configuration that hasn't arrived yet is reported as pending. Errors are converted to the
 * failure kind of their area at the repository and store boundaries.
 */
#include "features/desktop_update/data/desktop_update_policy.h"

#include "core/debugging/log.h"
#include "core/services/remote_config/remote_config_service.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <filesystem>
#include <stdexcept>
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace tovix::desktop_update {

namespace {

const char kPolicyKey[] = "desktop_update_policy";

[[noreturn]] void policyFormat(const char* message) { throw DesktopUpdateFormatError(QString::fromLatin1(message)); }

// Doesn't throw for a missing or mistyped key but gives an empty text, so an entry can be tested
// for a match without failing the whole document.
QString jsonTextOf(const Json& entry, const char* key) {
    const auto it = entry.find(key);
    return it != entry.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// A text that must be there; a type failure otherwise.
QString requiredText(const Json& entry, const char* key) {
    const auto it = entry.find(key);
    if (it == entry.end() || !it->is_string()) throw std::runtime_error(std::string(key) + " must be a string");
    return QString::fromStdString(it->get<std::string>());
}

// Accepts only a JSON true or false; 1 or "true" is refused.
bool requiredBool(const Json& entry, const char* key) {
    const auto it = entry.find(key);
    if (it == entry.end() || !it->is_boolean()) throw std::runtime_error(std::string(key) + " must be a boolean");
    return it->get<bool>();
}

// Accepts one string or a non-empty list of strings. The format error it throws isn't caught in
// parse, so a bad list in an entry for this platform and channel fails the whole policy.
QList<DesktopUpdateArchitecture> architecturesOf(const Json& entry) {
    const auto it = entry.find("architecture");
    QList<DesktopUpdateArchitecture> out;
    if (it != entry.end() && it->is_string()) {
        out.append(architectureFromName(QString::fromStdString(it->get<std::string>())));
        return out;
    }
    if (it == entry.end() || !it->is_array() || it->empty()) policyFormat("architecture must be a non-empty list of strings");
    for (const Json& a : *it) {
        if (!a.is_string() || a.get<std::string>().empty()) policyFormat("architecture must be a non-empty list of strings");
        out.append(architectureFromName(QString::fromStdString(a.get<std::string>())));
    }
    return out;
}

// Accepts "1.2.3" and "1.2.3-beta.1", and refuses "1.2", "v1.2.3" and "1.2.3+5". The parsed
// version is dropped; the call is only a further check.
void validateTargetVersion(const QString& version) {
    static const QRegularExpression pattern(QStringLiteral("^\\d+\\.\\d+\\.\\d+(?:-[0-9A-Za-z.-]+)?$"));
    if (!pattern.match(version).hasMatch()) policyFormat("Invalid targetVersion");
    SemanticVersion::parse(version);
}

// Must be called from a catch block, with the exception being handled. As it never returns, read()
// needs no return value after its handler.
[[noreturn]] void rethrowAsTrackStorage(std::exception_ptr error) {
    throw DesktopUpdateError::from(error, DesktopUpdateFailure::trackStorage);
}

}  // namespace

// Gives the installation a fixed place from 0 to 99 for one target version. The same inputs always
// give the same bucket, so raising the rollout from 10 to 30 keeps the first group in and adds to
// it. Changing the order, the separator or a name would move installations to other buckets in the
// middle of a rollout.
int rolloutBucket(DesktopUpdatePlatform platform, DesktopUpdateArchitecture architecture, DesktopUpdateChannel channel,
                  const QString& targetVersion, const QString& installationId) {
    const QString text = QStringList{nameOf(platform), nameOf(architecture), nameOf(channel), targetVersion, installationId}.join(QLatin1Char('/'));
    const QByteArray digest = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
    const auto* d = reinterpret_cast<const unsigned char*>(digest.constData());
    // Joins the first four bytes with the highest first, so the result is the same on every
    // processor. Bytes 0, 0, 1, 44 give 300 and so bucket 0. The unsigned type keeps the remainder
    // from being negative.
    const quint32 head = (quint32(d[0]) << 24) | (quint32(d[1]) << 16) | (quint32(d[2]) << 8) | quint32(d[3]);
    return int(head % 100u);
}

RemoteUpdatePolicySource::RemoteUpdatePolicySource(std::shared_ptr<RemoteConfigService> config, std::function<bool()> activated, Client client)
    : config_(std::move(config)), activated_(std::move(activated)), client_(std::move(client)) {}

std::optional<DesktopUpdatePolicyDto> RemoteUpdatePolicySource::read(DesktopUpdateChannel channel) const {
    const QString value = config_ ? config_->getStringConfigParameter(QString::fromLatin1(kPolicyKey)) : QString();
    // An empty value means "no policy" only once the configuration is activated. Before that, or
    // with no activated_ callback, it means the answer isn't known yet, and the caller must be
    // able to tell the two apart.
    if (value.trimmed().isEmpty() && !(activated_ && activated_())) throw DesktopUpdatePolicyPending{};
    return parse(value, channel);
}

Subscription RemoteUpdatePolicySource::changes(std::function<void()> fn) const {
    // Without a configuration service the subscription is empty and the callback is never called.
    if (!config_) return {};
    return config_->watchConfigUpdates(std::move(fn));
}

DesktopUpdateSelectorDto DesktopUpdateSelectorDto::fromJson(const Json& entry) {
    return {platformFromName(jsonTextOf(entry, "platform")), channelFromName(jsonTextOf(entry, "channel"))};
}

DesktopUpdateAudienceDto DesktopUpdateAudienceDto::fromJson(const Json& entry) { return {architecturesOf(entry)}; }

// All four switches must be present even when updatesEnabled is false, so a disabled entry that
// lacks one is an error, not a quiet "no update".
DesktopUpdateOptionsDto DesktopUpdateOptionsDto::fromJson(const Json& entry) {
    return {requiredBool(entry, "updatesEnabled"), requiredBool(entry, "isAutoDownload"), requiredBool(entry, "isForceUpdate"),
            requiredBool(entry, "allowDowngrade")};
}

DesktopUpdatePolicyDto DesktopUpdatePolicyDto::fromJson(const Json& entry) {
    DesktopUpdatePolicyDto dto;
    dto.targetVersion = requiredText(entry, "targetVersion");
    dto.isAutoDownload = requiredBool(entry, "isAutoDownload");
    dto.isForceUpdate = requiredBool(entry, "isForceUpdate");
    dto.allowDowngrade = requiredBool(entry, "allowDowngrade");
    const auto rollout = entry.find("rollout");
    // 50.0 is not an integer; an integer outside 0..100 is refused too.
    if (rollout == entry.end() || !rollout->is_number_integer()) policyFormat("Invalid rollout");
    // Read as 64 bits before the range check; narrowed first, 4294967346 would become 50 and pass.
    const auto percent = rollout->get<qint64>();
    if (percent < 0 || percent > 100) policyFormat("Invalid rollout");
    dto.rollout = int(percent);
    return dto;
}

// Selects the entry first and validates it afterwards, so wrong options in entries for other
// clients do no harm. An empty text, no matching entry, updates switched off and a rollout that
// leaves this installation out all give no policy.
std::optional<DesktopUpdatePolicyDto> RemoteUpdatePolicySource::parse(const QString& value, DesktopUpdateChannel channel) const {
    if (value.trimmed().isEmpty()) return std::nullopt;
    Json document;
    try {
        document = Json::parse(value.toStdString());
    } catch (const Json::exception& e) {
        throw DesktopUpdateFormatError(QString::fromUtf8(e.what()));
    }
    if (!document.is_array()) policyFormat("desktop_update_policy must be a JSON array");
    // Points into document, which must stay alive and unchanged until the last use below.
    const Json* selected = nullptr;
    for (const Json& entry : document) {
        if (!entry.is_object()) continue;
        // The audience is read only for entries of this platform and channel, so a broken entry
        // of another channel never fails the parse.
        if (DesktopUpdateSelectorDto::fromJson(entry) != DesktopUpdateSelectorDto{client_.platform, channel}) continue;
        if (!DesktopUpdateAudienceDto::fromJson(entry).architectures.contains(client_.architecture)) continue;
        // Two entries may share a platform and channel if their architectures differ. If both
        // cover this client, the policy is refused instead of letting the order decide, even when
        // one of them has updates switched off.
        if (selected) policyFormat("Duplicate desktop update policy");
        selected = &entry;
    }
    if (!selected) return std::nullopt;
    DesktopUpdatePolicyDto dto;
    try {
        if (!DesktopUpdateOptionsDto::fromJson(*selected).updatesEnabled) return std::nullopt;
        dto = DesktopUpdatePolicyDto::fromJson(*selected);
        validateTargetVersion(dto.targetVersion);
    } catch (const DesktopUpdateFormatError&) {
        throw;
    } catch (const std::exception& e) {
        throw DesktopUpdateFormatError(QStringLiteral("Invalid desktop update policy: ") + QString::fromUtf8(e.what()));
    }
    if (dto.rollout <= 0) return std::nullopt;
    if (dto.rollout < 100) {
        // Without an id no bucket can be worked out, so such an installation is left out of
        // partial rollouts and gets the policy only at 100.
        if (client_.installationId.isEmpty()) return std::nullopt;
        // Buckets start at 0, so a rollout of 30 lets in 0 to 29 and leaves out 30 to 99.
        if (rolloutBucket(client_.platform, client_.architecture, channel, dto.targetVersion, client_.installationId) >= dto.rollout) {
            return std::nullopt;
        }
    }
    return dto;
}

bool FileDesktopUpdateTrackStore::read() {
    try {
        QFile file(path_);
        // A missing file is the normal state before the first choice and means false. A file that
        // exists but can't be read or understood is an error instead.
        if (!file.exists()) return false;
        if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(file.errorString().toStdString());
        const Json document = Json::parse(file.readAll().toStdString());
        if (!document.is_object()) throw DesktopUpdateFormatError(QStringLiteral("Invalid desktop update track preference"));
        const auto it = document.find("internalUpdates");
        if (it == document.end() || !it->is_boolean()) throw std::runtime_error("internalUpdates must be a boolean");
        return it->get<bool>();
    } catch (...) {
        rethrowAsTrackStorage(std::current_exception());
    }
}

void FileDesktopUpdateTrackStore::write(bool internalUpdates) {
    try {
        const QFileInfo info(path_);
        if (!QDir().mkpath(info.absolutePath())) throw std::runtime_error("cannot create the folder " + info.absolutePath().toStdString());
        // The temporary file lies beside the target, so the rename stays within one file system
        // and can replace the target in one step.
        const QString temporary = path_ + QStringLiteral(".tmp");
        QFile file(temporary);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error(file.errorString().toStdString());
        const QByteArray text = internalUpdates ? QByteArrayLiteral("{\"internalUpdates\":true}") : QByteArrayLiteral("{\"internalUpdates\":false}");
        if (file.write(text) != text.size() || !file.flush()) throw std::runtime_error(file.errorString().toStdString());
#ifdef Q_OS_UNIX
        // flush() only hands the bytes to the system. Without this step, a power loss after the
        // rename could leave the new name on an incomplete file.
        if (::fsync(file.handle()) != 0) throw std::runtime_error("cannot flush the track file to the disk");
#endif
        // Closed before the rename, because Windows may refuse to rename a file that is still
        // open.
        file.close();
        // Replaces the old file in one step, so a reader sees the old or the new file whole.
        std::filesystem::rename(std::filesystem::path(temporary.toStdU16String()), std::filesystem::path(path_.toStdU16String()));
    } catch (...) {
        rethrowAsTrackStorage(std::current_exception());
    }
}

DesktopUpdatePolicyRepositoryImpl::DesktopUpdatePolicyRepositoryImpl(std::shared_ptr<RemoteUpdatePolicySource> source,
                                                                     std::shared_ptr<DesktopUpdateTrackStore> store, bool internalUpdates)
    : source_(std::move(source)), store_(std::move(store)), internalUpdates_(internalUpdates) {}

std::optional<DesktopUpdatePolicy> DesktopUpdatePolicyRepositoryImpl::read() {
    // The channel is chosen on each read, so a changed preference takes effect at the next one.
    // source_ must not be null.
    const DesktopUpdateChannel channel = internalUpdates_ ? DesktopUpdateChannel::internal : source_->client().defaultChannel;
    try {
        const auto dto = source_->read(channel);
        if (!dto) return std::nullopt;
        return toEntity(*dto);
    } catch (const DesktopUpdatePolicyPending&) {
        throw;
    } catch (...) {
        throw DesktopUpdateError::from(std::current_exception(), DesktopUpdateFailure::invalidPolicy);
    }
}

Subscription DesktopUpdatePolicyRepositoryImpl::changes(std::function<void()> fn) { return source_->changes(std::move(fn)); }

QCoro::Task<void> DesktopUpdatePolicyRepositoryImpl::setInternalUpdates(bool value) {
    try {
        if (!store_) throw std::logic_error("Update track persistence is unavailable");
        store_->write(value);
    } catch (...) {
        rethrowAsTrackStorage(std::current_exception());
    }
    // Changed only after the write has succeeded, so a failed write leaves the current channel as
    // it was, in step with the last stored choice.
    internalUpdates_ = value;
    co_return;
}

// Doesn't pass a failure on: it logs it and falls back to false, so a bad preference can't stop
// the caller.
LoadedTrackPreference loadDesktopUpdateTrackPreference(const QString& folder) {
    LoadedTrackPreference out;
    try {
        if (folder.isEmpty()) throw std::runtime_error("no application support folder");
        // The store is assigned before it is read. If the read fails, the store is still returned,
        // and a later write can replace the unreadable file. With an empty folder name it stays
        // null, and setInternalUpdates then fails with trackStorage.
        out.store = std::make_shared<FileDesktopUpdateTrackStore>(QDir(folder).filePath(QStringLiteral("desktop_update_track.json")));
        out.internalUpdates = out.store->read();
    } catch (...) {
        Log::e(QStringLiteral("Update track preference unavailable; using pilot policy"), LogError(std::current_exception()));
        out.internalUpdates = false;
    }
    return out;
}

}  // namespace tovix::desktop_update
