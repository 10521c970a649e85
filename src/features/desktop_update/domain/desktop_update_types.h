#pragma once

// The desktop updater's shapes: the policy's enumerations, the failure kinds and the error record,
// the policy entity, the update found by a check, and the semantic version used to order them.

#include "core/value/value.h"

#include <QList>
#include <QString>

#include <exception>
#include <optional>
#include <stdexcept>

namespace tovix::desktop_update {

enum class DesktopUpdatePlatform { windows,
                                   macos,
                                   unknown };
TOVIX_ENUM(DesktopUpdatePlatform, windows, macos, unknown)
enum class DesktopUpdateArchitecture { x64,
                                       arm64,
                                       unknown };
TOVIX_ENUM(DesktopUpdateArchitecture, x64, arm64, unknown)
enum class DesktopUpdateChannel { pilot,
                                  internal,
                                  stable,
                                  unknown };
TOVIX_ENUM(DesktopUpdateChannel, pilot, internal, stable, unknown)

// Exact, case-sensitive names; anything else reads as unknown.
DesktopUpdatePlatform platformFromName(const QString& name);
DesktopUpdateArchitecture architectureFromName(const QString& name);
DesktopUpdateChannel channelFromName(const QString& name);
QString nameOf(DesktopUpdatePlatform v);
QString nameOf(DesktopUpdateArchitecture v);
QString nameOf(DesktopUpdateChannel v);

// Code that detects one of these throws the bare value; DesktopUpdateError::from wraps it.
enum class DesktopUpdateFailure {
    unknown,
    invalidPolicy,
    trackStorage,
    nativeOperation,
    unsupported,
    noSelection,
    shutdownNotReady,
    incompleteDownload,
};
TOVIX_ENUM(DesktopUpdateFailure, unknown, invalidPolicy, trackStorage, nativeOperation, unsupported, noSelection, shutdownNotReady,
           incompleteDownload)

// The updater's error: its kind and the failure it wraps (kept, and its text for display and
// comparison). C++ failures carry no stack trace; `stackTrace` stays empty unless one is given.
class DesktopUpdateError : public std::exception {
public:
    DesktopUpdateError(DesktopUpdateFailure kind, std::exception_ptr cause, QString stackTrace = {});

    // A DesktopUpdateError passes unchanged; a bare DesktopUpdateFailure becomes its kind;
    // anything else gets `kind`, unknown when none is given.
    static DesktopUpdateError from(std::exception_ptr error, std::optional<DesktopUpdateFailure> kind = std::nullopt,
                                   QString stackTrace = {});

    DesktopUpdateFailure kind() const { return kind_; }
    std::exception_ptr cause() const { return cause_; }
    const QString& causeText() const { return causeText_; }
    const QString& stackTrace() const { return stackTrace_; }
    // "DesktopUpdateError(kind: DesktopUpdateFailure.x, cause: ..., stackTrace: ...)"
    QString text() const;
    const char* what() const noexcept override { return what_.c_str(); }

    bool operator==(const DesktopUpdateError& o) const {
        return kind_ == o.kind_ && causeText_ == o.causeText_ && stackTrace_ == o.stackTrace_;
    }

private:
    DesktopUpdateFailure kind_;
    std::exception_ptr cause_;
    QString causeText_;
    QString stackTrace_;
    std::string what_;
};

// The text of any thrown failure, as the updater shows and logs it.
QString failureText(std::exception_ptr error);

// Thrown while the policy value is blank and the remote configuration has not been activated yet.
struct DesktopUpdatePolicyPending {};

// A malformed policy, track file, feed or version text.
class DesktopUpdateFormatError : public std::runtime_error {
public:
    explicit DesktopUpdateFormatError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// The policy as the controller works with it; the rollout is left out on purpose, so that a
// rollout change alone is not a policy change.
struct DesktopUpdatePolicy {
    QString targetVersion;
    bool isAutoDownload = false;
    bool isForceUpdate = false;
    bool allowDowngrade = false;
    bool operator==(const DesktopUpdatePolicy&) const = default;
};
TOVIX_VALUE(DesktopUpdatePolicy, targetVersion, isAutoDownload, isForceUpdate, allowDowngrade)

// The update a check found.
struct DesktopUpdate {
    QString version;
    QString notes;
    qint64 fullBytes = 0;
    std::optional<qint64> deltaBytes;
    bool operator==(const DesktopUpdate&) const = default;
};
TOVIX_VALUE(DesktopUpdate, version, notes, fullBytes, deltaBytes)

// A semantic version (2.0.0) with one addition to its precedence: when all else is equal, build
// metadata counts, a version without it ranking below one with it.
class SemanticVersion {
public:
    // Throws DesktopUpdateFormatError for a text that is not a semantic version.
    static SemanticVersion parse(const QString& text);

    // `withBuild` false: the standard precedence, build metadata ignored.
    int compare(const SemanticVersion& other, bool withBuild = true) const;
    bool operator<(const SemanticVersion& o) const { return compare(o) < 0; }
    bool operator==(const SemanticVersion& o) const { return compare(o) == 0; }

    quint64 major = 0, minor = 0, patch = 0;
    QStringList preRelease;
    QStringList build;
};

// The order of `offered` against `running`: 1 newer, 0 equal, -1 older; throws on a bad version.
int compareVersions(const QString& running, const QString& offered);

}  // namespace tovix::desktop_update
