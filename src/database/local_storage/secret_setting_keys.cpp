#include "database/local_storage/secret_setting_keys.h"

namespace tovix::legacy {

bool isSecretSettingKey(const QString& key) {
    const QString lower = key.toLower();
    return lower.endsWith(QLatin1String("token")) || lower.contains(QLatin1String("password")) || lower == QLatin1String("pincode");
}

}  // namespace tovix::legacy
