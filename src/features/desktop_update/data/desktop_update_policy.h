#pragma once

// The update policy: the remote configuration's "desktop_update_policy" read for this client and
// release channel (with the staged-rollout bucket), the release-track file, and the repository
// the controller asks for the policy of the track in force.

#include "core/async/subscription.h"
#include "features/desktop_update/domain/desktop_update_contracts.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tovix {
class RemoteConfigService;
}

namespace tovix::desktop_update {

// The four transfer records of one policy entry. Readers follow the document's rules (no key has
// a default); writers give the same keys, the audience always as a list of names.
struct DesktopUpdateSelectorDto {
    DesktopUpdatePlatform platform = DesktopUpdatePlatform::unknown;
    DesktopUpdateChannel channel = DesktopUpdateChannel::unknown;
    bool operator==(const DesktopUpdateSelectorDto&) const = default;
    // A missing or non-text name reads as unknown, so the entry addresses nobody.
    static DesktopUpdateSelectorDto fromJson(const Json& entry);
};
TOVIX_VALUE(DesktopUpdateSelectorDto, platform, channel)

struct DesktopUpdateAudienceDto {
    QList<DesktopUpdateArchitecture> architectures;
    bool operator==(const DesktopUpdateAudienceDto&) const = default;
    // "architecture": one text, or a non-empty list of non-empty texts; a format error otherwise.
    static DesktopUpdateAudienceDto fromJson(const Json& entry);
};
TOVIX_VALUE(DesktopUpdateAudienceDto, architectures)
TOVIX_JSON_RENAME(DesktopUpdateAudienceDto, {"architectures", "architecture"})

struct DesktopUpdateOptionsDto {
    bool updatesEnabled = false;
    bool isAutoDownload = false;
    bool isForceUpdate = false;
    bool allowDowngrade = false;
    bool operator==(const DesktopUpdateOptionsDto&) const = default;
    // Every flag must be a boolean.
    static DesktopUpdateOptionsDto fromJson(const Json& entry);
};
TOVIX_VALUE(DesktopUpdateOptionsDto, updatesEnabled, isAutoDownload, isForceUpdate, allowDowngrade)

struct DesktopUpdatePolicyDto {
    QString targetVersion;
    bool isAutoDownload = false;
    bool isForceUpdate = false;
    bool allowDowngrade = false;
    int rollout = 0;
    bool operator==(const DesktopUpdatePolicyDto&) const = default;
    // The selected entry's policy: flags, target version and an integer rollout of 0..100.
    static DesktopUpdatePolicyDto fromJson(const Json& entry);
};
TOVIX_VALUE(DesktopUpdatePolicyDto, targetVersion, isAutoDownload, isForceUpdate, allowDowngrade, rollout)

inline DesktopUpdatePolicy toEntity(const DesktopUpdatePolicyDto& d) {
    return {d.targetVersion, d.isAutoDownload, d.isForceUpdate, d.allowDowngrade};
}

// The staged-rollout bucket, 0..99: SHA-256 of "platform/architecture/channel/version/id", the
// digest's first four bytes big-endian, modulo 100.
int rolloutBucket(DesktopUpdatePlatform platform, DesktopUpdateArchitecture architecture, DesktopUpdateChannel channel,
                  const QString& targetVersion, const QString& installationId);

class RemoteUpdatePolicySource {
public:
    struct Client {
        DesktopUpdatePlatform platform = DesktopUpdatePlatform::windows;
        DesktopUpdateArchitecture architecture = DesktopUpdateArchitecture::x64;
        DesktopUpdateChannel defaultChannel = DesktopUpdateChannel::pilot;
        QString installationId;
    };
    // `activated`: the remote configuration has completed a fetch-and-activate in this process.
    RemoteUpdatePolicySource(std::shared_ptr<RemoteConfigService> config, std::function<bool()> activated, Client client);

    // Throws DesktopUpdatePolicyPending or DesktopUpdateFormatError.
    std::optional<DesktopUpdatePolicyDto> read(DesktopUpdateChannel channel) const;
    [[nodiscard]] Subscription changes(std::function<void()> fn) const;
    const Client& client() const { return client_; }

    // The parse alone, over a value text.
    std::optional<DesktopUpdatePolicyDto> parse(const QString& value, DesktopUpdateChannel channel) const;

private:
    std::shared_ptr<RemoteConfigService> config_;
    std::function<bool()> activated_;
    Client client_;
};

// The release-track preference: {"internalUpdates":true|false} in one file.
class FileDesktopUpdateTrackStore : public DesktopUpdateTrackStore {
public:
    explicit FileDesktopUpdateTrackStore(QString path) : path_(std::move(path)) {}
    bool read() override;
    void write(bool internalUpdates) override;
    const QString& path() const { return path_; }

private:
    QString path_;
};

class DesktopUpdatePolicyRepositoryImpl : public SelectableDesktopUpdatePolicyRepository {
public:
    DesktopUpdatePolicyRepositoryImpl(std::shared_ptr<RemoteUpdatePolicySource> source, std::shared_ptr<DesktopUpdateTrackStore> store,
                                      bool internalUpdates);

    std::optional<DesktopUpdatePolicy> read() override;
    Subscription changes(std::function<void()> fn) override;
    bool internalUpdates() const override { return internalUpdates_; }
    QCoro::Task<void> setInternalUpdates(bool value) override;

private:
    std::shared_ptr<RemoteUpdatePolicySource> source_;
    std::shared_ptr<DesktopUpdateTrackStore> store_;
    bool internalUpdates_;
};

// At start-up: the track file in `folder` ("desktop_update_track.json") and its flag; a failure is
// logged and reads as the pilot track, with the store kept when only the read failed.
struct LoadedTrackPreference {
    bool internalUpdates = false;
    std::shared_ptr<DesktopUpdateTrackStore> store;
};
LoadedTrackPreference loadDesktopUpdateTrackPreference(const QString& folder);

}  // namespace tovix::desktop_update
