// The label-scale form and upload controllers: the order of the form's checks as a table, what
// is saved and handed on, and every end of an upload run against the fake label scale.

#include "features/scales/data/scales_local_source.h"
#include "features/scales/data/shtrih_scales_repository_impl.h"
#include "features/scales/presentation/bloc/scales_upload_bloc.h"
#include "features/scales/presentation/bloc/scales_upload_form_bloc.h"

#include "core/localization/translator.h"
#include "core/local_source/secure_storage.h"

#include "coro_test.h"
#include "fake_label_scale.h"

#include <gtest/gtest.h>

namespace tovix::scales {
namespace {

using namespace std::chrono_literals;
using test::FakeLabelScale;
using test::runTask;
using test::waitUntil;

// Ignores the requested time and completes at once, so code that awaits it as its pause goes on
// without sleeping.
QCoro::Task<void> controllersNoWait(std::chrono::milliseconds) { co_return; }

// A credential store whose reads of one key fail.
class ReadFailingSecureStorage : public MemorySecureStorage {
public:
    // The one key whose read throws. Left empty it matches no named key, so reads work until a
    // test sets it.
    QString failingRead;
    QCoro::Task<std::optional<QString>> read(QString name) override {
        // This is a coroutine, so the exception is kept in the task and reaches the caller at its
        // co_await, not at the call.
        if (name == failingRead) throw SecureStorageError("the credential store is locked");
        auto reading = MemorySecureStorage::read(name);
        co_return co_await std::move(reading);
    }
};

// gtest builds a new fixture for each test, so rows, entries and arranged failures do not carry
// over between tests. The repository is built from the store, so secure has to stay declared above
// it. Both sides share that store, which lets a test arrange failures in it and read back what was
// saved.
struct LabelScaleControllersFixture : ::testing::Test {
    FakeLabelScale scale;
    std::shared_ptr<ReadFailingSecureStorage> secure = std::make_shared<ReadFailingSecureStorage>();
    std::shared_ptr<ShtrihScalesRepositoryImpl> repository =
        std::make_shared<ShtrihScalesRepositoryImpl>(std::make_shared<ScalesLocalSource>(secure), ShtrihScalesRepositoryImpl::Options{100ms, &controllersNoWait});
    // A fatal failure here makes gtest skip the test body, so no test runs against a scale that
    // did not start.
    void SetUp() override { ASSERT_TRUE(scale.start()); }
    QString port() const { return QString::number(scale.port()); }
};

// One row of the table: the typed fields and the marks they should produce. For an accepted row
// the two error fields are not compared, as there is no rejection to read them from.
struct FormCase {
    QList<QString> octets;
    QString port;
    QList<bool> octetErrors;
    bool portError;
    const char* key;  // empty: accepted
};

TEST_F(LabelScaleControllersFixture, TheFormChecksRequiredFieldsThenOctetsThenThePort) {
    // The rows sit on the edges of the ranges: 255 and 0 pass as octets and 256 does not; ports 1
    // and 65535 pass, 0 and 65536 do not. "+80" is refused although QString::toInt reads it as 80,
    // so a check on the converted number alone would let it through. In the first row 999 stays
    // unmarked, because the empty octet already ends the check.
    const QList<FormCase> cases{
        // Required fields come first, and the other octets are not checked yet.
        {{QStringLiteral("999"), QString(), QStringLiteral("1"), QStringLiteral("1")}, QString(), {false, true, false, false}, true, "SCALES_ERROR_REQUIRED_FIELDS"},
        {{QStringLiteral(" "), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1")}, QStringLiteral("1111"), {true, false, false, false}, false, "SCALES_ERROR_REQUIRED_FIELDS"},
        // Then the octets; the port is not checked with them.
        {{QStringLiteral("192"), QStringLiteral("256"), QStringLiteral("1"), QStringLiteral("1")}, QStringLiteral("0"), {false, true, false, false}, false, "SCALES_ERROR_IP_FORMAT"},
        {{QStringLiteral("1a"), QStringLiteral("1"), QStringLiteral("-1"), QStringLiteral("1")}, QStringLiteral("1111"), {true, false, true, false}, false, "SCALES_ERROR_IP_FORMAT"},
        {{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1")}, QStringLiteral("0"), {false, false, false, false}, true, "SCALES_ERROR_PORT_FORMAT"},
        {{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1")}, QStringLiteral("65536"), {false, false, false, false}, true, "SCALES_ERROR_PORT_FORMAT"},
        {{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1")}, QStringLiteral("+80"), {false, false, false, false}, true, "SCALES_ERROR_PORT_FORMAT"},
        {{QStringLiteral("255"), QStringLiteral("0"), QStringLiteral("007"), QStringLiteral("1")}, QStringLiteral("1"), {false, false, false, false}, false, ""},
        {{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1")}, QStringLiteral("65535"), {false, false, false, false}, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.octets.join(QLatin1Char('.')).toStdString() + ":" + c.port.toStdString());
        // The check gets trimmed text, so trimming is the caller's part: the " " of the second row
        // arrives as an empty octet and counts as missing.
        const auto rejected = checkScalesConnection([&] {
            QList<QString> t;
            for (const auto& o : c.octets) t << o.trimmed();
            return t;
        }(),
                                                    c.port.trimmed());
        // An empty key is a literal whose first character is the closing zero, so this tests for
        // an accepted row.
        if (!*c.key) {
            EXPECT_FALSE(rejected);
            continue;
        }
        // Has to be an ASSERT: the lines below dereference the rejection, which is empty if the
        // check let the row through.
        ASSERT_TRUE(rejected);
        EXPECT_EQ(rejected->octetErrors, c.octetErrors);
        EXPECT_EQ(rejected->portError, c.portError);
        EXPECT_EQ(rejected->messageKey, QString::fromLatin1(c.key));
    }

    // Through the controller: the translated message, and a new tick for the same rejection.
    ScalesUploadFormBloc form(repository);
    const ScalesUploadFormSubmitted bad{{QStringLiteral("192"), QString(), QStringLiteral("1"), QStringLiteral("1")}, QString(), PinText{}};
    form.add(bad);
    ASSERT_TRUE(waitUntil([&] { return form.state().errorTick == 1; }));
    EXPECT_EQ(form.state().errorMessage, tovix::tr(QStringLiteral("SCALES_ERROR_REQUIRED_FIELDS")));
    // The second rejection has the same message and the same marks as the first, so the tick is
    // the only part of the state that can show it happened.
    form.add(bad);
    ASSERT_TRUE(waitUntil([&] { return form.state().errorTick == 2; }));
    // Neither rejected submission may have written to the credential store.
    EXPECT_TRUE(secure->entries.empty());
}

TEST_F(LabelScaleControllersFixture, TheFormPrefillsSavesAnAcceptedSubmissionAndHandsItOn) {
    ScalesUploadFormBloc form(repository);
    form.add(ScalesUploadFormStarted{});
    // The PIN is the optional part of the prefill, so its arrival shows that the start event was
    // handled. The store is still empty here, so the values below are the ones the form gets when
    // nothing was saved.
    ASSERT_TRUE(waitUntil([&] { return form.state().prefillPin.has_value(); }));
    EXPECT_EQ(form.state().prefillHost, QStringLiteral("192.168"));
    EXPECT_EQ(form.state().prefillPort, QStringLiteral("1111"));
    EXPECT_EQ(form.state().prefillPin->value, QStringLiteral("5918"));
    // The state carries the real PIN, but its text form must show only a mask, wherever that text
    // ends up.
    EXPECT_FALSE(tovix::toText(form.state()).contains(QStringLiteral("5918")));
    EXPECT_TRUE(tovix::toText(form.state()).contains(QStringLiteral("prefillPin: ***")));

    // Each octet is trimmed before joining: " 192" and "010 " must not leave blanks inside the
    // address.
    form.add(ScalesUploadFormSubmitted{{QStringLiteral(" 192"), QStringLiteral("168"), QStringLiteral("001"), QStringLiteral("010 ")},
                                       QStringLiteral(" 1111 "),
                                       PinText{QStringLiteral(" 1234 ")}});
    // The store is read below without another wait, so the three values must already be saved when
    // the validated host appears in the state.
    ASSERT_TRUE(waitUntil([&] { return form.state().validatedHost.has_value(); }));
    // Saved as typed, trimmed: the leading zeros stay (the transport reads them as decimal).
    EXPECT_EQ(form.state().validatedHost, QStringLiteral("192.168.001.010"));
    EXPECT_EQ(form.state().validatedPort, QStringLiteral("1111"));
    EXPECT_EQ(secure->entries.at(kShtrihAddressKey), QStringLiteral("192.168.001.010"));
    EXPECT_EQ(secure->entries.at(kShtrihPortKey), QStringLiteral("1111"));
    EXPECT_EQ(secure->entries.at(kShtrihPinKey), QStringLiteral("1234"));
    EXPECT_EQ(tovix::toText(ScalesUploadFormSubmitted{{}, QStringLiteral("1"), PinText{QStringLiteral("1234")}}),
              QStringLiteral("ScalesUploadFormSubmitted(octets: [], port: 1, pin: ***)"));
    // Consuming clears host and port together, so one accepted submission is handed on once.
    form.add(ScalesUploadFormValidationConsumed{});
    ASSERT_TRUE(waitUntil([&] { return !form.state().validatedHost && !form.state().validatedPort; }));
}

TEST_F(LabelScaleControllersFixture, EditsClearOnlyTheirOwnMarksAndARefusedConnectionMarksAll) {
    ScalesUploadFormBloc form(repository);
    // The two middle octets and the port are missing, which gives the marks false, true, true,
    // false and a port error. The edits below take these away one by one.
    form.add(ScalesUploadFormSubmitted{{QStringLiteral("1"), QString(), QString(), QStringLiteral("1")}, QString(), PinText{}});
    ASSERT_TRUE(waitUntil([&] { return form.state().errorTick == 1; }));
    const auto before = form.state();
    form.add(ScalesUploadFormOctetEdited{0});  // not marked: nothing
    // Index 7 lies past the four octets and must be ignored, not used to reach into the list.
    form.add(ScalesUploadFormOctetEdited{7});
    // No change is expected, so there is no condition to wait for. The events get 20 ms to be
    // handled before the state is compared; without that the comparison could pass before they
    // ran.
    test::pumpEvents(20ms);
    EXPECT_EQ(form.state(), before);
    // Octet 2 and the port keep their marks: an edit says nothing about the other fields.
    form.add(ScalesUploadFormOctetEdited{1});
    ASSERT_TRUE(waitUntil([&] { return !form.state().octetErrors[1]; }));
    EXPECT_EQ(form.state().octetErrors, (QList<bool>{false, false, true, false}));
    EXPECT_TRUE(form.state().portError);
    form.add(ScalesUploadFormPortEdited{});
    ASSERT_TRUE(waitUntil([&] { return !form.state().portError; }));

    form.add(ScalesUploadFormConnectionFailed{});
    ASSERT_TRUE(waitUntil([&] { return form.state().portError; }));
    EXPECT_EQ(form.state().octetErrors, (QList<bool>{true, true, true, true}));
    // A failed connection sets all marks but is not a new rejection: the tick stays at 1 and the
    // earlier message is kept.
    EXPECT_EQ(form.state().errorTick, 1);
    EXPECT_EQ(form.state().errorMessage, before.errorMessage);
}

// Builds products 1 to n with code 100 + i and price 10.5 * i. The first withoutPlu of them get
// PLU 0 and the rest keep i, so PLU 3 costs 31.5 and controllerProducts(60, 2) has 58 products
// with a PLU.
QList<ScalableProductEntity> controllerProducts(int n, int withoutPlu = 0) {
    QList<ScalableProductEntity> out;
    for (int i = 1; i <= n; ++i) out.push_back({i <= withoutPlu ? 0 : i, 100 + i, QStringLiteral("P%1").arg(i), 10.5 * i});
    return out;
}

// Takes the list by value so that it lives in the coroutine's own frame. The failure comes out
// when the task is awaited, as it would from a real asynchronous load.
QCoro::Task<QList<ScalableProductEntity>> controllerLoad(QList<ScalableProductEntity> products, bool fail) {
    if (fail) throw std::runtime_error("the catalogue could not be read");
    co_return products;
}

// Each call of the loader starts a new task from its own copy of the list, so a retry can load
// again after the first task is used up.
ScalableProductsLoader loaderOf(QList<ScalableProductEntity> products, bool fail = false) {
    return [products, fail] { return controllerLoad(products, fail); };
}

// Every state an upload controller publishes, as text.
struct UploadWatch {
    std::unique_ptr<ScalesUploadBloc> bloc;
    QStringList states;
    // Members are destroyed in reverse order: the subscription goes first, then the list its
    // callback writes to, then the controller.
    Subscription subscription;
    UploadWatch(ScalableProductsLoader loader, std::shared_ptr<ShtrihScalesRepository> repository)
        : bloc(std::make_unique<ScalesUploadBloc>(std::move(loader), std::move(repository))) {
        // The callback holds this, so an UploadWatch has to stay where it was built. The text is
        // taken at once, which keeps short-lived states that a later look at the controller would
        // miss.
        subscription = bloc->listen([this](const ScalesUploadState& s) { states << toText(s); });
    }
    // After a retry is added this stays true until the controller leaves the old end state, so it
    // cannot be used to wait for the second run.
    bool ended() const {
        const auto& s = bloc->state();
        return std::holds_alternative<ScalesUploadSuccess>(s) || std::holds_alternative<ScalesUploadError>(s);
    }
    void start(const QString& host, const QString& port, const QString& pin = QStringLiteral("5918")) {
        bloc->add(ScalesUploadStartedEvent{host, port, PinText{pin}});
    }
};

TEST_F(LabelScaleControllersFixture, ASuccessfulUploadStoresTheSnapshotOfTheWholeLoadedListBeforeSuccess) {
    // Two of the 60 have no PLU, so 58 are sent: a chunk of 50 and one of 8, which gives the
    // progress steps 0, 50 and 58 below.
    const auto products = controllerProducts(60, 2);
    UploadWatch run(loaderOf(products), repository);
    run.start(QStringLiteral(" 127.0.0.1 "), QStringLiteral(" %1 ").arg(port()), QStringLiteral(" 5918 "));
    ASSERT_TRUE(waitUntil([&] { return run.ended(); }, 10s));
    EXPECT_EQ(run.states, (QStringList{QStringLiteral("ScalesUploadState.connecting()"), QStringLiteral("ScalesUploadState.inProgress(uploaded: 0, total: 58)"),
                                       QStringLiteral("ScalesUploadState.inProgress(uploaded: 50, total: 58)"),
                                       QStringLiteral("ScalesUploadState.inProgress(uploaded: 58, total: 58)"),
                                       QStringLiteral("ScalesUploadState.success(total: 58)")}));
    EXPECT_EQ(scale.rows.size(), 58);
    EXPECT_EQ(scale.rows[3].price, 32);  // 31.5 rounded up
    // The record covers all 60 loaded products, not the 58 sent. The hash is taken over the same
    // full list, so the two products without a PLU are part of it as well.
    EXPECT_EQ(secure->entries.at(kScalesCountKey), QStringLiteral("60"));
    EXPECT_EQ(secure->entries.at(kScalesSnapshotKey), ShtrihScalesSnapshot::hashOf(products));
    EXPECT_EQ(secure->entries.at(kShtrihAddressKey), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(tovix::toText(ScalesUploadStartedEvent{QStringLiteral("h"), QStringLiteral("1"), PinText{QStringLiteral("5918")}}),
              QStringLiteral("ScalesUploadStartedEvent(host: h, port: 1, pin: ***)"));
}

// Each row arranges one failure and runs a whole upload. A failure at the clear command or before
// it reaches the scale gives connectionRefused. A refused row, an unreadable catalogue or a
// failing credential store gives connectionLost.
TEST_F(LabelScaleControllersFixture, EveryFailureOfARunEndsInOneOfTheTwoErrorStates) {
    struct Case {
        const char* name;
        std::function<void(LabelScaleControllersFixture&)> arrange;
        QString host;
        bool loaderFails;
        ScalesErrorType type;
        std::optional<QString> message;
        bool tableCleared = false;  // the scale holds part of the list
    };
    // In the raw replies the third byte is the command and the fourth the error code: 18 is the
    // clear and 50 a row. The wrong PIN already fails at the clear, so the table is untouched; the
    // refused row comes after it, so tableCleared is true. The unreadable catalogue carries no
    // message, so the loader's own text does not reach the state.
    const QList<Case> cases{
        {"silent scale", [](auto& f) { f.scale.silent = true; }, QStringLiteral("127.0.0.1"), false, ScalesErrorType::connectionRefused,
         QStringLiteral("timeout waiting for Shtrih response")},
        {"no address", [](auto&) {}, QStringLiteral("192.168"), false, ScalesErrorType::connectionRefused, QStringLiteral("invalid ip: 192.168")},
        {"wrong pin", [](auto& f) { f.scale.password = QStringLiteral("1111"); }, QStringLiteral("127.0.0.1"), false,
         ScalesErrorType::connectionRefused, QStringLiteral("device returned error code 1 (raw=02021801)")},
        {"row refused", [](auto& f) { f.scale.failingPlus.insert(3, 9); }, QStringLiteral("127.0.0.1"), false, ScalesErrorType::connectionLost,
         QStringLiteral("device returned error code 9 (raw=02025009)"), true},
        {"catalogue unreadable", [](auto&) {}, QStringLiteral("127.0.0.1"), true, ScalesErrorType::connectionLost, std::nullopt},
        {"port not saved", [](auto& f) { f.secure->failingNames.insert(kShtrihPortKey); }, QStringLiteral("127.0.0.1"), false,
         ScalesErrorType::connectionLost, QStringLiteral("the credential store refused the write")},
        {"pin unreadable", [](auto& f) { f.secure->failingRead = kShtrihPinKey; }, QStringLiteral("127.0.0.1"), false,
         ScalesErrorType::connectionLost, QStringLiteral("the credential store is locked")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one scale and one store, so everything is put back before arrange runs.
        // The password is set again because the wrong-PIN row changes it.
        scale.reset();
        scale.password = QStringLiteral("5918");
        secure->entries.clear();
        secure->failingNames.clear();
        secure->failingRead.clear();
        c.arrange(*this);
        UploadWatch run(loaderOf(controllerProducts(5), c.loaderFails), repository);
        run.start(c.host, port());
        ASSERT_TRUE(waitUntil([&] { return run.ended(); }, 5s));
        // get_if gives null when the run ended in success, and the ASSERT below stops the test
        // before the pointer is used.
        const auto* error = std::get_if<ScalesUploadError>(&run.bloc->state());
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->type, c.type);
        EXPECT_EQ(error->message, c.message);
        EXPECT_EQ(error->tableCleared, c.tableCleared);
        if (c.tableCleared) {
            // An empty record matches no catalogue: the scales read as out of date.
            ASSERT_EQ(secure->entries.count(kScalesSnapshotKey), 1u);
            EXPECT_EQ(secure->entries.at(kScalesSnapshotKey), QString());
        } else {
            // The record of the last successful upload is left alone.
            EXPECT_EQ(secure->entries.count(kScalesSnapshotKey), 0u);
        }
    }
}

TEST_F(LabelScaleControllersFixture, AFailedSaveOfTheRecordStillShowsTheWrittenRowsAsSuccess) {
    // Only the hash cannot be written. By then the rows are on the scale, so the run must not end
    // as a failed upload.
    secure->failingNames.insert(kScalesSnapshotKey);
    UploadWatch run(loaderOf(controllerProducts(3)), repository);
    run.start(QStringLiteral("127.0.0.1"), port());
    ASSERT_TRUE(waitUntil([&] { return run.ended(); }, 5s));
    EXPECT_EQ(run.bloc->state(), ScalesUploadState(ScalesUploadSuccess{3}));
    EXPECT_EQ(scale.rows.size(), 3);
}

TEST_F(LabelScaleControllersFixture, ARetryRunsAgainWithTheLastValuesAndClosingStopsAtTheNextChunk) {
    // The first run has to fail by timeout, so that there is something to retry.
    scale.silent = true;
    UploadWatch run(loaderOf(controllerProducts(120)), repository);
    run.start(QStringLiteral("127.0.0.1"), port());
    ASSERT_TRUE(waitUntil([&] { return run.ended(); }, 5s));
    scale.silent = false;
    // The event carries no values: address, port and PIN must come from what the controller kept
    // of the first start.
    run.bloc->add(ScalesUploadRetried{});
    // Waits for progress and not for the end, since the error of the first run still counts as
    // ended. Closing has to fall inside the second run.
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<ScalesUploadInProgress>(run.bloc->state()); }, 5s));
    // A loaded machine may have written a chunk before the close: the one under way then ends,
    // and no other starts.
    const int written = int(scale.rows.size());
    run.bloc->close();
    // The controller is closed but still owned by run, so a chunk under way can finish while the
    // events are pumped.
    test::pumpEvents(300ms);
    // The bound is the next multiple of 50 above the rows already written: 0 gives 50, 50 gives
    // 100 and 73 gives 100. With 120 products, a run that went on to its end would exceed it.
    EXPECT_LE(scale.rows.size(), written - written % 50 + 50);
    // A closed run is neither a success nor an error: it writes no hash and no empty record
    // either.
    EXPECT_EQ(secure->entries.count(kScalesSnapshotKey), 0u);
}

}  // namespace
}  // namespace tovix::scales
