#pragma once

// The build's distribution, fixed when the program is built (the delivered build is pilot), and
// what it switches.

#include <QString>

#include <optional>

namespace tovix {

enum class DesktopDistribution { legacy,
                                 pilot };

struct DesktopDistributionSwitches {
    // Start-up builds and initialises the update repository and the desktop-update controller.
    bool buildsDesktopUpdater;
    // A failed legacy store migration fails start-up (otherwise it is reported and start-up goes on).
    bool migrationFailureStopsStartup;
    // The root view sends the older version check to the update controller.
    bool sendsLegacyVersionCheck;
    // An unusable main database file fails the open and is left untouched (otherwise it is moved
    // aside and a fresh database is opened).
    bool keepsUnusableDatabaseFile;
};

constexpr DesktopDistributionSwitches switchesOf(DesktopDistribution d) {
    switch (d) {
    case DesktopDistribution::legacy:
        return {.buildsDesktopUpdater = false, .migrationFailureStopsStartup = false, .sendsLegacyVersionCheck = true, .keepsUnusableDatabaseFile = false};
    case DesktopDistribution::pilot:
        return {.buildsDesktopUpdater = true, .migrationFailureStopsStartup = true, .sendsLegacyVersionCheck = false, .keepsUnusableDatabaseFile = true};
    }
    return {};
}

// The update channel of the distribution: "pilot-win-x64"; none for legacy, whose updater
// initialisation is refused as unsupported.
inline std::optional<QString> updateChannelOf(DesktopDistribution d) {
    if (d != DesktopDistribution::pilot) return std::nullopt;
    return QStringLiteral("pilot-") + QStringLiteral("win-x64");
}

namespace desktop_distribution {
#if defined(TOVIX_DESKTOP_DISTRIBUTION_LEGACY)
inline constexpr DesktopDistribution current = DesktopDistribution::legacy;
#else
inline constexpr DesktopDistribution current = DesktopDistribution::pilot;
#endif
}  // namespace desktop_distribution

}  // namespace tovix
