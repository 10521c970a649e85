// The update policy read strictly from the remote configuration's value, the rollout bucket, the
// semantic-version order, the release-track file and the repository over both.

#include "features/desktop_update/data/desktop_update_policy.h"
#include "core/services/remote_config/remote_config_service.h"
#include "coro_test.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace tovix::desktop_update {
namespace {

// Answers for the policy key alone; another key gets an empty text, so a reader that asks under
// the wrong name sees a blank policy.
class PolicyConfigStub : public RemoteConfigService {
public:
    QString value;
    Listeners<> updates;
    QString getStringConfigParameter(const QString& key) const override {
        return key == QLatin1String("desktop_update_policy") ? value : QString();
    }
    QCoro::Task<void> setDefaultConfigParameters(QHash<QString, QString>) override { co_return; }
    Subscription watchConfigUpdates(std::function<void()> fn) override { return updates.subscribe(std::move(fn)); }
};

// The client that the entries below are written for: windows, x64, pilot. The id feeds the rollout
// bucket, so it matters once a rollout is below 100.
RemoteUpdatePolicySource::Client policyClient(QString id = QStringLiteral("abc")) {
    return {DesktopUpdatePlatform::windows, DesktopUpdateArchitecture::x64, DesktopUpdateChannel::pilot, std::move(id)};
}

// Wraps the given fields in an entry that matches policyClient. The body follows a comma and so
// must hold at least one field, without braces.
QString entry(const QString& body) {
    return QStringLiteral(R"({"platform":"windows","channel":"pilot","architecture":"x64",%1})").arg(body);
}
// The fields of a valid, enabled entry. Rollout 100 lets every bucket in, so the outcome does not
// hang on the client id. Cases change it by replacing pieces of this text in a copy; if the
// spelling here changes, such a replacement finds nothing and the case silently tests a valid
// entry.
const QString kFull = QStringLiteral(R"("updatesEnabled":true,"isAutoDownload":true,"isForceUpdate":false,"allowDowngrade":false,"targetVersion":"2.1.0","rollout":100)");

TEST(DesktopUpdatePolicySource, ParsesTheOneEntryForThisClientOrFailsWithItsMessage) {
    // A case with an error must throw a message containing it. Without one, the parse must succeed
    // and either give the target or, for an empty target, give no policy.
    struct Case {
        const char* name;
        QString value;
        std::optional<QString> target;  // the policy's target; none for no policy
        QString error;                  // the failure's message, when the parse fails
    };
    // Has an empty architecture list and a text as a flag, so it would fail if it were validated.
    // Its channel differs from the requested one, which must rule it out before those fields are
    // looked at.
    const QString otherChannelBroken = QStringLiteral(R"({"platform":"windows","channel":"internal","architecture":[],"updatesEnabled":"x"})");
    // The cases separate "not for this client" from "malformed". Another platform, an unknown
    // architecture name, rollout 0 or disabled updates give no policy, while a wrong type, a bad
    // version or a second matching entry fails. Disabled updates need neither target nor rollout,
    // but their flags are still read. Numbers are strict as well: 50.0 is refused as a rollout
    // although its value lies in range, and 101 and -1 lie outside 0..100.
    const QList<Case> cases = {
        {"blank after activation", QStringLiteral("  "), std::nullopt, {}},
        {"empty array", QStringLiteral("[]"), std::nullopt, {}},
        {"not an array", QStringLiteral("{}"), std::nullopt, QStringLiteral("desktop_update_policy must be a JSON array")},
        {"not JSON", QStringLiteral("[{"), std::nullopt, QStringLiteral("parse_error")},
        {"one entry", QStringLiteral("[%1]").arg(entry(kFull)), QStringLiteral("2.1.0"), {}},
        {"non-objects skipped", QStringLiteral("[1, \"x\", null, %1]").arg(entry(kFull)), QStringLiteral("2.1.0"), {}},
        {"architecture list", QStringLiteral(R"([{"platform":"windows","channel":"pilot","architecture":["arm64","x64"],%1}])").arg(kFull), QStringLiteral("2.1.0"), {}},
        {"architecture X64 is unknown", QStringLiteral(R"([{"platform":"windows","channel":"pilot","architecture":"X64",%1}])").arg(kFull), std::nullopt, {}},
        {"architecture empty list", QStringLiteral(R"([{"platform":"windows","channel":"pilot","architecture":[],%1}])").arg(kFull), std::nullopt,
         QStringLiteral("architecture must be a non-empty list of strings")},
        {"architecture with empty text", QStringLiteral(R"([{"platform":"windows","channel":"pilot","architecture":["x64",""],%1}])").arg(kFull), std::nullopt,
         QStringLiteral("architecture must be a non-empty list of strings")},
        {"architecture number", QStringLiteral(R"([{"platform":"windows","channel":"pilot","architecture":[64],%1}])").arg(kFull), std::nullopt,
         QStringLiteral("architecture must be a non-empty list of strings")},
        {"architecture missing", QStringLiteral(R"([{"platform":"windows","channel":"pilot",%1}])").arg(kFull), std::nullopt,
         QStringLiteral("architecture must be a non-empty list of strings")},
        {"other channel never inspected", QStringLiteral("[%1, %2]").arg(otherChannelBroken, entry(kFull)), QStringLiteral("2.1.0"), {}},
        {"other platform", QStringLiteral(R"([{"platform":"macos","channel":"pilot","architecture":"x64",%1}])").arg(kFull), std::nullopt, {}},
        {"stable never selected", QStringLiteral(R"([{"platform":"windows","channel":"stable","architecture":"x64",%1}])").arg(kFull), std::nullopt, {}},
        {"duplicate", QStringLiteral("[%1, %1]").arg(entry(kFull)), std::nullopt, QStringLiteral("Duplicate desktop update policy")},
        {"x64 and arm64 are not duplicates",
         QStringLiteral(R"([%1, {"platform":"windows","channel":"pilot","architecture":"arm64",%2}])").arg(entry(kFull), kFull),
         QStringLiteral("2.1.0"),
         {}},
        {"updates disabled needs no target or rollout",
         QStringLiteral(R"([%1])").arg(entry(QStringLiteral(R"("updatesEnabled":false,"isAutoDownload":false,"isForceUpdate":false,"allowDowngrade":false)"))),
         std::nullopt,
         {}},
        {"updates disabled still reads its flags", QStringLiteral(R"([%1])").arg(entry(QStringLiteral(R"("updatesEnabled":false)"))), std::nullopt,
         QStringLiteral("Invalid desktop update policy: isAutoDownload must be a boolean")},
        {"rollout 0", QStringLiteral("[%1]").arg(entry(QString(kFull).replace(QStringLiteral("\"rollout\":100"), QStringLiteral("\"rollout\":0")))), std::nullopt, {}},
        {"rollout 101", QStringLiteral("[%1]").arg(entry(QString(kFull).replace(QStringLiteral("\"rollout\":100"), QStringLiteral("\"rollout\":101")))), std::nullopt,
         QStringLiteral("Invalid rollout")},
        {"rollout 50.0", QStringLiteral("[%1]").arg(entry(QString(kFull).replace(QStringLiteral("\"rollout\":100"), QStringLiteral("\"rollout\":50.0")))), std::nullopt,
         QStringLiteral("Invalid rollout")},
        {"rollout -1", QStringLiteral("[%1]").arg(entry(QString(kFull).replace(QStringLiteral("\"rollout\":100"), QStringLiteral("\"rollout\":-1")))), std::nullopt,
         QStringLiteral("Invalid rollout")},
        {"pre-release target", QStringLiteral("[%1]").arg(entry(QString(kFull).replace(QStringLiteral("2.1.0"), QStringLiteral("1.2.3-beta.1")))), QStringLiteral("1.2.3-beta.1"), {}},
        {"two-part target", QStringLiteral("[%1]").arg(entry(QString(kFull).replace(QStringLiteral("2.1.0"), QStringLiteral("1.2")))), std::nullopt,
         QStringLiteral("Invalid targetVersion")},
        {"leading v", QStringLiteral("[%1]").arg(entry(QString(kFull).replace(QStringLiteral("2.1.0"), QStringLiteral("v1.2.3")))), std::nullopt,
         QStringLiteral("Invalid targetVersion")},
        {"build part", QStringLiteral("[%1]").arg(entry(QString(kFull).replace(QStringLiteral("2.1.0"), QStringLiteral("1.2.3+4")))), std::nullopt,
         QStringLiteral("Invalid targetVersion")},
        {"mistyped flag", QStringLiteral("[%1]").arg(entry(QString(kFull).replace(QStringLiteral("\"isForceUpdate\":false"), QStringLiteral("\"isForceUpdate\":\"no\"")))),
         std::nullopt, QStringLiteral("Invalid desktop update policy: isForceUpdate must be a boolean")},
        {"missing target", QStringLiteral("[%1]").arg(entry(QString(kFull).replace(QStringLiteral("\"targetVersion\":\"2.1.0\","), QString()))), std::nullopt,
         QStringLiteral("Invalid desktop update policy: targetVersion must be a string")},
    };
    // parse works on the text it is handed, so no configuration service is needed here.
    const RemoteUpdatePolicySource source(
        nullptr, [] { return true; }, policyClient());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.error.isEmpty()) {
            // Caught by hand because the message matters, not just the type. It is searched rather
            // than compared, as the JSON library puts more text around parse_error.
            try {
                source.parse(c.value, DesktopUpdateChannel::pilot);
                ADD_FAILURE() << "parsed";
            } catch (const DesktopUpdateFormatError& e) {
                EXPECT_TRUE(QString::fromUtf8(e.what()).contains(c.error)) << e.what();
            }
            continue;
        }
        const auto dto = source.parse(c.value, DesktopUpdateChannel::pilot);
        // Compares presence in both directions, so an unexpected policy fails as much as a missing
        // one, and the dereference below is reached only when both have a value.
        ASSERT_EQ(dto.has_value(), c.target.has_value());
        if (dto) {
            EXPECT_EQ(dto->targetVersion, *c.target);
        }
    }
}

TEST(DesktopUpdatePolicySource, TheRecordsWriteTheKeysTheirReadersTake) {
    const DesktopUpdateSelectorDto selector{DesktopUpdatePlatform::windows, DesktopUpdateChannel::internal};
    const DesktopUpdateAudienceDto audience{{DesktopUpdateArchitecture::x64, DesktopUpdateArchitecture::arm64}};
    const DesktopUpdateOptionsDto options{true, false, true, false};
    const DesktopUpdatePolicyDto policy{QStringLiteral("2.1.0"), true, false, true, 40};

    EXPECT_EQ(toJson(selector), Json::parse(R"({"platform":"windows","channel":"internal"})"));
    EXPECT_EQ(toJson(audience), Json::parse(R"({"architecture":["x64","arm64"]})"));
    // A single architecture is still written as a list, although the reader also takes a plain
    // text.
    EXPECT_EQ(toJson(DesktopUpdateAudienceDto{{DesktopUpdateArchitecture::x64}}), Json::parse(R"({"architecture":["x64"]})"));
    EXPECT_EQ(toJson(options), Json::parse(R"({"updatesEnabled":true,"isAutoDownload":false,"isForceUpdate":true,"allowDowngrade":false})"));
    EXPECT_EQ(toJson(policy),
              Json::parse(R"({"targetVersion":"2.1.0","isAutoDownload":true,"isForceUpdate":false,"allowDowngrade":true,"rollout":40})"));

    // Each record must survive a write and a read unchanged, so a key renamed on just one side
    // shows up here.
    EXPECT_EQ(DesktopUpdateSelectorDto::fromJson(toJson(selector)), selector);
    EXPECT_EQ(DesktopUpdateAudienceDto::fromJson(toJson(audience)), audience);
    EXPECT_EQ(DesktopUpdateOptionsDto::fromJson(toJson(options)), options);
    EXPECT_EQ(DesktopUpdatePolicyDto::fromJson(toJson(policy)), policy);
    // A written entry is read back as the policy of its client.
    Json entry = toJson(selector);
    entry.update(toJson(audience));
    entry.update(toJson(options));
    // Rollout 100 instead of the 40 above, so that the bucket of the client cannot turn the entry
    // away.
    entry.update(toJson(DesktopUpdatePolicyDto{QStringLiteral("2.1.0"), true, false, true, 100}));
    const RemoteUpdatePolicySource source(
        nullptr, [] { return true; }, policyClient());
    // The client was built for pilot, yet the internal entry is found: the channel passed to parse
    // selects the entry, not the one in the client.
    const auto read = source.parse(QString::fromStdString(Json::array({entry}).dump()), DesktopUpdateChannel::internal);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->rollout, 100);
    EXPECT_TRUE(read->allowDowngrade);

    EXPECT_TRUE(toText(selector).startsWith(QStringLiteral("DesktopUpdateSelectorDto(platform: "))) << toText(selector).toStdString();
    EXPECT_TRUE(toText(audience).startsWith(QStringLiteral("DesktopUpdateAudienceDto(architectures: ")));
}

TEST(DesktopUpdatePolicySource, RolloutBucketIsTheDigestsFirstFourBytesModuloAHundred) {
    // These fixed numbers pin the hash and its input. Any change to either would move clients to
    // other buckets and so in or out of a running rollout. The two calls differ only in the
    // channel, which shows that it is part of the input.
    EXPECT_EQ(rolloutBucket(DesktopUpdatePlatform::windows, DesktopUpdateArchitecture::x64, DesktopUpdateChannel::pilot, QStringLiteral("1.0.0"),
                            QStringLiteral("abc")),
              34);
    EXPECT_EQ(rolloutBucket(DesktopUpdatePlatform::windows, DesktopUpdateArchitecture::x64, DesktopUpdateChannel::internal, QStringLiteral("1.0.0"),
                            QStringLiteral("abc")),
              72);
    // Tells whether a client with this id gets a policy at the given rollout. The target becomes
    // 1.0.0 because the version is part of the bucket's input, and 34 was computed for that
    // version.
    const auto withRollout = [](int rollout, QString id) {
        const RemoteUpdatePolicySource source(
            nullptr, [] { return true; }, policyClient(std::move(id)));
        QString e = entry(kFull);
        e.replace(QStringLiteral("2.1.0"), QStringLiteral("1.0.0")).replace(QStringLiteral("\"rollout\":100"), QStringLiteral("\"rollout\":%1").arg(rollout));
        return source.parse(QStringLiteral("[%1]").arg(e), DesktopUpdateChannel::pilot).has_value();
    };
    // The bucket is 34 and has to be below the rollout: 34 < 35 is in, 34 < 34 is out.
    EXPECT_TRUE(withRollout(35, QStringLiteral("abc")));
    EXPECT_FALSE(withRollout(34, QStringLiteral("abc")));
    EXPECT_TRUE(withRollout(100, QString()));
    EXPECT_FALSE(withRollout(99, QString()));
}

TEST(DesktopUpdatePolicySource, BlankValueIsPendingUntilTheFirstActivation) {
    auto config = std::make_shared<PolicyConfigStub>();
    // Captured by reference, so flipping it later changes what the source sees.
    bool activated = false;
    const RemoteUpdatePolicySource source(
        config, [&] { return activated; }, policyClient());
    // Before the first activation a blank value may just mean that nothing has been fetched yet,
    // so it throws instead of reading as "no policy". After activation the same blank is an
    // answer.
    EXPECT_THROW(source.read(DesktopUpdateChannel::pilot), DesktopUpdatePolicyPending);
    activated = true;
    EXPECT_FALSE(source.read(DesktopUpdateChannel::pilot).has_value());
    // The flag matters for a blank value alone: a filled one is read even while nothing is
    // activated.
    activated = false;
    config->value = QStringLiteral("[%1]").arg(entry(kFull));
    EXPECT_TRUE(source.read(DesktopUpdateChannel::pilot).has_value());
}

TEST(SemanticVersionOrder, FollowsPrecedenceWithBuildMetadataLast) {
    // order is seen from the running version: 1 when the offered one is newer, 0 when they are
    // equal, -1 when it is older.
    struct Case {
        const char* running;
        const char* offered;
        int order;
    };
    // Numeric parts compare as numbers, so 1.9.0 is below 1.10.0 and beta.2 below beta.11. A
    // pre-release is below its release, a number below a word, and a shorter list below a longer
    // one with the same start. Build parts break a tie by the same rules, so 1.0.0 is below
    // 1.0.0+5, and +5 below +11.
    const Case cases[] = {
        {"2.3.1", "2.4.0", 1},
        {"2.3.1", "2.3.1", 0},
        {"2.4.0", "2.3.1", -1},
        {"2.3.1", "2.4.0-beta", 1},
        {"2.4.0", "2.4.0-beta", -1},
        {"1.0.0-alpha", "1.0.0-alpha.1", 1},
        {"1.0.0-alpha.1", "1.0.0-alpha.beta", 1},
        {"1.0.0-beta.2", "1.0.0-beta.11", 1},
        {"1.0.0-rc.1", "1.0.0", 1},
        {"1.9.0", "1.10.0", 1},
        {"1.0.0", "1.0.0+5", 1},
        {"1.0.0+5", "1.0.0+11", 1},
        {"1.0.0+a", "1.0.0+5", -1},
        {"1.0.0+5", "1.0.0+5.1", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.running) + " vs " + c.offered);
        EXPECT_EQ(compareVersions(QString::fromLatin1(c.running), QString::fromLatin1(c.offered)), c.order);
    }
    // Parsing is strict: it takes three parts, no leading v, no leading zero in a number, and no
    // empty pre-release after the dash.
    for (const char* bad : {"1.2", "v1.2.3", "01.2.3", "1.2.3-", "1.2.3-01", ""}) {
        EXPECT_THROW(SemanticVersion::parse(QString::fromLatin1(bad)), DesktopUpdateFormatError) << bad;
    }
    // With false as the second argument the build part is left out, so 1.0.0+5 equals 1.0.0. The
    // parser accepts build parts, although a policy target with one is refused.
    EXPECT_EQ(SemanticVersion::parse(QStringLiteral("1.0.0+5")).compare(SemanticVersion::parse(QStringLiteral("1.0.0")), false), 0);
}

TEST(DesktopUpdateErrorFrom, KeepsARecordAndTheKindOfABareValue) {
    const DesktopUpdateError stored(DesktopUpdateFailure::trackStorage, std::make_exception_ptr(std::runtime_error("disk")));
    // An update error passes through whole, with its own kind and cause; the fallback kind is
    // ignored.
    EXPECT_EQ(DesktopUpdateError::from(std::make_exception_ptr(stored), DesktopUpdateFailure::invalidPolicy), stored);
    // A bare kind that was thrown also beats the fallback. Any other exception takes the fallback,
    // which is unknown when none is given.
    EXPECT_EQ(DesktopUpdateError::from(std::make_exception_ptr(DesktopUpdateFailure::noSelection), DesktopUpdateFailure::nativeOperation).kind(),
              DesktopUpdateFailure::noSelection);
    EXPECT_EQ(DesktopUpdateError::from(std::make_exception_ptr(std::runtime_error("x"))).kind(), DesktopUpdateFailure::unknown);
}

class DesktopUpdateTrackStoreTest : public tovix::test::TempDirTest {};

TEST_F(DesktopUpdateTrackStoreTest, ReadsAndReplacesTheFileWhole) {
    const QString path = tempPath(QStringLiteral("support/desktop_update_track.json"));
    FileDesktopUpdateTrackStore store(path);
    // A missing file is the normal first state and reads as the default track, not as an error.
    EXPECT_FALSE(store.read());
    store.write(true);
    EXPECT_TRUE(store.read());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Compares the bytes, as files already on disk have to stay readable; a new key or layout
    // would break them.
    EXPECT_EQ(f.readAll(), QByteArray("{\"internalUpdates\":true}"));
    // The listing must hold nothing but the track file, so a temporary file left behind by the
    // write fails here.
    EXPECT_EQ(QDir(tempPath(QStringLiteral("support"))).entryList(QDir::Files), QStringList{QStringLiteral("desktop_update_track.json")});
    // Three ways to be unusable: valid JSON that is no object, an empty file, and the right key
    // with a text in place of a boolean. None may pass as false, since that would hide the damage
    // from the caller.
    for (const QByteArray& bad : {QByteArray("true"), QByteArray(""), QByteArray("{\"internalUpdates\":\"yes\"}")}) {
        QFile w(path);
        ASSERT_TRUE(w.open(QIODevice::WriteOnly | QIODevice::Truncate));
        w.write(bad);
        // Closed before the read, so the bytes are flushed and the store sees the new content.
        w.close();
        try {
            store.read();
            ADD_FAILURE() << bad.constData();
        } catch (const DesktopUpdateError& e) {
            EXPECT_EQ(e.kind(), DesktopUpdateFailure::trackStorage);
            // The text true parses as JSON, so the store's own shape check has to refuse it, with
            // its own message.
            if (bad == "true") {
                EXPECT_TRUE(e.causeText().contains(QStringLiteral("Invalid desktop update track preference")));
            }
        }
    }
}

TEST_F(DesktopUpdateTrackStoreTest, RepositorySwitchesTheChannelOnlyAfterTheWrite) {
    auto config = std::make_shared<PolicyConfigStub>();
    // The two channels have different targets, so the version that read returns tells which track
    // the repository is on: 2.1.0 for pilot, 2.2.0-rc.1 for internal.
    config->value = QStringLiteral(R"([%1, {"platform":"windows","channel":"internal","architecture":"x64",%2}])")
                        .arg(entry(kFull), QString(kFull).replace(QStringLiteral("2.1.0"), QStringLiteral("2.2.0-rc.1")));
    auto source = std::make_shared<RemoteUpdatePolicySource>(
        config, [] { return true; }, policyClient());
    // A folder in the place of the file: the write fails.
    const QString blocked = tempPath(QStringLiteral("blocked"));
    // The folder takes the .tmp name beside the track file, the name the store needs for its
    // write.
    ASSERT_TRUE(QDir().mkpath(blocked + QStringLiteral("/desktop_update_track.json.tmp")));
    DesktopUpdatePolicyRepositoryImpl failing(source, std::make_shared<FileDesktopUpdateTrackStore>(blocked + QStringLiteral("/desktop_update_track.json")), false);
    try {
        tovix::test::runTask(failing.setInternalUpdates(true));
        ADD_FAILURE() << "stored";
    } catch (const DesktopUpdateError& e) {
        EXPECT_EQ(e.kind(), DesktopUpdateFailure::trackStorage);
    }
    // The stored track and the one in use must not drift apart: after the failed write both the
    // flag and the policy are still those of pilot.
    EXPECT_FALSE(failing.internalUpdates());
    EXPECT_EQ(failing.read()->targetVersion, QStringLiteral("2.1.0"));

    auto store = std::make_shared<FileDesktopUpdateTrackStore>(tempPath(QStringLiteral("desktop_update_track.json")));
    DesktopUpdatePolicyRepositoryImpl repository(source, store, false);
    tovix::test::runTask(repository.setInternalUpdates(true));
    EXPECT_TRUE(repository.internalUpdates());
    EXPECT_TRUE(store->read());
    // The same source now yields the internal entry, without a new configuration value; the switch
    // alone changed the selection.
    EXPECT_EQ(repository.read()->targetVersion, QStringLiteral("2.2.0-rc.1"));

    // Without a store the switch fails instead of holding for this run only, as the choice would
    // be lost at the next start.
    DesktopUpdatePolicyRepositoryImpl noStore(source, nullptr, false);
    try {
        tovix::test::runTask(noStore.setInternalUpdates(true));
        ADD_FAILURE() << "stored";
    } catch (const DesktopUpdateError& e) {
        EXPECT_EQ(e.kind(), DesktopUpdateFailure::trackStorage);
        EXPECT_TRUE(e.causeText().contains(QStringLiteral("Update track persistence is unavailable")));
    }
    // An object instead of an array. The source's format error must leave the repository as a
    // DesktopUpdateError of kind invalidPolicy, so callers have one type to handle.
    config->value = QStringLiteral("{}");
    try {
        repository.read();
        ADD_FAILURE() << "read";
    } catch (const DesktopUpdateError& e) {
        EXPECT_EQ(e.kind(), DesktopUpdateFailure::invalidPolicy);
    }
}

TEST_F(DesktopUpdateTrackStoreTest, StartUpReadsTheTrackAndFallsBackToPilot) {
    EXPECT_FALSE(loadDesktopUpdateTrackPreference(QString()).store);
    // Written under the same file name that the loader looks up in the folder it is given; the two
    // names have to stay in step.
    FileDesktopUpdateTrackStore(tempPath(QStringLiteral("desktop_update_track.json"))).write(true);
    EXPECT_TRUE(loadDesktopUpdateTrackPreference(tempPath()).internalUpdates);
    QFile f(tempPath(QStringLiteral("desktop_update_track.json")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("broken");
    f.close();
    // Reading this file through the store would throw. The loader takes the failure itself, so a
    // damaged preference does not stop the start and the track falls back to pilot.
    const auto loaded = loadDesktopUpdateTrackPreference(tempPath());
    EXPECT_FALSE(loaded.internalUpdates);
    EXPECT_TRUE(loaded.store);  // kept, so the switch can repair the file
}

}  // namespace
}  // namespace tovix::desktop_update
