#pragma once

// The payment service's setup sheet: the shops chosen, each shop's provider ids checked, the
// fiscal defaults when a shop takes Payme, and on submit one save of every shop (dropped shops
// switched off) followed by the installation of the application. A save that went through
// with an installation that failed stays saved; the next submit sends the same again.

#include "core/bloc/controller.h"
#include "features/applications/domain/applications_repository.h"
#include "features/payment/domain/payment_repositories.h"

#include <memory>
#include <set>

namespace tovix::applications {

enum class TovixPayOnboardingStep { shops,
                                    integrations,
                                    fiscalization };
TOVIX_ENUM(TovixPayOnboardingStep, shops, integrations, fiscalization)
enum class TovixPayIntegrationField { clickUzumId,
                                      paymeId,
                                      paymeSecret };
TOVIX_ENUM(TovixPayIntegrationField, clickUzumId, paymeId, paymeSecret)
enum class TovixPayFiscalField { ikpu,
                                 packageCode };
TOVIX_ENUM(TovixPayFiscalField, ikpu, packageCode)

QString labelKeyOf(TovixPayIntegrationField field);
QString placeholderKeyOf(TovixPayIntegrationField field);
QString labelKeyOf(TovixPayFiscalField field);
QString placeholderKeyOf(TovixPayFiscalField field);
QString hintKeyOf(TovixPayFiscalField field);

// A Click/Uzum store id has the form of a UUID, in either letter case.
bool isIntegrationId(const QString& text);

struct TovixPayOnboardingRow {
    QString shopId;
    QString shopName;
    QString clickUzumId;
    QString paymeId;
    QString paymeSecret;
    std::set<TovixPayIntegrationField> invalidFields;
    QString valueOf(TovixPayIntegrationField field) const;
    bool operator==(const TovixPayOnboardingRow&) const = default;
};

struct TovixPayOnboardingState {
    TovixPayOnboardingStep step = TovixPayOnboardingStep::shops;
    QList<ShopEntity> shops;
    QList<payment::TovixPayShopConfigEntity> configured;
    QList<TovixPayOnboardingRow> rows;
    bool loading = false;
    bool submitting = false;
    bool submitted = false;
    QString defaultIkpu;
    QString defaultPackageCode;
    std::set<TovixPayFiscalField> editedFiscalFields;
    std::optional<QString> errorMessage;  // a message key

    bool hasAnyPaymeKey() const;
    QList<TovixPayOnboardingStep> steps() const;
    bool isLastStep() const { return steps().last() == step; }
    bool canSubmit() const { return !rows.isEmpty() && !submitting; }
    QString ikpuFor(const QString& shopId) const;
    QString packageCodeFor(const QString& shopId) const;
    bool operator==(const TovixPayOnboardingState&) const = default;
};

struct TovixPayOnboardingStartedEvent {};
struct TovixPayOnboardingShopsSelectedEvent {
    QStringList shopIds;
};
struct TovixPayOnboardingIdChangedEvent {
    QString shopId;
    TovixPayIntegrationField field = TovixPayIntegrationField::clickUzumId;
    QString value;
};
struct TovixPayOnboardingApplyToAllEvent {
    TovixPayIntegrationField field = TovixPayIntegrationField::clickUzumId;
    QString value;
};
struct TovixPayOnboardingFiscalChangedEvent {
    TovixPayFiscalField field = TovixPayFiscalField::ikpu;
    QString value;
};
struct TovixPayOnboardingStepSelectedEvent {
    TovixPayOnboardingStep step = TovixPayOnboardingStep::shops;
};
struct TovixPayOnboardingNextEvent {};
struct TovixPayOnboardingBackEvent {};
struct TovixPayOnboardingSubmitEvent {};

class TovixPayOnboardingBloc final : public bloc::Bloc<TovixPayOnboardingState> {
    Q_OBJECT
public:
    TovixPayOnboardingBloc(QString applicationId, std::shared_ptr<payment::TovixPayOnboardingRepository> onboarding,
                           std::shared_ptr<ApplicationsRepository> applications, QList<ShopEntity> shops, QObject* parent = nullptr);

    // The fields of a row that fail the checks; empty for a valid row.
    static std::set<TovixPayIntegrationField> invalidFieldsOf(const TovixPayOnboardingRow& row);

private:
    QCoro::Task<void> onStarted(Emitter emit);
    QCoro::Task<void> onSubmit(Emitter emit);
    void goToStep(const Emitter& emit, TovixPayOnboardingStep target);
    // Validates every row into the state; true when all are valid.
    static bool validate(TovixPayOnboardingState& s);
    static void setField(TovixPayOnboardingRow& row, TovixPayIntegrationField field, const QString& value);

    QString applicationId_;
    std::shared_ptr<payment::TovixPayOnboardingRepository> onboarding_;
    std::shared_ptr<ApplicationsRepository> applications_;
};

}  // namespace tovix::applications
