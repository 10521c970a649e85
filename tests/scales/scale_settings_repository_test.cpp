// The scale's settings: the vendor password in the credential store (default, changed, refused
// when malformed, never shown by its text form) and the extra port names, which survive sign-out.

#include "features/scales/data/scale_settings_repository.h"

#include "core/local_source/key_value_backend.h"
#include "core/local_source/key_value_store.h"
#include "core/local_source/local_storage.h"
#include "core/local_source/secure_storage.h"

#include "coro_test.h"
#include "scoped_env.h"

#include <gtest/gtest.h>

namespace tovix::scales {
namespace {

using test::runTask;

struct ScaleSettingsFixture {
    std::shared_ptr<MemoryKeyValueBackend> backend = std::make_shared<MemoryKeyValueBackend>();
    std::shared_ptr<KeyValueStore> kv = std::make_shared<KeyValueStore>(backend, std::make_shared<NoLegacyStorageMirror>());
    std::shared_ptr<MemorySecureStorage> secure = std::make_shared<MemorySecureStorage>();
    ScaleSettingsRepository settings{kv, secure};
};

TEST(ScaleSettingsRepository, ThePasswordIsAStoredSettingWithItsDefault) {
    ScaleSettingsFixture f;
    EXPECT_EQ(runTask(f.settings.pos2mPasswordText()), QStringLiteral("5918"));
    EXPECT_EQ(runTask(f.settings.pos2mPassword()).bytes(), QByteArray("5918"));

    runTask(f.settings.setPos2mPassword(QStringLiteral("1234")));
    EXPECT_EQ(f.secure->entries.at(kMertechPasswordKey), QStringLiteral("1234"));
    EXPECT_EQ(runTask(f.settings.pos2mPassword()).bytes(), QByteArray("1234"));
    EXPECT_EQ(runTask(f.settings.pos2mPassword()).toString(), QStringLiteral("***"));

    for (const char* bad : {"123", "12345", "12\n4", ""}) {
        EXPECT_THROW(runTask(f.settings.setPos2mPassword(QString::fromLatin1(bad))), std::invalid_argument) << bad;
    }
    EXPECT_EQ(runTask(f.settings.pos2mPasswordText()), QStringLiteral("1234"));
    // A damaged stored value reads as the default rather than breaking the scale.
    f.secure->entries[kMertechPasswordKey] = QStringLiteral("x");
    EXPECT_EQ(runTask(f.settings.pos2mPasswordText()), QStringLiteral("5918"));
}

TEST(ScaleSettingsRepository, ExtraPortNamesComeFromTheSettingThenTheEnvironment) {
    ScaleSettingsFixture f;
    test::ScopedEnv env("TOVIX_SCALE_PORTS", "/dev/pts/7, COM9,/dev/pts/7");
    runTask(f.settings.setExtraPortNames({QStringLiteral(" COM9 "), QString(), QStringLiteral("COM9")}));
    EXPECT_EQ(f.settings.extraPortNames(), (QStringList{"COM9", "/dev/pts/7"}));
    EXPECT_TRUE(storage_keys::isKept(kScalePortNamesKey));
}

}  // namespace
}  // namespace tovix::scales
