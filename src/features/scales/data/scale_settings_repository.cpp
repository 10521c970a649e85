#include "features/scales/data/scale_settings_repository.h"

#include "core/local_source/key_value_store.h"
#include "core/local_source/secure_storage.h"
#include "core/services/logging/log.h"

namespace tovix::scales {

QCoro::Task<QString> ScaleSettingsRepository::pos2mPasswordText() {
    std::optional<QString> stored;
    try {
        auto reading = secure_->read(kMertechPasswordKey);
        stored = co_await std::move(reading);
    } catch (...) {
        Log::w(QStringLiteral("The scale password could not be read; the default is used"), LogError(std::current_exception()));
    }
    if (stored && scale_sdk::MertechScalePassword::isValid(*stored)) co_return *stored;
    co_return QString::fromLatin1(scale_sdk::MertechScalePassword::kDefault);
}

QCoro::Task<scale_sdk::MertechScalePassword> ScaleSettingsRepository::pos2mPassword() {
    auto reading = pos2mPasswordText();
    co_return scale_sdk::MertechScalePassword::fromText(co_await std::move(reading));
}

QCoro::Task<void> ScaleSettingsRepository::setPos2mPassword(QString text) {
    if (!scale_sdk::MertechScalePassword::isValid(text)) throw std::invalid_argument("the scale password must be 4 ASCII characters");
    auto writing = secure_->write(kMertechPasswordKey, text);
    co_await std::move(writing);
}

QStringList ScaleSettingsRepository::extraPortNames() const {
    QStringList names = settings_->getStringList(kScalePortNamesKey).value_or(QStringList());
    for (const auto& part : qEnvironmentVariable("TOVIX_SCALE_PORTS").split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (!part.trimmed().isEmpty() && !names.contains(part.trimmed())) names.push_back(part.trimmed());
    }
    return names;
}

QCoro::Task<void> ScaleSettingsRepository::setExtraPortNames(QStringList names) {
    QStringList kept;
    for (const auto& n : names) {
        if (!n.trimmed().isEmpty() && !kept.contains(n.trimmed())) kept.push_back(n.trimmed());
    }
    auto writing = settings_->setStringList(kScalePortNamesKey, kept);
    co_await std::move(writing);
}

}  // namespace tovix::scales
