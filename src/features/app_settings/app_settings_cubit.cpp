/*
 * Loads and saves the device settings through the repository and publishes each step as a new
 * state. The constructor starts the load, setPendingLocaleCode only holds a choice, and saveLocale
 * writes it. Both saves show the new value before the write ends and, if it fails, put the earlier
 * settings back through fail. After a wait the cubit is reached only through a guarded pointer,
 * since it may have been deleted or closed meanwhile.
 */
#include "features/app_settings/app_settings_cubit.h"


#include <QPointer>

namespace tovix::app_settings {

namespace {
// The pointer must hold an exception, as rethrowing a null one is undefined. Anything not derived
// from std::exception gets the fixed text.
QString failureText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}
}  // namespace

AppSettingsCubit::AppSettingsCubit(std::shared_ptr<AppSettingsRepository> repository, QObject* parent)
    : Cubit(QStringLiteral("AppSettingsCubit"), AppSettingsState{}, parent), repository_(std::move(repository)) {
    loadSettings();
}

void AppSettingsCubit::fail(std::exception_ptr error, AppSettingsState restored) {
    reportError(error);
    restored.isLoading = false;
    restored.errorMessage = failureText(error);
    emitState(restored);
    // With the text cleared again, the same failure happening twice is a change of state both
    // times.
    restored.errorMessage.clear();
    emitState(std::move(restored));
}

QCoro::Task<void> AppSettingsCubit::loadSettings() {
    QPointer<AppSettingsCubit> self(this);
    auto loading = state();
    loading.isLoading = true;
    emitState(loading);
    // The coroutine's own share keeps the repository alive through the wait even if the cubit is
    // deleted.
    std::shared_ptr<AppSettingsRepository> repository = repository_;
    std::exception_ptr failure;
    try {
        auto reading = repository->getSettings();
        AppSettingsEntity settings = co_await std::move(reading);
        if (!self || self->isClosed()) co_return;
        // The state is read afresh after the wait rather than taken from the copy made before it.
        // The pending code is set to the stored one, so nothing counts as unsaved after a load.
        auto next = self->state();
        next.isLoading = false;
        next.pendingLocaleCode = settings.localeCode;
        next.settings = std::move(settings);
        self->emitState(std::move(next));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || self->isClosed()) co_return;
    self->fail(failure, self->state());
}

void AppSettingsCubit::setPendingLocaleCode(const QString& code) {
    auto next = state();
    next.pendingLocaleCode = code;
    next.localeSaved = false;
    emitState(std::move(next));
}

QCoro::Task<void> AppSettingsCubit::saveLocale() {
    QPointer<AppSettingsCubit> self(this);
    const AppSettingsState before = state();
    const QString chosen = before.shownLocaleCode();
    // Also ends a second call made during a write: with "ru" stored and "uz" pending, the state
    // below already holds "uz" as the saved language.
    if (chosen == before.settings.localeCode) co_return;
    auto saving = before;
    saving.settings.localeCode = chosen;
    saving.localeSaved = false;
    emitState(saving);
    std::shared_ptr<AppSettingsRepository> repository = repository_;
    std::exception_ptr failure;
    try {
        // Only the language column: the scale flag and the printer stay as stored.
        auto writing = repository->updateLocaleCode(chosen);
        co_await std::move(writing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || self->isClosed()) co_return;
    if (failure) {
        auto restored = self->state();
        restored.settings = before.settings;
        // The pending code goes back too: if writing "uz" over "ru" fails, the page shows "ru"
        // again with nothing left to save.
        restored.pendingLocaleCode = before.settings.localeCode;
        self->fail(failure, std::move(restored));
        co_return;
    }
    auto saved = self->state();
    saved.localeSaved = true;
    self->emitState(saved);
    saved.localeSaved = false;
    self->emitState(std::move(saved));
}

QCoro::Task<void> AppSettingsCubit::setReadScaleWeight(bool value) {
    QPointer<AppSettingsCubit> self(this);
    const AppSettingsEntity previous = state().settings;
    auto next = state();
    next.settings.readScaleWeight = value;
    emitState(std::move(next));
    std::shared_ptr<AppSettingsRepository> repository = repository_;
    std::exception_ptr failure;
    try {
        // Only the scale column: the language and the printer are never rewritten from here.
        auto writing = repository->updateReadScaleWeight(value);
        co_await std::move(writing);
    } catch (...) {
        failure = std::current_exception();
    }
    // Success needs no further state, because the new value was shown before the write.
    if (!failure || !self || self->isClosed()) co_return;
    auto restored = self->state();
    restored.settings = previous;
    self->fail(failure, std::move(restored));
}

}  // namespace tovix::app_settings
