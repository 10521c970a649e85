#pragma once

// The checkout scale's settings: the vendor scale's POS2-M password (kept in the credential
// store, as the label scale's PIN is; "5918" until changed) and extra port names to try after
// the system's list (the "scalePortNames" setting, then the TOVIX_SCALE_PORTS environment
// variable, comma-separated), for a device the system does not list.

#include "scale_sdk/mertech_weight_sdk/mertech_protocols.h"

#include <QCoroTask>
#include <QStringList>

#include <memory>

namespace tovix {
class KeyValueStore;
class SecureStorage;
}  // namespace tovix

namespace tovix::scales {

inline const QString kScalePortNamesKey = QStringLiteral("scalePortNames");
inline const QString kMertechPasswordKey = QStringLiteral("mertech_pos2m_password");

class ScaleSettingsRepository {
public:
    ScaleSettingsRepository(std::shared_ptr<KeyValueStore> settings, std::shared_ptr<SecureStorage> secure)
        : settings_(std::move(settings)), secure_(std::move(secure)) {}

    // The stored password, or the default when none is stored or it cannot be read.
    QCoro::Task<scale_sdk::MertechScalePassword> pos2mPassword();
    // The text as it is stored, for the settings field.
    QCoro::Task<QString> pos2mPasswordText();
    // Fails with std::invalid_argument unless the text is 4 ASCII characters.
    QCoro::Task<void> setPos2mPassword(QString text);

    QStringList extraPortNames() const;
    QCoro::Task<void> setExtraPortNames(QStringList names);

private:
    std::shared_ptr<KeyValueStore> settings_;
    std::shared_ptr<SecureStorage> secure_;
};

}  // namespace tovix::scales
