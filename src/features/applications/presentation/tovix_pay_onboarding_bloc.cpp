/*
 * Runs the setup flow as events over one state: a handler copies emit.state(), changes the copy
 * and emits it. Loading turns the stored shop configs into rows, editing changes the rows and the
 * fiscal defaults, and submitting turns the rows back into configs. The step list is computed from
 * the rows, so the fiscal step comes and goes with the Payme ids, and navigation works by position
 * in that list. Text stays in the state as typed and is trimmed where it is checked or saved.
 * Errors are message keys kept in the state, and a change that succeeds clears them.
 */
#include "features/applications/presentation/tovix_pay_onboarding_bloc.h"

#include <QRegularExpression>

namespace tovix::applications {

using payment::TovixPayShopConfigEntity;

QString labelKeyOf(TovixPayIntegrationField field) {
    switch (field) {
    case TovixPayIntegrationField::clickUzumId:
        return QStringLiteral("APPLICATIONS_TOVIX_PAY_CLICK_UZUM_ID");
    case TovixPayIntegrationField::paymeId:
        return QStringLiteral("APPLICATIONS_TOVIX_PAY_PAYME_ID");
    case TovixPayIntegrationField::paymeSecret:
        break;
    }
    // The last enumerator leaves the switch and returns here, so each path returns a value. With
    // no default label, a compiler can warn when a new enumerator is not handled.
    return QStringLiteral("APPLICATIONS_TOVIX_PAY_PAYME_SECRET");
}
// The derived keys are the label key plus a suffix, such as
// APPLICATIONS_TOVIX_PAY_PAYME_ID_PLACEHOLDER, so renaming a label key renames its placeholder key
// as well.
QString placeholderKeyOf(TovixPayIntegrationField field) { return labelKeyOf(field) + QStringLiteral("_PLACEHOLDER"); }
QString labelKeyOf(TovixPayFiscalField field) {
    return field == TovixPayFiscalField::ikpu ? QStringLiteral("APPLICATIONS_TOVIX_PAY_IKPU") : QStringLiteral("APPLICATIONS_TOVIX_PAY_PACKAGE_CODE");
}
QString placeholderKeyOf(TovixPayFiscalField field) { return labelKeyOf(field) + QStringLiteral("_PLACEHOLDER"); }
QString hintKeyOf(TovixPayFiscalField field) { return labelKeyOf(field) + QStringLiteral("_HINT"); }

bool isIntegrationId(const QString& text) {
    // Built once and reused by later calls. The anchors make the whole text count, so an id with a
    // leading space fails; invalidFieldsOf trims before it asks.
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
    return pattern.match(text).hasMatch();
}

QString TovixPayOnboardingRow::valueOf(TovixPayIntegrationField field) const {
    switch (field) {
    case TovixPayIntegrationField::clickUzumId:
        return clickUzumId;
    case TovixPayIntegrationField::paymeId:
        return paymeId;
    case TovixPayIntegrationField::paymeSecret:
        break;
    }
    return paymeSecret;
}

bool TovixPayOnboardingState::hasAnyPaymeKey() const {
    // The Payme id alone decides: a row that has just a secret does not bring up the fiscal step,
    // and blanks count as no id.
    return std::any_of(rows.begin(), rows.end(), [](const auto& r) { return !r.paymeId.trimmed().isEmpty(); });
}

QList<TovixPayOnboardingStep> TovixPayOnboardingState::steps() const {
    // The order matters, since Next, Back and goToStep compare positions in this list. Without a
    // Payme id there are two entries and integrations is the last; a Payme id in a single row adds
    // fiscalization as the third.
    QList<TovixPayOnboardingStep> out{TovixPayOnboardingStep::shops, TovixPayOnboardingStep::integrations};
    if (hasAnyPaymeKey()) out << TovixPayOnboardingStep::fiscalization;
    return out;
}

namespace {

// A shop keeps its own stored value unless the field was edited in this sheet; then, and when
// the shop has none, the typed default.
QString fiscalFor(const TovixPayOnboardingState& s, TovixPayFiscalField field, const QString& shopId) {
    // Example: A has 111 stored, B has 222, C has nothing, and the default was prefilled with 111.
    // Unedited, A gets 111, B gets 222 and C gets 111. Once the user types 333, all three get 333.
    const QString typed = field == TovixPayFiscalField::ikpu ? s.defaultIkpu : s.defaultPackageCode;
    if (!s.editedFiscalFields.count(field)) {
        for (const auto& c : s.configured) {
            if (c.shopId != shopId) continue;
            const QString own = (field == TovixPayFiscalField::ikpu ? c.defaultIkpu : c.defaultPackageCode).trimmed();
            if (!own.isEmpty()) return own;
        }
    }
    return typed.trimmed();
}

QString onboardingShopNameOf(const QList<ShopEntity>& shops, const QString& id) {
    for (const auto& s : shops) {
        if (s.id.value_or(QString()) == id) return s.name.value_or(QString());
    }
    return QString();
}

}  // namespace

QString TovixPayOnboardingState::ikpuFor(const QString& shopId) const { return fiscalFor(*this, TovixPayFiscalField::ikpu, shopId); }
QString TovixPayOnboardingState::packageCodeFor(const QString& shopId) const {
    return fiscalFor(*this, TovixPayFiscalField::packageCode, shopId);
}

TovixPayOnboardingBloc::TovixPayOnboardingBloc(QString applicationId, std::shared_ptr<payment::TovixPayOnboardingRepository> onboarding,
                                               std::shared_ptr<ApplicationsRepository> applications, QList<ShopEntity> shops,
                                               QObject* parent)
    : Bloc(QStringLiteral("TovixPayOnboardingBloc"), TovixPayOnboardingState{}, parent),
      applicationId_(std::move(applicationId)),
      onboarding_(std::move(onboarding)),
      applications_(std::move(applications)) {
    // The shops go into the state before the handlers are registered, so the id check and the name
    // lookup have their list from the first event on.
    TovixPayOnboardingState initial;
    initial.shops = std::move(shops);
    emitState(initial);
    on<TovixPayOnboardingStartedEvent>([this](TovixPayOnboardingStartedEvent, Emitter emit) { return onStarted(emit); });
    on<TovixPayOnboardingSubmitEvent>([this](TovixPayOnboardingSubmitEvent, Emitter emit) { return onSubmit(emit); });
    on<TovixPayOnboardingShopsSelectedEvent>([](TovixPayOnboardingShopsSelectedEvent e, Emitter emit) -> QCoro::Task<void> {
        TovixPayOnboardingState s = emit.state();
        for (const auto& id : e.shopIds) {
            // One unknown id refuses the whole selection: the rows stay as they were and just the
            // message changes.
            const bool known = std::any_of(s.shops.begin(), s.shops.end(), [&id](const auto& shop) { return shop.id.value_or(QString()) == id; });
            if (!known) {
                s.errorMessage = QStringLiteral("APPLICATIONS_TOVIX_PAY_SHOP_NOT_FOUND");
                emit(s);
                co_return;
            }
        }
        // Rows are rebuilt in the order of the received ids. A shop that has a row keeps its typed
        // values, a newly chosen one starts from its stored config, and one with neither starts
        // empty. Un-choosing a shop and choosing it again therefore brings back the stored values,
        // not the typed ones. Marks of failed checks are not carried over.
        QList<TovixPayOnboardingRow> rows;
        for (const auto& id : e.shopIds) {
            TovixPayOnboardingRow row;
            row.shopId = id;
            row.shopName = onboardingShopNameOf(s.shops, id);
            const auto kept = std::find_if(s.rows.begin(), s.rows.end(), [&id](const auto& r) { return r.shopId == id; });
            if (kept != s.rows.end()) {
                row.clickUzumId = kept->clickUzumId;
                row.paymeId = kept->paymeId;
                row.paymeSecret = kept->paymeSecret;
            } else {
                // Configs that are not connected match too, so a shop that onStarted left out of
                // the rows still gets its stored ids when it is chosen.
                const auto stored = std::find_if(s.configured.begin(), s.configured.end(), [&id](const auto& c) { return c.shopId == id; });
                if (stored != s.configured.end()) {
                    row.clickUzumId = stored->multicardStoreId;
                    row.paymeId = stored->paymegoCashboxId;
                    row.paymeSecret = stored->paymegoSecret;
                }
            }
            rows << row;
        }
        s.rows = rows;
        s.errorMessage.reset();
        emit(s);
    });
    on<TovixPayOnboardingIdChangedEvent>([](TovixPayOnboardingIdChangedEvent e, Emitter emit) -> QCoro::Task<void> {
        TovixPayOnboardingState s = emit.state();
        for (auto& row : s.rows) {
            if (row.shopId == e.shopId) setField(row, e.field, e.value);
        }
        s.errorMessage.reset();
        emit(s);
        co_return;
    });
    on<TovixPayOnboardingApplyToAllEvent>([](TovixPayOnboardingApplyToAllEvent e, Emitter emit) -> QCoro::Task<void> {
        TovixPayOnboardingState s = emit.state();
        // Filled cells are overwritten as well, and setField clears the marks of each row.
        for (auto& row : s.rows) setField(row, e.field, e.value);
        s.errorMessage.reset();
        emit(s);
        co_return;
    });
    on<TovixPayOnboardingFiscalChangedEvent>([](TovixPayOnboardingFiscalChangedEvent e, Emitter emit) -> QCoro::Task<void> {
        TovixPayOnboardingState s = emit.state();
        (e.field == TovixPayFiscalField::ikpu ? s.defaultIkpu : s.defaultPackageCode) = e.value;
        // From here on the typed default outranks the shops' own stored values in fiscalFor.
        // Emptying the field counts as an edit too, and every shop then gets an empty code.
        s.editedFiscalFields.insert(e.field);
        s.errorMessage.reset();
        emit(s);
        co_return;
    });
    on<TovixPayOnboardingStepSelectedEvent>([this](TovixPayOnboardingStepSelectedEvent e, Emitter emit) -> QCoro::Task<void> {
        goToStep(emit, e.step);
        co_return;
    });
    on<TovixPayOnboardingNextEvent>([this](TovixPayOnboardingNextEvent, Emitter emit) -> QCoro::Task<void> {
        const auto steps = emit.state().steps();
        const auto at = steps.indexOf(emit.state().step);
        // With no Payme id, integrations is at position 1 of 2, so there is no next step and
        // nothing is emitted; with one, position 2 is fiscalization.
        if (at >= 0 && at + 1 < steps.size()) goToStep(emit, steps[at + 1]);
        co_return;
    });
    on<TovixPayOnboardingBackEvent>([](TovixPayOnboardingBackEvent, Emitter emit) -> QCoro::Task<void> {
        const auto steps = emit.state().steps();
        const auto at = steps.indexOf(emit.state().step);
        // Going back runs no checks. The first step, and a step not found in the list (-1), stay
        // where they are.
        if (at <= 0) co_return;
        TovixPayOnboardingState s = emit.state();
        s.step = steps[at - 1];
        s.errorMessage.reset();
        emit(s);
    });
}

void TovixPayOnboardingBloc::setField(TovixPayOnboardingRow& row, TovixPayIntegrationField field, const QString& value) {
    switch (field) {
    case TovixPayIntegrationField::clickUzumId:
        row.clickUzumId = value;
        break;
    case TovixPayIntegrationField::paymeId:
        row.paymeId = value;
        break;
    case TovixPayIntegrationField::paymeSecret:
        row.paymeSecret = value;
        break;
    }
    // The marks of the whole row go, not just this field's, because the Payme id and secret are
    // checked as a pair: emptying the secret can settle a mark set on the id. The next validate
    // sets the marks anew.
    row.invalidFields.clear();
}

std::set<TovixPayIntegrationField> TovixPayOnboardingBloc::invalidFieldsOf(const TovixPayOnboardingRow& row) {
    // The Click/Uzum id is checked for its form, the Payme values just for being both present or
    // both absent, with the mark on the missing half. Example: click "abc", Payme id "p1" and no
    // secret mark clickUzumId and paymeSecret.
    const QString click = row.clickUzumId.trimmed();
    const QString payme = row.paymeId.trimmed();
    const QString secret = row.paymeSecret.trimmed();
    std::set<TovixPayIntegrationField> out;
    if (!click.isEmpty() && !isIntegrationId(click)) out.insert(TovixPayIntegrationField::clickUzumId);
    if (!payme.isEmpty() && secret.isEmpty()) out.insert(TovixPayIntegrationField::paymeSecret);
    if (!secret.isEmpty() && payme.isEmpty()) out.insert(TovixPayIntegrationField::paymeId);
    // A row with nothing filled in passes the three checks above, so it is caught here: a chosen
    // shop needs at least one provider.
    if (click.isEmpty() && payme.isEmpty() && secret.isEmpty()) {
        out = {TovixPayIntegrationField::clickUzumId, TovixPayIntegrationField::paymeId, TovixPayIntegrationField::paymeSecret};
    }
    return out;
}

bool TovixPayOnboardingBloc::validate(TovixPayOnboardingState& s) {
    bool valid = true;
    for (auto& row : s.rows) {
        // The marks are assigned before the result is combined, so rows after the first bad one
        // are marked too. With no rows the result is true, which is why goToStep tests for an
        // empty choice by itself.
        row.invalidFields = invalidFieldsOf(row);
        valid = valid && row.invalidFields.empty();
    }
    return valid;
}

void TovixPayOnboardingBloc::goToStep(const Emitter& emit, TovixPayOnboardingStep target) {
    TovixPayOnboardingState s = emit.state();
    const auto steps = s.steps();
    const auto to = steps.indexOf(target);
    const auto from = steps.indexOf(s.step);
    // A target outside the current steps, such as fiscalization without a Payme id, is ignored and
    // nothing is emitted. Otherwise a move back is free, and a move forward is checked by the step
    // being left; onSubmit validates the rows once more.
    if (to < 0 || target == s.step) return;
    if (to < from) {
        s.step = target;
        s.errorMessage.reset();
    } else if (s.step == TovixPayOnboardingStep::shops && s.rows.isEmpty()) {
        s.errorMessage = QStringLiteral("APPLICATIONS_TOVIX_PAY_SELECT_SHOPS");
    } else if (s.step != TovixPayOnboardingStep::integrations) {
        s.step = target;
        s.errorMessage.reset();
    } else if (!validate(s)) {
        // validate has already written the marks into s, so the emit below delivers them together
        // with the message.
        s.errorMessage = QStringLiteral("APPLICATIONS_TOVIX_PAY_ID_INVALID");
    } else {
        s.step = target;
        s.errorMessage.reset();
    }
    emit(s);
}

QCoro::Task<void> TovixPayOnboardingBloc::onStarted(Emitter emit) {
    TovixPayOnboardingState loading = emit.state();
    loading.loading = true;
    loading.errorMessage.reset();
    emit(loading);
    // The local pointer keeps the repository alive while the call is pending.
    auto onboarding = onboarding_;
    try {
        // Must come before the read, so that the configs do not come from the cache.
        onboarding->dropCache();
        const QList<TovixPayShopConfigEntity> configured = co_await emit.await(onboarding->getTovixPayShops());
        // Taken again after the await, because other events may have changed the state meanwhile;
        // emitting the earlier copy would undo them.
        TovixPayOnboardingState s = emit.state();
        QList<TovixPayOnboardingRow> rows;
        for (const auto& c : configured) {
            if (!c.isConnected()) continue;
            // Filled by position, so the order must follow the fields of TovixPayOnboardingRow;
            // the first five are all QString, and a swap would still compile.
            rows << TovixPayOnboardingRow{c.shopId, onboardingShopNameOf(s.shops, c.shopId), c.multicardStoreId, c.paymegoCashboxId, c.paymegoSecret, {}};
        }
        // Takes a pointer to a member, so one search serves both codes; configs whose value is
        // blank are passed over.
        const auto firstStored = [&configured](auto member) {
            for (const auto& c : configured) {
                if (!(c.*member).trimmed().isEmpty()) return c.*member;
            }
            return QString();
        };
        // A default already in the state stays, so loading again does not replace typed text.
        if (s.defaultIkpu.isEmpty()) s.defaultIkpu = firstStored(&TovixPayShopConfigEntity::defaultIkpu);
        if (s.defaultPackageCode.isEmpty()) s.defaultPackageCode = firstStored(&TovixPayShopConfigEntity::defaultPackageCode);
        s.loading = false;
        s.configured = configured;
        s.rows = rows;
        emit(s);
    } catch (const bloc::HandlerCancelled&) {
        // Has to be caught ahead of the catch-all, which would report a cancelled handler as a
        // failed load.
        throw;
    } catch (...) {
        if (emit.isDone()) co_return;
        reportError(std::current_exception());
        TovixPayOnboardingState s = emit.state();
        s.loading = false;
        s.errorMessage = QStringLiteral("APPLICATIONS_TOVIX_PAY_LOAD_FAILED");
        emit(s);
    }
}

QCoro::Task<void> TovixPayOnboardingBloc::onSubmit(Emitter emit) {
    // Drops a second submit that arrives while the first is still running.
    if (emit.state().submitting) co_return;
    TovixPayOnboardingState s = emit.state();
    if (!validate(s)) {
        s.errorMessage = QStringLiteral("APPLICATIONS_TOVIX_PAY_ID_INVALID");
        emit(s);
        co_return;
    }
    s.submitting = true;
    s.errorMessage.reset();
    emit(s);
    QList<TovixPayShopConfigEntity> toSave;
    // One Payme id in any row is enough for all saved rows to carry fiscal codes; with none, both
    // codes are sent empty.
    const bool payme = s.hasAnyPaymeKey();
    for (const auto& row : s.rows) {
        TovixPayShopConfigEntity c;
        c.shopId = row.shopId;
        c.multicardStoreId = row.clickUzumId.trimmed();
        c.paymegoCashboxId = row.paymeId.trimmed();
        c.paymegoSecret = row.paymeSecret.trimmed();
        c.defaultIkpu = payme ? s.ikpuFor(row.shopId) : QString();
        c.defaultPackageCode = payme ? s.packageCodeFor(row.shopId) : QString();
        c.status = payment::TovixPayShopStatus::active;
        toSave << c;
    }
    for (const auto& c : s.configured) {
        // Connected shops that lost their row are sent as copies of their stored config with just
        // the status changed, so their ids are kept. Example: A and B were connected and the rows
        // are B and C; B and C are saved as active and A as inactive.
        if (!c.isConnected()) continue;
        const bool kept = std::any_of(s.rows.begin(), s.rows.end(), [&c](const auto& r) { return r.shopId == c.shopId; });
        if (kept) continue;
        TovixPayShopConfigEntity off = c;
        off.status = payment::TovixPayShopStatus::inactive;
        toSave << off;
    }
    auto onboarding = onboarding_;
    auto applications = applications_;
    const QString applicationId = applicationId_;
    bool saved = false;
    try {
        co_await emit.await(onboarding->saveTovixPayOnboarding(toSave));
        // Set between the two calls, so the catch below can tell a failed save from a failed
        // activation.
        saved = true;
        co_await emit.await(applications->activate(applicationId));
        TovixPayOnboardingState done = emit.state();
        done.submitting = false;
        done.submitted = true;
        emit(done);
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        if (emit.isDone()) co_return;
        reportError(std::current_exception());
        TovixPayOnboardingState failed = emit.state();
        failed.submitting = false;
        // The shops' settings are on the server already; only the installation is to be retried.
        failed.errorMessage = saved ? QStringLiteral("APPLICATIONS_TOVIX_PAY_SAVED_NOT_INSTALLED") : QStringLiteral("APPLICATIONS_TOVIX_PAY_SUBMIT_FAILED");
        emit(failed);
    }
}

}  // namespace tovix::applications
