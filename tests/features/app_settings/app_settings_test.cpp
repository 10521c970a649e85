/*
 * Checks the settings in three layers: the cubit over a repository held in memory, the real
 * repository over a test database, and the settings page over the cubit. The page tests inherit
 * the cubit's fixture, so a click travels through page and cubit into the fake repository, where
 * the test reads what was written. Stored values have to be set before the fixture's make(), which
 * builds the cubit and waits for its first load. From then on each state the cubit emits is
 * collected, and several tests judge the order of those states and not only the last one.
 */
#include "features/shared/gcc_workarounds.h"

#include "core/async/completer.h"
#include "core/database/database_fixture.h"
#include "core/database_sqlite/daos/app_settings_dao.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "features/app_settings/app_settings_cubit.h"
#include "features/app_settings/app_settings_repository.h"
#include "features/app_settings/profile_settings_page.h"

#include <QApplication>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace tovix::app_settings {
namespace {

using test::runTask;
using test::waitUntil;

// Settings held in memory; every write is recorded; a failure can be set per operation.
class FakeSettingsRepository : public AppSettingsRepository {
public:
    AppSettingsEntity stored;
    QStringList writes;
    bool failRead = false;
    bool failWrite = false;
    // While this is set, getSettings stays suspended until the test completes it, which lets a
    // test look at the loading state.
    std::optional<async::Completer<>> holdRead;

    QCoro::Task<AppSettingsEntity> getSettings() override {
        // The hold comes before the failure, so a test can attach its listener first and then let
        // the read fail.
        if (holdRead) co_await holdRead->wait();
        if (failRead) throw std::runtime_error("read failed");
        // The caller gets a copy; a later change to stored is not seen by the cubit, which the
        // tests use to imitate another writer.
        co_return AppSettingsEntity(stored);
    }
    QCoro::Task<void> updateSettings(AppSettingsEntity s) override {
        // Recorded before the failure is thrown, so writes lists attempts, including those that
        // failed.
        writes << QStringLiteral("all");
        if (failWrite) throw std::runtime_error("write failed");
        stored = s;
        co_return;
    }
    QCoro::Task<void> updateReadScaleWeight(bool value) override {
        writes << QStringLiteral("scale");
        if (failWrite) throw std::runtime_error("write failed");
        stored.readScaleWeight = value;
        co_return;
    }
    QCoro::Task<void> updateLocaleCode(QString code) override {
        writes << QStringLiteral("locale:") + code;
        if (failWrite) throw std::runtime_error("write failed");
        stored.localeCode = code;
        co_return;
    }
    QCoro::Task<void> updatePriceTagPreferences(std::optional<QString>, std::optional<PriceTagQuantityMode>) override {
        writes << QStringLiteral("priceTag");
        co_return;
    }
};

struct SettingsCubitTest : ::testing::Test {
    // Shared with the cubit, so a test can still change stored values and failure flags after the
    // cubit is built.
    std::shared_ptr<FakeSettingsRepository> repository = std::make_shared<FakeSettingsRepository>();
    QList<AppSettingsState> states;
    std::unique_ptr<AppSettingsCubit> cubit;
    // Declared last so that it is destroyed first: the listener ends before the cubit it listens
    // to and the list it writes into.
    Subscription subscription;

    void make() {
        cubit = std::make_unique<AppSettingsCubit>(repository);
        subscription = cubit->listen([this](const AppSettingsState& s) { states << s; });
        // Tests start from a loaded cubit; without the wait, the states of the first load could
        // mix with those of the action under test.
        ASSERT_TRUE(waitUntil([&] { return !cubit->state().isLoading; }));
    }
};

TEST_F(SettingsCubitTest, LoadingFillsTheSettingsAndThePendingLanguage) {
    repository->stored.localeCode = QStringLiteral("uz");
    repository->stored.printerType = PrinterType::xprinter;
    make();
    EXPECT_EQ(cubit->state().settings, repository->stored);
    EXPECT_EQ(cubit->state().pendingLocaleCode, QStringLiteral("uz"));
    EXPECT_TRUE(cubit->state().errorMessage.isEmpty());
}

TEST_F(SettingsCubitTest, AFailedLoadShowsItsTextForOneStateAndKeepsTheDefaults) {
    repository->failRead = true;
    // The read is held so that it cannot fail before the listener below is attached; otherwise the
    // state carrying the error could be missed.
    repository->holdRead.emplace();
    cubit = std::make_unique<AppSettingsCubit>(repository);
    subscription = cubit->listen([this](const AppSettingsState& s) { states << s; });
    EXPECT_TRUE(cubit->state().isLoading);
    repository->holdRead->complete();
    ASSERT_TRUE(waitUntil([&] { return states.size() >= 2; }));
    // The error sits in the last state but one and is gone from the last, so a screen that reacts
    // to states shows it once.
    EXPECT_EQ(states[states.size() - 2].errorMessage, QStringLiteral("read failed"));
    EXPECT_TRUE(states.last().errorMessage.isEmpty());
    EXPECT_FALSE(states.last().isLoading);
    EXPECT_EQ(states.last().settings, AppSettingsEntity{});
}

TEST_F(SettingsCubitTest, SavingTheSavedLanguageDoesNothing) {
    make();
    states.clear();
    cubit->setPendingLocaleCode(QStringLiteral("en"));
    // "ru" is the default and so the saved language here. Going to "en" and back leaves nothing to
    // save, and saveLocale must neither write nor announce.
    cubit->setPendingLocaleCode(QStringLiteral("ru"));
    runTask(cubit->saveLocale());
    EXPECT_TRUE(repository->writes.isEmpty());
    for (const auto& s : states) EXPECT_FALSE(s.localeSaved);
}

TEST_F(SettingsCubitTest, ASavedLanguageIsAnnouncedByExactlyOneStateAndWritesOnlyTheLanguage) {
    repository->stored.readScaleWeight = true;
    make();
    // Changed behind the cubit's back (the printer settings page): must survive the save.
    repository->stored.printerType = PrinterType::xprinter;
    states.clear();
    cubit->setPendingLocaleCode(QStringLiteral("en"));
    runTask(cubit->saveLocale());
    // The single entry "locale:en" proves that the whole settings object was not written. Had it
    // been, the cubit's older copy would have overwritten the printer type changed above.
    EXPECT_EQ(repository->writes, QStringList{QStringLiteral("locale:en")});
    EXPECT_EQ(repository->stored.printerType, PrinterType::xprinter);
    int saved = 0;
    // Counts the states with the flag up: false, true, false gives 1. A flag left standing would
    // be counted again with each later state and announce the save twice.
    for (const auto& s : states) saved += s.localeSaved ? 1 : 0;
    EXPECT_EQ(saved, 1);
    EXPECT_FALSE(cubit->state().localeSaved);
    EXPECT_EQ(cubit->state().settings.localeCode, QStringLiteral("en"));
}

TEST_F(SettingsCubitTest, AFailedLanguageSaveRestoresTheSavedLanguage) {
    make();
    repository->failWrite = true;
    cubit->setPendingLocaleCode(QStringLiteral("uz"));
    // Cleared after the choice, so the list holds only what the save itself emits.
    states.clear();
    runTask(cubit->saveLocale());
    // Both values go back: leaving "uz" as the pending one would show a language that was never
    // stored.
    EXPECT_EQ(cubit->state().settings.localeCode, QStringLiteral("ru"));
    EXPECT_EQ(cubit->state().pendingLocaleCode, QStringLiteral("ru"));
    ASSERT_GE(states.size(), 2);
    EXPECT_EQ(states[states.size() - 2].errorMessage, QStringLiteral("write failed"));
    EXPECT_TRUE(cubit->state().errorMessage.isEmpty());
}

TEST_F(SettingsCubitTest, TheScaleSwitchWritesOnlyItsOwnSettingAndIsUndoneOnFailure) {
    make();
    cubit->setPendingLocaleCode(QStringLiteral("en"));  // not saved: must not be written
    runTask(cubit->setReadScaleWeight(true));
    EXPECT_EQ(repository->writes, QStringList{QStringLiteral("scale")});
    EXPECT_TRUE(cubit->state().settings.readScaleWeight);
    // The pending "en" stays out of the store, since the switch may not carry an unsaved language
    // along.
    EXPECT_EQ(repository->stored.localeCode, QStringLiteral("ru"));

    repository->failWrite = true;
    runTask(cubit->setReadScaleWeight(false));
    // The stored value is still true from the first call, so the failed change to false has to
    // return to true. No error text remains in the state either.
    EXPECT_TRUE(cubit->state().settings.readScaleWeight);
    EXPECT_TRUE(cubit->state().errorMessage.isEmpty());
}

// The save is started, the cubit closed, and only then is the task awaited. Passing means that no
// exception or crash came of it, hence the bare SUCCEED.
TEST_F(SettingsCubitTest, ANotAwaitedSaveOfAClosedCubitDoesNothing) {
    make();
    cubit->setPendingLocaleCode(QStringLiteral("en"));
    auto saving = cubit->saveLocale();
    cubit->close();
    runTask(std::move(saving));
    // Destroyed only after the task has ended, because the task belongs to a method of this
    // object.
    cubit.reset();
    SUCCEED();
}

class SettingsRepositoryTest : public test::DatabaseTest {
protected:
    void SetUp() override {
        test::DatabaseTest::SetUp();
        db = openDb();
        // An aliasing pointer: it points at the DAO inside the database but shares ownership of
        // the database itself, so the DAO cannot outlive it.
        dao = std::shared_ptr<AppSettingsDao>(db, &db->appSettingsDao());
        repository = std::make_shared<AppSettingsRepositoryImpl>(dao);
    }
    void TearDown() override {
        // Released from the outside in. The repository holds the DAO pointer and that pointer
        // holds the database, so both must go before closeDb for db to be the last owner in this
        // fixture.
        repository.reset();
        dao.reset();
        closeDb(db);
        test::DatabaseTest::TearDown();
    }
    std::shared_ptr<TovixSqliteDatabase> db;
    std::shared_ptr<AppSettingsDao> dao;
    std::shared_ptr<AppSettingsRepositoryImpl> repository;
};

TEST_F(SettingsRepositoryTest, NothingStoredReadsAsTheDefaults) {
    EXPECT_EQ(runTask(repository->getSettings()), AppSettingsEntity{});
}

// Three writes through two different doors are followed by one read. If any of them wrote a whole
// row from defaults, an earlier value would be lost.
TEST_F(SettingsRepositoryTest, EachSettingIsWrittenThroughItsOwnColumn) {
    runTask(repository->updateLocaleCode(QStringLiteral("uz")));
    runTask(dao->writePrinterType(QStringLiteral("xprinter")));
    runTask(repository->updateReadScaleWeight(true));
    const auto s = runTask(repository->getSettings());
    EXPECT_TRUE(s.readScaleWeight);
    EXPECT_EQ(s.localeCode, QStringLiteral("uz"));
    EXPECT_EQ(s.printerType, PrinterType::xprinter);
}

TEST_F(SettingsRepositoryTest, PriceTagPreferencesWriteOnlyWhatIsGiven) {
    // Two absent values change nothing, so the settings still equal the defaults.
    runTask(repository->updatePriceTagPreferences(std::nullopt, std::nullopt));
    EXPECT_EQ(runTask(repository->getSettings()), AppSettingsEntity{});
    runTask(repository->updatePriceTagPreferences(QStringLiteral("tag-1"), std::nullopt));
    // An absent argument means "leave as it is", not "clear": tag-1 from the previous call must
    // survive this one.
    runTask(repository->updatePriceTagPreferences(std::nullopt, PriceTagQuantityMode::manual));
    const auto s = runTask(repository->getSettings());
    EXPECT_EQ(s.priceTagId, QStringLiteral("tag-1"));
    EXPECT_EQ(s.priceTagQuantityMode, PriceTagQuantityMode::manual);
}

TEST_F(SettingsRepositoryTest, StoredTextsOutsideTheKnownValues) {
    runTask(dao->writePriceTagQuantityMode(QStringLiteral("plenty")));
    // The two unknown texts are treated differently: an unknown quantity mode falls back to
    // leftover, while an unknown printer type makes the whole read throw.
    EXPECT_EQ(runTask(repository->getSettings()).priceTagQuantityMode, PriceTagQuantityMode::leftover);
    runTask(dao->writePrinterType(QStringLiteral("laser")));
    EXPECT_THROW(runTask(repository->getSettings()), UnknownPrinterType);
}

TEST_F(SettingsRepositoryTest, UpdateSettingsKeepsThePriceTagChoices) {
    runTask(repository->updatePriceTagPreferences(QStringLiteral("tag-2"), PriceTagQuantityMode::manual));
    // The price tag fields of this object are left at their defaults, yet tag-2 must still be
    // there after the update: updateSettings does not write them.
    AppSettingsEntity s;
    s.localeCode = QStringLiteral("en");
    s.printerType = PrinterType::xprinter;
    runTask(repository->updateSettings(s));
    const auto read = runTask(repository->getSettings());
    EXPECT_EQ(read.localeCode, QStringLiteral("en"));
    EXPECT_EQ(read.printerType, PrinterType::xprinter);
    EXPECT_EQ(read.priceTagId, QStringLiteral("tag-2"));
}

// The page keeps a plain pointer to the cubit. As a member of the derived fixture it is destroyed
// before the cubit in the base.
struct SettingsPageTest : SettingsCubitTest {
    QStringList applied;
    std::unique_ptr<ProfileSettingsPage> page;

    void open(const QString& storedLocale) {
        // Set before make(), since the cubit reads the store only while loading.
        repository->stored.localeCode = storedLocale;
        make();
        page = std::make_unique<ProfileSettingsPage>(cubit.get(), [this](const QString& code) { applied << code; });
        page->resize(1100, 700);
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    }
    // Goes through real clicks, first on the field and then on the entry. It expects the menu to
    // be closed when called, and handles pending events afterwards so that the page has caught up
    // with the choice.
    void choose(const QString& code) {
        QTest::mouseClick(page->languageDropdown(), Qt::LeftButton);
        ASSERT_TRUE(page->languageMenu());
        auto* entry = page->menuEntry(code);
        ASSERT_TRUE(entry);
        QTest::mouseClick(entry, Qt::LeftButton);
        QApplication::processEvents();
    }
    bool saveEnabled() const { return !page->saveButton()->isDisabledLook(); }
};

// "de" is not among the offered languages. The field then shows Russian, but that stand-by text is
// not a choice to be saved, so the button waits for a real one.
TEST_F(SettingsPageTest, AnUnknownStoredLanguageShowsRussianAndSaveStaysOffUntilAnotherIsChosen) {
    open(QStringLiteral("de"));
    EXPECT_EQ(page->languageDropdown()->text(), QStringLiteral("Русский"));
    EXPECT_FALSE(saveEnabled());
    choose(QStringLiteral("en"));
    EXPECT_TRUE(saveEnabled());
}

TEST_F(SettingsPageTest, ChoosingTheSavedLanguageAgainTurnsSaveOff) {
    open(QStringLiteral("ru"));
    choose(QStringLiteral("uz"));
    EXPECT_EQ(page->languageDropdown()->text(), QStringLiteral("O'zbekcha"));
    EXPECT_TRUE(saveEnabled());
    choose(QStringLiteral("ru"));
    // Save depends on the difference between pending and saved language, not on whether the user
    // has touched the field.
    EXPECT_FALSE(saveEnabled());
    EXPECT_FALSE(page->languageMenu());
}

TEST_F(SettingsPageTest, TheMenuMarksTheShownLanguageAndAPressBesideItChangesNothing) {
    open(QStringLiteral("en"));
    QTest::mouseClick(page->languageDropdown(), Qt::LeftButton);
    ASSERT_TRUE(page->languageMenu());
    EXPECT_TRUE(page->menuEntry(QStringLiteral("en"))->isChecked());
    EXPECT_FALSE(page->menuEntry(QStringLiteral("ru"))->isChecked());
    auto* backdrop = page->findChild<QWidget*>(QStringLiteral("languageMenuBackdrop"));
    ASSERT_TRUE(backdrop);
    // The page is 1100 by 700, so this point lies at its bottom left corner, away from the list.
    // The backdrop is found by its object name, which must stay as it is.
    QTest::mouseClick(backdrop, Qt::LeftButton, {}, QPoint(5, 690));
    ASSERT_TRUE(waitUntil([&] { return page->languageMenu() == nullptr; }));
    EXPECT_EQ(cubit->state().pendingLocaleCode, QStringLiteral("en"));
}

// Escape closes the list wherever the keys were when it opened: it takes them while open and
// hands them back to its field, and the shown language stays.
TEST_F(SettingsPageTest, EscapeClosesTheMenuAndTheFieldHasTheKeysAgain) {
    open(QStringLiteral("en"));
    // The focus starts on another widget, so finding it on the language field at the end shows
    // that the menu moved it there.
    page->saveButton()->setFocus();
    QTest::mouseClick(page->languageDropdown(), Qt::LeftButton);
    ASSERT_TRUE(page->languageMenu());
    QWidget* keys = page->focusWidget();
    ASSERT_TRUE(keys && page->languageMenu()->isAncestorOf(keys));
    QTest::keyClick(keys, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return page->languageMenu() == nullptr; }));
    EXPECT_EQ(page->focusWidget(), page->languageDropdown());
    EXPECT_EQ(cubit->state().pendingLocaleCode, QStringLiteral("en"));
}

TEST_F(SettingsPageTest, SavingAppliesTheLanguageOnceAndAnnouncesIt) {
    open(QStringLiteral("ru"));
    choose(QStringLiteral("en"));
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    // Saving runs asynchronously after the click, so both of its effects are waited for before the
    // exact checks.
    ASSERT_TRUE(waitUntil([&] { return !applied.isEmpty(); }));
    ASSERT_TRUE(waitUntil([&] { return page->window()->findChild<AppFlashBar*>() != nullptr; }));
    // Comparing the whole list also proves that the language was applied once and not repeated.
    EXPECT_EQ(applied, QStringList{QStringLiteral("en")});
    EXPECT_EQ(page->window()->findChild<AppFlashBar*>()->type(), FlashBarType::success);
    EXPECT_FALSE(saveEnabled());
    EXPECT_EQ(repository->stored.localeCode, QStringLiteral("en"));
}

TEST_F(SettingsPageTest, AFailedSaveShowsTheErrorAndAppliesNothing) {
    open(QStringLiteral("ru"));
    repository->failWrite = true;
    choose(QStringLiteral("en"));
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->window()->findChild<AppFlashBar*>() != nullptr; }));
    EXPECT_EQ(page->window()->findChild<AppFlashBar*>()->message(), QStringLiteral("write failed"));
    EXPECT_TRUE(applied.isEmpty());
    // The choice is undone on screen too: the field returns to the saved Russian.
    EXPECT_EQ(page->languageDropdown()->text(), QStringLiteral("Русский"));
}

}  // namespace
}  // namespace tovix::app_settings
