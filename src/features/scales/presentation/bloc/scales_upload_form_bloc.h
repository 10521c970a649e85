#pragma once

// The label scale's connection form: pre-filled from the stored values, each submission checked
// (required fields, then the four octets, then the port), accepted values saved and handed to
// the sheet, which then opens the upload dialog.

#include "core/bloc/controller.h"
#include "features/scales/domain/shtrih_scales_repository.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace tovix::scales {

// The device password: kept as typed, printed as "***" in every text form.
struct PinText {
    QString value;
    bool operator==(const PinText&) const = default;
};
TOVIX_VALUE(PinText, value)
TOVIX_TEXT_FORM(PinText, [](const PinText&) { return QStringLiteral("***"); })

struct ScalesUploadFormState {
    QList<bool> octetErrors{false, false, false, false};
    bool portError = false;
    std::optional<QString> errorMessage;  // already translated
    int errorTick = 0;                    // one more with every rejected submission
    std::optional<QString> validatedHost;
    std::optional<QString> validatedPort;
    std::optional<QString> prefillHost;
    std::optional<QString> prefillPort;
    std::optional<PinText> prefillPin;
    bool operator==(const ScalesUploadFormState&) const = default;
};
TOVIX_VALUE(ScalesUploadFormState, octetErrors, portError, errorMessage, errorTick, validatedHost, validatedPort, prefillHost,
            prefillPort, prefillPin)

struct ScalesUploadFormStarted {};
struct ScalesUploadFormSubmitted {
    QList<QString> octets;
    QString port;
    PinText pin;
};
TOVIX_VALUE(ScalesUploadFormSubmitted, octets, port, pin)
struct ScalesUploadFormOctetEdited {
    int index = 0;
};
struct ScalesUploadFormPortEdited {};
struct ScalesUploadFormConnectionFailed {};
struct ScalesUploadFormValidationConsumed {};

// The checks of a submission, shared by the form and the dialog's retry. None when accepted.
struct ScalesConnectionRejection {
    QList<bool> octetErrors;
    bool portError = false;
    QString messageKey;
};
std::optional<ScalesConnectionRejection> checkScalesConnection(const QList<QString>& trimmedOctets, const QString& trimmedPort);
bool isValidScalesOctet(const QString& text);
bool isValidScalesPort(const QString& text);

class ScalesUploadFormBloc : public bloc::Bloc<ScalesUploadFormState> {
    Q_OBJECT
public:
    explicit ScalesUploadFormBloc(std::shared_ptr<ShtrihScalesRepository> repository, QObject* parent = nullptr);

private:
    std::shared_ptr<ShtrihScalesRepository> repository_;
};

}  // namespace tovix::scales
