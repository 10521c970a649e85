#pragma once

// Settings that hold a secret (session tokens, passwords, the fiscal module's token). They live
// in secure storage only: the legacy store neither receives them nor gives them back, and a
// copy an earlier release left there is deleted.

#include <QString>

namespace tovix::legacy {

bool isSecretSettingKey(const QString& key);

}  // namespace tovix::legacy
